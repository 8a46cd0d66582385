#include "module/screens.h"

#include "door/door_output.h"
#include "door/text_utils.h"
#include "module/mail.h"
#include "module/module_state.h"
#include "module/services.h"

namespace module {

using namespace door;

namespace {

constexpr platform::TextAttribute kBlue(1);
constexpr platform::TextAttribute kGreen(2);
constexpr platform::TextAttribute kYellow(14);
constexpr platform::TextAttribute kWhite(15);

void Lines(platform::TextAttribute colour, std::initializer_list<const char*> lines) {
  DoorSetColor(colour);
  for (const char* line : lines) DoorWriteLn(line, 1);
}

}  // namespace

void DrawSeparator(uint8_t count, platform::TextAttribute colour) {
  DoorSetColor(colour);
  DoorWriteLn("-" + RepeatText(count, "=-"), 1);
}

std::string GoldText(int32_t value) {
  std::string digits = IntToText(value);
  std::string text;
  if (value < 0) {
    text = "-";
    digits.erase(0, 1);
  }
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

void MenuItem(char key, const std::string& rest) {
  DoorSetColor(kGreen);
  DoorWrite(" (");
  DoorSetColor(kBlue);
  DoorWrite(std::string(1, key));
  DoorSetColor(kGreen);
  DoorWrite(rest);
}

void ShowForest() {
  DoorClearScreen();
  DoorSetColor(kYellow);
  DoorWriteLn(" The Vandrel ", 1);
  DrawSeparator(24, kGreen);
  Lines(kGreen,
        {" You ventured out of town and found a path leading", " deep into the mysterious forest.",
         " Walking down the winding path,", " you found yourself outside a forbidden hut."});
  DoorWrite(" A signboard reads :");
  DoorSetColor(kWhite);
  DoorWriteLn(" Saboteur For Hire ", 1);
  DoorWriteLn("", 1);
  MenuItem('E', ")nter Hut");
  DoorWriteLn("", 1);
  MenuItem('L', ")eave this place");
  DoorWriteLn("", 1);
  DoorWrite(" ");
}

void ShowHut() {
  DoorClearScreen();
  DoorSetColor(kYellow);
  DoorWriteLn(" Inside Zola's Hut ", 1);
  DrawSeparator(24, kGreen);
  Lines(kGreen, {" The door creaked erriely opened.", " Walking in, a hooded man greets you."});
  DoorSetColor(kWhite);
  DoorWriteLn("", 1);
  DoorWriteLn(" Welcome " + TheModule().PlayerHandle + ".", 1);
  DoorWriteLn(" How may I help you?", 1);
  DoorWriteLn("", 1);
  MenuItem('H', ")ire");
  DoorWriteLn("", 1);
  MenuItem('N', ")ah, I gotta go");
  DoorWriteLn("", 1);
  DoorWrite(" ");
}

void ShowHiringMenu() {
  DoorClearScreen();
  DoorSetColor(kYellow);
  DoorWriteLn(" Hiring Zola ", 1);
  DrawSeparator(24, kGreen);
  Lines(kGreen,
        {" You decided that you could use some unorthodox", " help in your way to fame and glory.",
         " You asked Zola about his capabilities.", "", " Zola excitedly blabbers :", ""});
  Lines(kWhite, {" You've come to the right man boy !", " I can carry out any of the below tasks",
                 " for the meagre sum stated.", " I think I need not explain them.", ""});
  for (const Service& s : kServices) {
    MenuItem(s.key, PadRight(s.label, 26));
    DoorSetColor(kYellow);
    DoorWrite(GoldText(s.price));
    DoorSetColor(kGreen);
    // A blank line between the last service and the way out.
    DoorWriteLn(" Gold Pieces", &s == &kServices.back() ? 2 : 1);
  }
  MenuItem('N', ")o Thank You");
  DoorWriteLn("", 2);
  DoorSetColor(kGreen);
  DoorWrite(" You have ");
  DoorSetColor(kWhite);
  DoorWrite(NumberText(TheModule().CurrentPlayer.Gold()));
  DoorSetColor(kGreen);
  DoorWrite(" gold pieces");
}

}  // namespace module

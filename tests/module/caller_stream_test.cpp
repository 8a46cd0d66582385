// What the caller's terminal receives for each screen and answer: the text, the
// line breaks and every colour change in its order. Each ANSI colour sequence the
// door sends stands for one colour call and is shown as {colour}, so an extra,
// missing or reordered call shows even where the colour stays the same.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "door/door_fixture.h"
#include "module/menus.h"
#include "module/module_state.h"
#include "module/node_lock.h"
#include "module/player_file.h"
#include "module/run_module.h"
#include "module/screens.h"
#include "module/services.h"
#include "module_fixture.h"

using namespace door;
using namespace module;

namespace module_test {
namespace {

// The caller's bytes with colour sequences as {PC colour}, ESC[2J ESC[H as {cls}
// and CR LF as '\n'.
std::string CallerView(const std::string& bytes) {
  static const int kPcFromAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string view;
  int fg = 7;
  bool bright = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 7, "\x1b[2J\x1b[H") == 0) {
      view += "{cls}";
      i += 6;
    } else if (bytes.compare(i, 2, "\x1b[") == 0) {
      size_t end = bytes.find('m', i);
      if (end == std::string::npos) return view + "{unfinished sequence}";
      std::string params = bytes.substr(i + 2, end - i - 2);
      for (size_t p = 0; p <= params.size();) {
        size_t semi = params.find(';', p);
        if (semi == std::string::npos) semi = params.size();
        int n = semi > p ? std::stoi(params.substr(p, semi - p)) : -1;
        if (n == 0) fg = 7, bright = false;
        if (n == 1) bright = true;
        if (n >= 30 && n <= 37) fg = kPcFromAnsi[n - 30];
        p = semi + 1;
      }
      view += "{" + std::to_string(fg + (bright ? 8 : 0)) + "}";
      i = end;
    } else if (bytes.compare(i, 2, "\r\n") == 0) {
      view += '\n';
      ++i;
    } else {
      view += bytes[i];
    }
  }
  return view;
}

std::string Separator() {
  std::string line = "-";
  for (int i = 0; i < 24; ++i) line += "=-";
  return line;
}

class CallerStreamTest : public doortest::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ResetModuleForTests();
    EnterTempDir(dir_, old_cwd_);
    WriteFile("Player.Dat",
              FileBytes({MakeRecord({.name = "Dragon", .gold = 9000000}, 0),
                         MakeRecord({.name = "Garrow"}, 1), MakeRecord({.name = "marla"}, 2),
                         MakeRecord({.name = "Dark Archer", .sex = kSexMale}, 3)}));
  }
  void TearDown() override {
    LeaveTempDir(dir_, old_cwd_);
    DoorTest::TearDown();
  }

  // Runs body in a child on a remote call with these local keys; returns how it
  // ended and the caller's view of what was sent once the door was open.
  doortest::ChildEnd Run(const std::string& typed, int32_t gold,
                         const std::function<void()>& body) {
    return doortest::RunToEnd(
        [&] {
          ResetModuleForTests();
          TheModule().PlayerHandle = "Dragon";
          TheModule().CurrentPlayer = ParseRecords(ReadFile("Player.Dat"))[0];
          TheModule().CurrentPlayer.SetGold(gold);
          OpenRemote();
          keys_.Type(typed);
          body();
        },
        [this] { return CallerView(line_.Sent()); });
  }

  std::string dir_;
  std::string old_cwd_;
};

TEST_F(CallerStreamTest, ScreensAndAnswers) {
  const std::string sep = Separator();
  const std::string menu = "{cls}{14} Hiring Zola \n{2}" + sep +
                           "\n{2} You decided that you could use some unorthodox\n"
                           " help in your way to fame and glory.\n"
                           " You asked Zola about his capabilities.\n\n"
                           " Zola excitedly blabbers :\n\n"
                           "{15} You've come to the right man boy !\n"
                           " I can carry out any of the below tasks\n"
                           " for the meagre sum stated.\n"
                           " I think I need not explain them.\n\n"
                           "{2} ({1}D{2})isfigure                 {14}100,000{2} Gold Pieces\n"
                           "{2} ({1}R{2})everse Sex               {14}150,000{2} Gold Pieces\n"
                           "{2} ({1}A{2})rmour Sabotaging         {14}1,250,000{2} Gold Pieces\n"
                           "{2} ({1}W{2})eapon Sabotaging         {14}1,500,000{2} Gold Pieces\n\n"
                           "{2} ({1}N{2})o Thank You\n\n"
                           "{2} You have {15}149999{2} gold pieces";
  struct Case {
    const char* what;
    std::string keys;
    std::function<void()> body;
    std::string expected;
  };
  const Case cases[] = {
      {"title", "", ShowTitle,
       "{cls}{14} The Vandrel \n{2} A saboteur for hire, deep in the forest.\n\n"
       "Please inform me if you spot any bugs!\n"},
      {"forest", "", ShowForest,
       "{cls}{14} The Vandrel \n{2}" + sep +
           "\n{2} You ventured out of town and found a path leading\n"
           " deep into the mysterious forest.\n"
           " Walking down the winding path,\n"
           " you found yourself outside a forbidden hut.\n"
           " A signboard reads :{15} Saboteur For Hire \n\n"
           "{2} ({1}E{2})nter Hut\n{2} ({1}L{2})eave this place\n "},
      {"hut", "", ShowHut,
       "{cls}{14} Inside Zola's Hut \n{2}" + sep +
           "\n{2} The door creaked erriely opened.\n"
           " Walking in, a hooded man greets you.\n"
           "{15}\n Welcome Dragon.\n How may I help you?\n\n"
           "{2} ({1}H{2})ire\n{2} ({1}N{2})ah, I gotta go\n "},
      // Too little gold for R: the refusal, one key, the menu again, N back.
      {"refusal", "rxn", HiringLoop,
       menu + "\n\n{2} You idiot ! You do not have the money ! \n" + menu},
      {"search", "xnY ", [] { RunService(*FindService('D'), "AR"); },
       "{2}\n You mean {14}Garrow{2} ? (Y/N)"
       "{2}\n You mean {14}Marla{2} ? (Y/N)"
       "{2}\n\n I have disfigured and reduced Marla's charm by 10% !\n\n"},
      {"reverse sex", "y ", [] { RunService(*FindService('R'), "archer"); },
       "{2}\n You mean {14}Dark Archer{2} ? (Y/N)"
       "{2}\n\n I have successfully switched his sexual organs !\n"
       " Dark Archer is now a {15}Female{2} !\n\n"},
      {"own record", "y ", [] { RunService(*FindService('W'), "drag"); },
       "{2}\n You mean {14}Dragon{2} ? (Y/N)\n No , you can't do this yourself.\n"},
      {"nobody", "nnn ", [] { RunService(*FindService('A'), "ar"); },
       "{2}\n You mean {14}Garrow{2} ? (Y/N)"
       "{2}\n You mean {14}Marla{2} ? (Y/N)"
       "{2}\n You mean {14}Dark Archer{2} ? (Y/N)"
       "\n{15} There isn't such a person in town.\n"},
  };
  for (const Case& c : cases) {
    doortest::ChildEnd end = Run(c.keys, 149999, c.body);
    EXPECT_EQ(end.code, 99) << c.what;
    EXPECT_EQ(end.report, c.expected) << c.what;
  }
}

TEST_F(CallerStreamTest, LockScreenThenTheEnd) {
  WriteFile("Inuse.Flg", "");
  doortest::ChildEnd end = Run("x", 0, TakeNodeLock);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report,
            "{cls}{2}You found that there is someone inside the hut,\n"
            "and guess that you better not disturb them.\n"
            "{1}(Someone in another node is using this IGM !)\n");
  EXPECT_TRUE(FileExists("Inuse.Flg"));
}

}  // namespace
}  // namespace module_test

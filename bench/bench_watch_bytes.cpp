// What a watcher is sent for a change of the local screen (the whole message),
// beside what the operator's display sends its terminal for the same change.
// Prints figures.
#include <cstdio>
#include <functional>
#include <string>

#include "bench/screen_text.h"
#include "platform/screen/frame_renderer.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/watch_protocol.h"

using namespace platform;

namespace {

using bench::Put;

// A door's screen at a question, the status bar below.
ScreenCells QuestionScreen() {
  ScreenCells s;
  const std::string line =
      " You ventured out of town and found a path leading deep into the forest.";
  for (int row = 1; row <= 22; ++row) Put(s, 1, row, line, row % 3 ? 0x02 : 0x0E);
  Put(s, 1, 23, " Who do you want to disfigure ? ", 0x0A);
  Put(s, 1, 25, std::string(80, ' '), 0x1F);
  Put(s, 2, 25, "Gandalf  John Smith", 0x1E);
  Put(s, 49, 25, " 2400 Ansi  KP: 00:00 TL: 00:05:00", 0x1F);
  s.cursor_column = ScreenColumn(33);
  s.cursor_row = ScreenRow(23);
  return s;
}

struct Change {
  const char* what;
  std::function<void(ScreenCells&)> make;
};

}  // namespace

int main() {
  const Change changes[] = {
      {"the bar's clock, one second", [](ScreenCells& s) { Put(s, 81 - 2, 25, "59", 0x1F); }},
      {"a key echoed at the cursor",
       [](ScreenCells& s) {
         Put(s, 33, 23, "a", 0x0F);
         s.cursor_column = ScreenColumn(34);
       }},
      {"a line of text",
       [](ScreenCells& s) {
         Put(s, 1, 24, " You mean Dark Archer ? (Y/N)", 0x0A);
         s.cursor_column = ScreenColumn(31);
         s.cursor_row = ScreenRow(24);
       }},
      {"a new screen",
       [](ScreenCells& s) {
         for (int row = 1; row <= 24; ++row)
           Put(s, 1, row, std::string(79, static_cast<char>('a' + row)), 0x07);
       }},
  };
  const ScreenCells before = QuestionScreen();
  const DacPalette dac = DefaultVgaPalette();
  std::printf("%-30s %9s %9s\n", "change", "watcher", "display");
  for (const Change& change : changes) {
    ScreenCells after = before;
    change.make(after);
    size_t watcher = EncodeScreenUpdate(before, dac, after, dac).size();
    FrameStyle style;
    TerminalPen pen;
    RenderFrame(nullptr, before, style, pen);
    size_t display = RenderFrame(&before, after, style, pen).size();
    std::printf("%-30s %7zu B %7zu B\n", change.what, watcher, display);
  }
  std::printf("(goal: a changed cell costs the watcher about what it costs the display)\n");
  return 0;
}

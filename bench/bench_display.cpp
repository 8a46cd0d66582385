// Bytes the operator's display sends, and the renderer's time per frame.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/screen_text.h"
#include "platform/screen/frame_renderer.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/terminal_palette.h"

using namespace platform;

namespace {

using bench::Put;

// A door's screen: 23 rows of text in two colours and the status bar.
ScreenCells TextScreen() {
  ScreenCells s;
  const std::string line =
      " You ventured out of town and found a path leading deep into the forest.";
  for (int row = 1; row <= 23; ++row) Put(s, 1, row, line, row % 3 ? 0x02 : 0x0E);
  Put(s, 1, 25, std::string(80, ' '), 0x1F);
  Put(s, 2, 25, "Gandalf  John Smith", 0x1E);
  Put(s, 49, 25, " 2400 Ansi  KP: 00:00 TL: 00:05:00", 0x1F);
  s.cursor_column = platform::ScreenColumn(2);
  s.cursor_row = platform::ScreenRow(23);
  return s;
}

// Every cell a glyph, colours changing often: the advertisement's worst case.
ScreenCells ColouredScreen() {
  ScreenCells s;
  for (int i = 0; i < kCellCount; ++i)
    s.cells[i] = Cell{static_cast<uint8_t>(0xB0 + i % 4), static_cast<uint8_t>((i / 3) % 128)};
  s.cursor_start = 0x20;
  return s;
}

size_t Bytes(const ScreenCells* previous, const ScreenCells& next, const FrameStyle& style,
             TerminalPen& pen) {
  return RenderFrame(previous, next, style, pen).size();
}

void FadeStepDown(DacPalette& dac) {
  for (DacEntry& e : dac) {
    if (e.red) --e.red;
    if (e.green) --e.green;
    if (e.blue) --e.blue;
  }
}

}  // namespace

int main() {
  FrameStyle style;
  TerminalPen pen;
  ScreenCells text = TextScreen();
  printf("full screen of text:           %6zu bytes\n", Bytes(nullptr, text, style, pen));

  ScreenCells tick = text;
  Put(tick, 74, 25, "00:04:59", 0x1F);
  printf("one status-bar field changing: %6zu bytes\n", Bytes(&text, tick, style, pen));
  printf("nothing changing:              %6zu bytes\n", Bytes(&tick, tick, style, pen));

  // 64 fade steps down from the default palette, both ways of showing them.
  ScreenCells coloured = ColouredScreen();
  DacPalette dac = DefaultVgaPalette();
  std::optional<TextColours> shown;
  TerminalPen palette_pen;
  TerminalPen true_pen;
  FrameStyle true_style;
  true_style.mode = ColourMode::kTrueColour;
  true_style.colours = TextColoursFromDac(dac);
  RenderFrame(nullptr, coloured, style, palette_pen);
  RenderFrame(nullptr, coloured, true_style, true_pen);
  ProgramPalette(PaletteMethod::kOsc4, TextColoursFromDac(dac), shown);
  size_t palette_total = 0, palette_max = 0, true_total = 0, true_max = 0;
  constexpr int kSteps = 64;
  for (int step = 0; step < kSteps; ++step) {
    FadeStepDown(dac);
    TextColours colours = TextColoursFromDac(dac);
    std::string program = ProgramPalette(PaletteMethod::kOsc4, colours, shown);
    size_t p = program.empty() ? 0 : program.size() + 3;  // and ESC [ m
    palette_total += p;
    if (p > palette_max) palette_max = p;
    true_style.colours = colours;
    size_t t = Bytes(&coloured, coloured, true_style, true_pen);
    true_total += t;
    if (t > true_max) true_max = t;
  }
  printf("fade step, OSC 4 palette:      %6zu bytes on average, %zu at most\n",
         palette_total / kSteps, palette_max);
  printf("fade step, 24-bit repaint:     %6zu bytes on average, %zu at most\n", true_total / kSteps,
         true_max);

  constexpr int kFrames = 2000;
  auto start = std::chrono::steady_clock::now();
  size_t sink = 0;
  for (int i = 0; i < kFrames; ++i) {
    TerminalPen p;
    sink += Bytes(nullptr, coloured, style, p);
  }
  double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      kFrames;
  printf("full coloured frame rendered:  %6.1f us (%zu bytes)\n", us, sink / kFrames);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) sink += Bytes(&text, tick, style, pen);
  us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
       kFrames;
  printf("diff, one status-bar field:    %6.1f us\n", us);
  return 0;
}

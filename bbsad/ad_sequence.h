#pragma once
// The advertisement: the picture faded in, the particulars slid in beside its
// labels, the slogans slid up from the bottom, a last line with blinking
// separators, a key, and the banner left on the top rows.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bbsad {

// Shows the text at columns start, start-1, ..., final+1 of the row, each for the
// pause and then erased with the rest of the row; `passes` times over.
void SlideLeft(int16_t finalColumn, int16_t startColumn, int16_t row, int16_t passes,
               int16_t pauseMs, std::string text);
// The same upwards through rows start, start-1, ..., final+1 in one column.
void SlideUp(int16_t column, int16_t startRow, int16_t finalRow, int16_t passes, int16_t pauseMs,
             std::string text);

inline constexpr std::string_view kTelephoneNumber = "(555)204-1873";

struct Particular {
  int16_t row;
  std::string_view text;  // code page 437
  uint8_t colour;
  int16_t startColumn;
  int16_t finalColumn;
};
std::span<const Particular> Particulars();

struct Slogan {
  int16_t finalRow;
  uint8_t colour;
  std::string_view text;
};
std::span<const Slogan> Slogans();

// Row 24: the invitation and the number's local digits as Roman numerals with
// a separator (F9h) between them, then "!". Starts in column 3.
std::string LastLine();
// The screen columns of the separators in LastLine().
std::vector<int> SeparatorColumns();

// Steps of the show, in their order.
// The display taken over, break checking on, the whole screen as the window and
// the attribute of the cell under the cursor, without blink, as the current one.
void StartConsole();
void ShowParticulars();
void ShowSlogans();
void ShowLastLine();
// Any key, an extended one included; Ctrl-C ends the program (code 255).
void WaitForKey();
void ShowBanner();

// The whole show, from start-up to the banner; ends the process with code 0.
[[noreturn]] void RunAdvertisement();

}  // namespace bbsad

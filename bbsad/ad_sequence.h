#pragma once
// The advertisement: the picture faded in, the particulars slid in beside its
// labels, the slogans slid up from the bottom, a last line with blinking
// separators, a key, and the banner left on the top rows.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/screen_units.h"

namespace bbsad {

// Shows the text at columns start, start-1, ..., final+1 of the row, each for the
// pause and then erased with the rest of the row; `passes` times over.
void SlideLeft(platform::ScreenColumn finalColumn, platform::ScreenColumn startColumn,
               platform::ScreenRow row, int16_t passes, int16_t pauseMs, std::string text);
// The same upwards through rows start, start-1, ..., final+1 in one column.
void SlideUp(platform::ScreenColumn column, platform::ScreenRow startRow,
             platform::ScreenRow finalRow, int16_t passes, int16_t pauseMs, std::string text);

inline constexpr std::string_view kTelephoneNumber = "(555)204-1873";

struct Particular {
  platform::ScreenRow row;
  std::string_view text;  // code page 437
  uint8_t colour;
  platform::ScreenColumn start_column;
  platform::ScreenColumn final_column;
};
std::span<const Particular> Particulars();

struct Slogan {
  platform::ScreenRow final_row;
  uint8_t colour;
  std::string_view text;
};
std::span<const Slogan> Slogans();

// Row 24: the invitation and the number's local digits as Roman numerals with
// a separator (F9h) between them, then "!". Starts in column 3.
std::string LastLine();
// The screen columns of the separators in LastLine().
std::vector<platform::ScreenColumn> SeparatorColumns();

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

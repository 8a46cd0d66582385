#pragma once
// Text put on a screen the way a door's output lands in the cells, for benchmarks
// that build screens by hand.
#include <cstdint>
#include <string>

#include "platform/screen/screen_cells.h"

namespace bench {

// `text` from (column, row) on in one attribute; what passes the row's end is cut.
inline void Put(platform::ScreenCells& s, int column, int row, const std::string& text,
                uint8_t attr) {
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= platform::kColumns; ++i)
    s.At(platform::ScreenColumn(column + static_cast<int>(i)), platform::ScreenRow(row)) =
        platform::Cell{static_cast<uint8_t>(text[i]), attr};
}

}  // namespace bench

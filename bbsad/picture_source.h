#pragma once
// The editable form of a picture (text art plus a colour map, see
// bbsad/picture/README.md) and its encoding into the screen image format.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bbsad {

struct PictureCell {
  uint8_t ch = ' ';  // code page 437
  uint8_t attr = 0;
  // A blank on black whose foreground does not matter.
  bool any_foreground = false;
};

// Row by row from the picture's first cell; a row's cells end where the
// picture leaves the screen alone.
struct Picture {
  std::vector<std::vector<PictureCell>> rows;
};

// Empty result on success, otherwise what is wrong and where.
std::string ParsePicture(std::string_view art, std::string_view colours, Picture& picture);

std::vector<uint8_t> EncodeScreenImage(const Picture& picture);

}  // namespace bbsad

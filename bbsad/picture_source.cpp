#include "bbsad/picture_source.h"

#include <map>

#include "bbsad/screen_image.h"
#include "platform/process/text_lines.h"
#include "platform/screen/cp437.h"

namespace bbsad {
namespace {

constexpr int kLongestRun = 256;

// UTF-8 to code points; false on a malformed sequence.
bool DecodeUtf8Text(std::string_view text, std::vector<char32_t>& out) {
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<uint8_t>(text[i]);
    size_t length = byte < 0x80 ? 1 : platform::Utf8Length(byte);
    long cp = length == 1 ? byte : platform::DecodeUtf8(text.substr(i, length));
    if (length == 0 || cp < 0) return false;
    out.push_back(static_cast<char32_t>(cp));
    i += length;
  }
  return true;
}

std::string Where(size_t line, size_t column) {
  return " (row " + std::to_string(line + 1) + ", column " + std::to_string(column + 1) + ")";
}

std::string ParseLegend(const std::vector<std::string_view>& lines, size_t& next,
                        std::map<char, uint8_t>& legend) {
  for (; next < lines.size(); ++next) {
    std::string_view line = lines[next];
    if (line == "---") {
      ++next;
      return "";
    }
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 4 || line[1] != ' ' || line[0] == '.')
      return "colour map: bad legend line " + std::to_string(next + 1);
    std::string hex(line.substr(2, 2));
    size_t used = 0;
    unsigned long attr = 0;
    try {
      attr = std::stoul(hex, &used, 16);
    } catch (...) {
      used = 0;
    }
    if (used != 2) return "colour map: bad attribute on legend line " + std::to_string(next + 1);
    legend[line[0]] = static_cast<uint8_t>(attr);
  }
  return "colour map: no \"---\" line after the legend";
}

}  // namespace

std::string ParsePicture(std::string_view art, std::string_view colours, Picture& picture) {
  std::vector<std::string_view> colourLines = platform::SplitLines(colours);
  std::map<char, uint8_t> legend;
  size_t first = 0;
  std::string error = ParseLegend(colourLines, first, legend);
  if (!error.empty()) return error;
  std::vector<std::string_view> keyLines(colourLines.begin() + static_cast<long>(first),
                                         colourLines.end());
  std::vector<std::string_view> artLines = platform::SplitLines(art);
  if (artLines.size() > keyLines.size())
    return "picture: row " + std::to_string(keyLines.size() + 1) + " has no colours";

  Picture result;
  for (size_t row = 0; row < keyLines.size(); ++row) {
    std::vector<char32_t> glyphs;
    if (row < artLines.size() && !DecodeUtf8Text(artLines[row], glyphs))
      return "picture: bad UTF-8" + Where(row, 0);
    std::string_view keys = keyLines[row];
    if (glyphs.size() > keys.size())
      return "picture: a glyph has no colour" + Where(row, keys.size());
    std::vector<PictureCell> cells;
    for (size_t col = 0; col < keys.size(); ++col) {
      char32_t glyph = col < glyphs.size() ? glyphs[col] : U' ';
      PictureCell cell;
      int code = platform::Cp437CodeOf(glyph);
      if (code < 0) return "picture: glyph not in code page 437" + Where(row, col);
      cell.ch = static_cast<uint8_t>(code);
      if (keys[col] == ' ') {
        if (cell.ch != ' ') return "picture: a glyph has no colour" + Where(row, col);
        cell.any_foreground = true;
      } else {
        auto attr = legend.find(keys[col]);
        if (attr == legend.end()) return "colour map: unknown key" + Where(row, col);
        cell.attr = attr->second;
      }
      cells.push_back(cell);
    }
    result.rows.push_back(std::move(cells));
  }
  picture = std::move(result);
  return "";
}

std::vector<uint8_t> EncodeScreenImage(const Picture& picture) {
  std::vector<uint8_t> out;
  uint8_t attr = 0;
  auto wanted = [&attr](const PictureCell& cell) {
    return cell.any_foreground ? static_cast<uint8_t>(attr & 0x0F) : cell.attr;
  };
  for (size_t row = 0; row < picture.rows.size(); ++row) {
    if (row > 0) out.push_back(kNextRow);
    const std::vector<PictureCell>& cells = picture.rows[row];
    for (size_t col = 0; col < cells.size();) {
      uint8_t target = wanted(cells[col]);
      if ((target & 0x0F) != (attr & 0x0F)) out.push_back(target & 0x0F);
      if ((target & 0x70) != (attr & 0x70))
        out.push_back(static_cast<uint8_t>(16 + ((target >> 4) & 7)));
      if ((target & 0x80) != (attr & 0x80)) out.push_back(kToggleBlink);
      attr = target;
      uint8_t ch = cells[col].ch;
      int run = 1;
      while (col + run < cells.size() && run < kLongestRun && cells[col + run].ch == ch &&
             wanted(cells[col + run]) == attr)
        ++run;
      if (ch == ' ' && run >= 2) {
        out.insert(out.end(), {kSpaceRun, static_cast<uint8_t>(run - 1)});
      } else if (ch < 32 || run >= 4) {
        out.insert(out.end(), {kCharRun, static_cast<uint8_t>(run - 1), ch});
      } else {
        out.insert(out.end(), static_cast<size_t>(run), ch);
      }
      col += static_cast<size_t>(run);
    }
  }
  return out;
}

}  // namespace bbsad

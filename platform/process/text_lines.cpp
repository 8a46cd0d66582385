#include "platform/process/text_lines.h"

#include <algorithm>

namespace platform {

namespace {

// A line of the drop file holds at most 255 characters.
constexpr size_t kMaxLine = 255;

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> SplitTextLines(std::string_view text, size_t count) {
  std::vector<std::string> lines;
  for (std::string_view line : SplitLines(text)) {
    if (lines.size() == count) break;
    lines.emplace_back(line.substr(0, std::min(line.size(), kMaxLine)));
  }
  lines.resize(count);
  return lines;
}

std::string LineEndOf(std::string_view text) {
  size_t end = text.find('\n');
  if (end == std::string_view::npos || (end > 0 && text[end - 1] == '\r')) return "\r\n";
  return "\n";
}

std::string JoinTextLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

}  // namespace platform

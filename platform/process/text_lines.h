#pragma once
// Lines of the text files we read and write: the game's drop file, the picture
// sources. A bare LF or CR LF ends a line; a lone CR is part of the line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every line of text; text after the last line end is a last line.
std::vector<std::string_view> SplitLines(std::string_view text);
// The first count lines of a text, each cut to 255 characters; missing lines are
// empty.
std::vector<std::string> SplitTextLines(std::string_view text, size_t count);
// The line end a text uses, decided by its first one: "\n" when that is a bare LF,
// otherwise (also for a text with none) "\r\n".
std::string LineEndOf(std::string_view text);
// Each line followed by lineEnd.
std::string JoinTextLines(const std::vector<std::string>& lines,
                          const std::string& lineEnd = "\r\n");

}  // namespace platform

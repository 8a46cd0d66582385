// Looks into the host game's files the module changes:
//   igm_inspect players [Player.Dat]   two lines per record, within 80 columns
//   igm_inspect mail MAILFILE          the messages; on a terminal the backtick
//                                      colour codes become colours, elsewhere
//                                      they are kept as text
// The game's texts are code page 437; the sysop's terminal gets them as UTF-8,
// control codes as their PC glyphs, so nothing in a file can steer the terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module/player_file.h"
#include "platform/process/dos_files.h"
#include "platform/process/retry.h"
#include "platform/screen/cp437.h"

using namespace module;

namespace {

const char kUsage[] =
    "usage: igm_inspect players [Player.Dat]\n"
    "       igm_inspect mail MAILFILE\n"
    "       igm_inspect --help\n";

constexpr size_t kLineWidth = 80;
const char kCutMark[] = "\xe2\x80\xa6";  // the ellipsis, one column

// False with errno set when the file cannot be read whole (a directory among them).
bool ReadAll(const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n;
  while ((n = platform::RetryOnEintr([&] { return read(fd, buf, sizeof buf); })) != 0) {
    if (n < 0) {
      int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// CP437 text as UTF-8 in at most width columns, cut with a mark.
std::string Cut(const std::string& text, size_t width) {
  std::string out;
  size_t shown = text.size() > width ? width - 1 : text.size();
  for (size_t i = 0; i < shown; ++i) out += platform::Cp437Utf8(static_cast<uint8_t>(text[i]));
  if (shown < text.size()) out += kCutMark;
  return out;
}

// The same, padded to exactly width columns.
std::string Column(const std::string& text, size_t width) {
  return Cut(text, width) + std::string(width - std::min(width, text.size()), ' ');
}

std::string SexName(uint8_t sex) {
  if (sex == kSexMale) return "Male";
  if (sex == kSexFemale) return "Female";
  return "code " + std::to_string(sex);
}

// Numbers are never cut; the name gives up what a long record number needs.
struct ListLayout {
  int record_width;
  size_t name_width;
};

ListLayout LayoutFor(size_t count) {
  int digits = static_cast<int>(std::to_string(count > 0 ? count - 1 : 0).size());
  ListLayout layout{std::max(digits, 4), 0};
  // record, name, gold 11, charm 6, sex 8, bonus 11, five separating blanks
  layout.name_width =
      kLineWidth - 1 - static_cast<size_t>(layout.record_width) - 11 - 6 - 8 - 11 - 5;
  return layout;
}

void PrintRow(const ListLayout& layout, const std::string& record, const std::string& name,
              const std::string& gold, const std::string& charm, const std::string& sex,
              const std::string& bonus, const std::string& weapon, const std::string& armour) {
  std::printf("%*s %s %11s %6s %-8s %11s\n", layout.record_width, record.c_str(),
              Column(name, layout.name_width).c_str(), gold.c_str(), charm.c_str(), sex.c_str(),
              bonus.c_str());
  std::printf("%*s %s  %s\n", layout.record_width, "", Column(weapon, 20).c_str(),
              Cut(armour, 20).c_str());
}

int ListPlayers(const std::string& path) {
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    std::perror(("igm_inspect: " + path).c_str());
    return 1;
  }
  size_t count = bytes.size() / kPlayerRecordSize;
  ListLayout layout = LayoutFor(count);
  PrintRow(layout, "Rec", "Name", "Gold", "Charm", "Sex", "Bonus", "Weapon", "Armour");
  for (size_t i = 0; i < count; ++i) {
    PlayerRecord r;
    std::copy_n(bytes.data() + i * kPlayerRecordSize, kPlayerRecordSize, r.bytes.begin());
    PrintRow(layout, std::to_string(i), r.Name(), std::to_string(r.Gold()),
             std::to_string(r.Charm()), SexName(r.Sex()), std::to_string(r.BonusCounter()),
             r.WeaponName(), r.ArmourName());
  }
  if (size_t rest = bytes.size() % kPlayerRecordSize) {
    std::fflush(stdout);
    std::fprintf(stderr, "igm_inspect: %s ends in a cut-off record of %zu bytes\n", path.c_str(),
                 rest);
    return 1;
  }
  return 0;
}

// The host game's colour codes: backtick, then one of these for PC colours 1-15.
int CodeColour(char code) {
  static const std::string kCodes = "1234567890!@#$%";
  size_t at = kCodes.find(code);
  return at == std::string::npos ? -1 : static_cast<int>(at) + 1;
}

// Each PC colour as a colour of the same hue that stays legible on a black and
// on a white terminal (256-colour entries of middle brightness), the bright
// ones in bold. Light grey and white, which would vanish on a light terminal,
// are the terminal's own foreground.
std::string ReadableColour(int pc) {
  static const char* const kSgr[16] = {"39",         "38;5;62",    "38;5;28",    "38;5;30",
                                       "38;5;160",   "38;5;127",   "38;5;94",    "39",
                                       "38;5;244",   "1;38;5;63",  "1;38;5;28",  "1;38;5;30",
                                       "1;38;5;196", "1;38;5;163", "1;38;5;100", "1;39"};
  return std::string("\x1b[0;") + kSgr[pc & 15] + "m";
}

bool ColourWanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return !(no_color && *no_color);
}

int ShowMail(const std::string& path) {
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    std::perror(("igm_inspect: " + path).c_str());
    return 1;
  }
  // Off a terminal the file is shown as it is, codes and all.
  if (!isatty(STDOUT_FILENO)) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
  }
  bool colour = ColourWanted();
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') continue;
    if (c == '`' && i + 1 < bytes.size() && CodeColour(bytes[i + 1]) > 0) {
      if (colour) out += ReadableColour(CodeColour(bytes[i + 1]));
      ++i;
      continue;
    }
    if (c == '\n') {
      if (colour) out += "\x1b[0m";
      out += '\n';
      continue;
    }
    out += platform::Cp437Utf8(static_cast<uint8_t>(c));
  }
  if (colour) out += "\x1b[0m";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if ((what == "--help" || what == "-h") && argc == 2) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Without a path, the game's file in this directory, whatever its case.
  if (what == "players" && argc <= 3)
    return ListPlayers(argc == 3 ? argv[2] : platform::DosPath(kPlayerFileName));
  if (what == "mail" && argc == 3) return ShowMail(argv[2]);
  std::fputs(kUsage, stderr);
  return 2;
}

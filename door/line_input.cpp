#include "door/line_input.h"

#include <algorithm>

#include "door/door_output.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/text_utils.h"

namespace door {

namespace {

constexpr size_t kMaxLine = 80;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEraseLine = 24;  // Ctrl-X
constexpr uint8_t kEraseWord = 25;  // Ctrl-Y
constexpr int kMostTabSpaces = 5;

bool FullLineKey(uint8_t key) {
  return key == kBackspace || key == kEnter || key == kEraseLine || key == kEraseWord;
}

// Keys outside the accepted set are dropped without echo; a full line takes only
// the keys that shorten or end it.
uint8_t ReadAcceptedKey(bool full, bool upper) {
  const DoorState& door = TheDoor();
  const std::string accepted =
      std::string{kBackspace, kTab, kEnter, kEraseLine, kEraseWord} + door.InputCharset;
  for (;;) {
    uint8_t key = DoorGetKey();
    if (!full && upper) key = static_cast<uint8_t>(UpperChar(static_cast<char>(key)));
    bool taken = full ? FullLineKey(key) : key != 0 && CharInSet(static_cast<char>(key), accepted);
    if (taken || !door.Online) return key;
  }
}

void EraseWord(std::string& line) {
  while (!line.empty() && line.back() != ' ') {
    line.pop_back();
    DoorBackspace(1);
  }
  if (!line.empty()) {
    line.pop_back();
    DoorBackspace(1);
  }
}

}  // namespace

bool CharInSet(char ch, const std::string& set) {
  return set.find(ch) != std::string::npos;
}

std::string DoorInputLine(int16_t maximum, bool upper) {
  // The line holds 80 characters at most; a wider maximum would let the echo run
  // ahead of the line.
  const size_t most = maximum < 0 ? 0 : std::min<size_t>(maximum, kMaxLine);
  std::string line;
  bool finished = false;
  do {
    bool full = line.size() >= most;
    uint8_t key = ReadAcceptedKey(full, upper);
    switch (key) {
      case kEraseWord:
        EraseWord(line);
        break;
      case kEraseLine:
        DoorBackspace(static_cast<int16_t>(line.size()));
        line.clear();
        break;
      case kTab: {
        int spaces = std::min<int>(static_cast<int>(most - line.size()), kMostTabSpaces);
        std::string blanks = RepeatText(static_cast<int16_t>(spaces), " ");
        DoorWrite(blanks);
        line += blanks;
        break;
      }
      case kBackspace:
        if (!line.empty()) {
          DoorBackspace(1);
          line.pop_back();
        }
        break;
      case kEnter:
        finished = true;
        break;
      default:
        // Only a carrier loss ends the wait with a key the line cannot take.
        if (key == 0 || full) break;
        DoorWrite(std::string(1, static_cast<char>(key)));
        line += static_cast<char>(key);
        break;
    }
  } while (!finished && TheDoor().Online);
  return line;
}

}  // namespace door

#include "module/target_search.h"

#include "door/door_output.h"
#include "door/key_input.h"
#include "door/text_utils.h"
#include "module/module_state.h"
#include "platform/process/event_loop.h"

namespace {

constexpr int32_t kRecordsBetweenLooks = 4096;

// Y or N in either case; every other key is ignored without output.
bool AskYesNo() {
  for (;;) {
    char k = UpperChar(static_cast<char>(DoorGetKey()));
    if (k == 'Y') return true;
    if (k == 'N') return false;
  }
}

}  // namespace

std::string CapitaliseName(const std::string& name) {
  std::string s = name;
  size_t n = s.size();
  if (n == 0) return s;
  s[0] = UpperChar(s[0]);
  for (size_t i = 1; i < n; ++i) {
    if (s[i] == ' ' && i + 1 < n) s[i + 1] = UpperChar(s[i + 1]);
    if (s[i - 1] != ' ') s[i] = LowerChar(s[i]);
  }
  return s;
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
    size_t i = 0;
    while (i < needle.size() && UpperChar(haystack[start + i]) == UpperChar(needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

bool FindTarget(std::string& name) {
  ModuleState& m = Module();
  m.RefusedSelf = false;
  RecordReader reader(m.PlayerFile);
  // 32-bit, so that records past 255 are reached and numbered rightly.
  int32_t counter = 0;
  for (const PlayerRecord* record; (record = reader.Next()) != nullptr; ++counter) {
    // A long search still answers a signal or a hang-up within moments.
    if (counter % kRecordsBetweenLooks == kRecordsBetweenLooks - 1) platform::LookAtEvents();
    if (!ContainsIgnoringCase(record->NameView(), name)) continue;
    m.TargetPlayer = *record;
    std::string stored = m.TargetPlayer.Name();
    DoorSetColor(2);
    DoorWriteLn("", 1);
    DoorWrite(" You mean ");
    DoorSetColor(14);
    DoorWrite(CapitaliseName(stored));
    DoorSetColor(2);
    DoorWrite(" ? (Y/N)");
    if (!AskYesNo()) continue;
    if (UpperText(m.PlayerHandle) == UpperText(stored)) {
      DoorWriteLn("", 1);
      DoorWriteLn(" No , you can't do this yourself.", 1);
      m.RefusedSelf = true;
      DoorGetKey();
      return false;
    }
    name = stored;
    m.TargetIndex = counter;
    return true;
  }
  return false;
}

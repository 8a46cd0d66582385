#pragma once
// Key cases kept as data: a file of cases, each the bytes a terminal or a caller
// sends, the time that passes, and the keys that must then be ready. One reader
// and one player serve every reader of keys (the key decoder, the line's filter).
//
// The file, one step a line; '#' starts a comment, blank lines are skipped:
//   case Name        begins a case (letters, digits, '_'); its clock starts at 1000 ms
//   push BYTES       the bytes arrive now
//   wait TIME        TIME ms pass
//   keys CODES       everything ready now, taken; nothing when CODES is empty
//   pending TIME     what the wait left for held bytes is now; `none` when none are held
// BYTES: quoted pieces side by side, each "..."*N to repeat it N times; inside
//   quotes \e \a \r \n \t \0 \\ \" and \xHH.
// CODES: numbers (decimal or 0x..), 'c' for one character, a quoted piece for
//   each of its bytes; any of them *N repeats it.
// TIME: a number, `escape` (the ESC wait) or `escape-N` / `escape+N`.
// After a case's last step its ESC wait passes: then nothing more may come out,
// nothing may stay held, and a letter typed is ready as itself.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform_test {

// What a case is played against.
class KeySubject {
 public:
  virtual ~KeySubject() = default;
  virtual void Push(std::string_view bytes, int64_t nowMs) = 0;
  // Every code ready at nowMs, taken from the subject.
  virtual std::vector<int> Take(int64_t nowMs) = 0;
  virtual int PendingTimeout(int64_t nowMs) = 0;
};

struct KeyStep {
  enum class Kind { kPush, kWait, kKeys, kPending };
  Kind kind = Kind::kPush;
  std::string bytes;       // push
  int64_t ms = 0;          // wait; pending (-1: none held)
  std::vector<int> codes;  // keys
  int line = 0;
};

struct KeyCase {
  std::string name;
  std::string file;
  int line = 0;
  std::vector<KeyStep> steps;
  std::string error;  // the file could not be read: the case fails with this
};

// The cases in `text`, read from a file called `file`. A text with a mistake in
// it, or with no case, gives one case named CaseFile that fails with the reason.
std::vector<KeyCase> ParseKeyCases(std::string_view text, const std::string& file);
std::vector<KeyCase> ReadKeyCases(const std::string& path);

// Plays the case; each step that does not hold is a test failure at its line.
void PlayKeyCase(const KeyCase& keyCase, KeySubject& subject);

// Test names and failure messages name the case.
void PrintTo(const KeyCase& keyCase, std::ostream* os);
std::string KeyCaseName(const KeyCase& keyCase);

}  // namespace platform_test

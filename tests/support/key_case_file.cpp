#include "support/key_case_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/screen/control_sequence.h"

namespace platform_test {
namespace {

constexpr int64_t kCaseStartMs = 1000;

// A mistake in the file, with the line it is on.
struct CaseFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads one line's arguments piece by piece.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipSpace();
    return at_ >= text_.size();
  }
  char Peek() const { return text_[at_]; }

  // A run of characters up to the next space.
  std::string Word() {
    SkipSpace();
    size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  // A "..." piece with its escapes, the opening quote next.
  std::string Quoted() {
    ++at_;
    std::string bytes;
    while (at_ < text_.size() && text_[at_] != '"') bytes += Character();
    if (at_ >= text_.size()) throw CaseFileError("a quoted piece has no closing quote");
    ++at_;
    return bytes;
  }

  // A 'c' piece, the opening quote next.
  int CharacterCode() {
    ++at_;
    if (at_ >= text_.size()) throw CaseFileError("a character has no closing quote");
    char c = Character();
    if (at_ >= text_.size() || text_[at_] != '\'')
      throw CaseFileError("a character has no closing quote");
    ++at_;
    return static_cast<uint8_t>(c);
  }

  // "*N" right after a piece: how often it stands; 1 without.
  size_t Repeat() {
    if (at_ >= text_.size() || text_[at_] != '*') return 1;
    ++at_;
    size_t start = at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    if (at_ == start || at_ - start > 7) throw CaseFileError("'*' wants a count of 1 to 1000000");
    size_t count = std::stoul(std::string(text_.substr(start, at_ - start)));
    if (count == 0 || count > 1000000) throw CaseFileError("'*' wants a count of 1 to 1000000");
    return count;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  char Character() {
    char c = text_[at_++];
    if (c != '\\') return c;
    if (at_ >= text_.size()) throw CaseFileError("a backslash ends the line");
    char e = text_[at_++];
    switch (e) {
      case 'e':
        return '\x1b';
      case 'a':
        return '\a';
      case 'r':
        return '\r';
      case 'n':
        return '\n';
      case 't':
        return '\t';
      case '0':
        return '\0';
      case '\\':
      case '"':
      case '\'':
        return e;
      case 'x': {
        int high = at_ < text_.size() ? HexDigit(text_[at_]) : -1;
        int low = at_ + 1 < text_.size() ? HexDigit(text_[at_ + 1]) : -1;
        if (high < 0 || low < 0) throw CaseFileError("\\x wants two hex digits");
        at_ += 2;
        return static_cast<char>(high * 16 + low);
      }
      default:
        throw CaseFileError(std::string("unknown escape \\") + e);
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

// Decimal, or hexadecimal after 0x; never negative.
int64_t Number(const std::string& word) {
  if (word.empty()) throw CaseFileError("a number is missing");
  bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  std::string digits = hex ? word.substr(2) : word;
  bool good = !digits.empty() && digits.size() <= 9;
  for (char c : digits)
    good = good && (hex ? HexDigit(c) >= 0 : std::isdigit(static_cast<unsigned char>(c)) != 0);
  if (!good) throw CaseFileError("not a number: " + word);
  return std::stoll(digits, nullptr, hex ? 16 : 10);
}

// A number of milliseconds, or the ESC wait give or take some.
int64_t Time(const std::string& word) {
  const std::string escape = "escape";
  if (word.rfind(escape, 0) != 0) return Number(word);
  std::string rest = word.substr(escape.size());
  if (rest.empty()) return platform::kEscapeWaitMs;
  if (rest[0] != '-' && rest[0] != '+') throw CaseFileError("not a time: " + word);
  int64_t by = Number(rest.substr(1));
  return rest[0] == '-' ? platform::kEscapeWaitMs - by : platform::kEscapeWaitMs + by;
}

std::string Bytes(Cursor& args) {
  std::string bytes;
  while (!args.AtEnd()) {
    if (args.Peek() != '"') throw CaseFileError("bytes are written in double quotes");
    std::string piece = args.Quoted();
    for (size_t n = args.Repeat(); n > 0; --n) bytes += piece;
  }
  return bytes;
}

std::vector<int> Codes(Cursor& args) {
  std::vector<int> codes;
  while (!args.AtEnd()) {
    std::vector<int> piece;
    size_t times = 1;
    if (args.Peek() == '"') {
      for (char c : args.Quoted()) piece.push_back(static_cast<uint8_t>(c));
      times = args.Repeat();
    } else if (args.Peek() == '\'') {
      piece.push_back(args.CharacterCode());
      times = args.Repeat();
    } else {
      std::string word = args.Word();
      size_t star = word.find('*');
      piece.push_back(static_cast<int>(Number(word.substr(0, star))));
      if (star != std::string::npos) {
        Cursor count(std::string_view(word).substr(star));
        times = count.Repeat();
        if (!count.AtEnd()) throw CaseFileError("not a count: " + word.substr(star + 1));
      }
    }
    for (; times > 0; --times) codes.insert(codes.end(), piece.begin(), piece.end());
  }
  return codes;
}

bool IsCaseName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

KeyCase Unreadable(const std::string& file, int line, const std::string& why) {
  KeyCase bad;
  bad.name = "CaseFile";
  bad.file = file;
  bad.line = line;
  bad.error = file + ":" + std::to_string(line) + ": " + why;
  return bad;
}

// A run of one code is written once with its count, as in the file.
std::string CodesText(const std::vector<int>& codes) {
  std::ostringstream out;
  out << "{";
  for (size_t i = 0; i < codes.size();) {
    size_t run = 1;
    while (i + run < codes.size() && codes[i + run] == codes[i]) ++run;
    out << (i ? " " : "") << codes[i];
    if (run > 3)
      out << "*" << run;
    else
      run = 1;
    i += run;
  }
  out << "}";
  return out.str();
}

}  // namespace

std::vector<KeyCase> ParseKeyCases(std::string_view text, const std::string& file) {
  std::vector<KeyCase> cases;
  std::set<std::string> names;
  int lineNumber = 0;
  size_t start = 0;
  try {
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      ++lineNumber;
      Cursor args(line);
      if (args.AtEnd() || args.Peek() == '#') continue;
      std::string verb = args.Word();
      if (verb == "case") {
        KeyCase next;
        next.name = args.Word();
        if (!IsCaseName(next.name) || !args.AtEnd())
          throw CaseFileError("a case is named by letters, digits and '_'");
        if (!names.insert(next.name).second) throw CaseFileError("two cases named " + next.name);
        next.file = file;
        next.line = lineNumber;
        cases.push_back(next);
        continue;
      }
      if (cases.empty()) throw CaseFileError("a step before the first case");
      KeyStep step;
      step.line = lineNumber;
      if (verb == "push") {
        step.kind = KeyStep::Kind::kPush;
        step.bytes = Bytes(args);
        if (step.bytes.empty()) throw CaseFileError("push wants bytes");
      } else if (verb == "wait") {
        step.kind = KeyStep::Kind::kWait;
        step.ms = Time(args.Word());
        if (step.ms < 0) throw CaseFileError("time does not run back");
      } else if (verb == "keys") {
        step.kind = KeyStep::Kind::kKeys;
        step.codes = Codes(args);
      } else if (verb == "pending") {
        step.kind = KeyStep::Kind::kPending;
        std::string word = args.Word();
        step.ms = word == "none" ? -1 : Time(word);
      } else {
        throw CaseFileError("unknown step '" + verb + "'");
      }
      if (!args.AtEnd()) throw CaseFileError("more than the step takes");
      cases.back().steps.push_back(step);
    }
  } catch (const CaseFileError& e) {
    return {Unreadable(file, lineNumber, e.what())};
  }
  if (cases.empty()) return {Unreadable(file, lineNumber, "no case in the file")};
  return cases;
}

std::vector<KeyCase> ReadKeyCases(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {Unreadable(path, 0, "cannot be read")};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseKeyCases(text.str(), path);
}

void PlayKeyCase(const KeyCase& keyCase, KeySubject& subject) {
  if (!keyCase.error.empty()) {
    ADD_FAILURE_AT(keyCase.file.c_str(), keyCase.line) << keyCase.error;
    return;
  }
  int64_t now = kCaseStartMs;
  for (const KeyStep& step : keyCase.steps) {
    switch (step.kind) {
      case KeyStep::Kind::kPush:
        subject.Push(step.bytes, now);
        break;
      case KeyStep::Kind::kWait:
        now += step.ms;
        break;
      case KeyStep::Kind::kKeys: {
        std::vector<int> got = subject.Take(now);
        if (got != step.codes)
          ADD_FAILURE_AT(keyCase.file.c_str(), step.line)
              << keyCase.name << " at " << now << " ms: keys " << CodesText(got) << ", expected "
              << CodesText(step.codes);
        break;
      }
      case KeyStep::Kind::kPending: {
        int left = subject.PendingTimeout(now);
        if (left != step.ms)
          ADD_FAILURE_AT(keyCase.file.c_str(), step.line)
              << keyCase.name << " at " << now << " ms: pending " << left << ", expected "
              << step.ms;
        break;
      }
    }
  }
  // Every key the bytes make is named in the case, and nothing is held for good.
  now += platform::kEscapeWaitMs;
  std::vector<int> late = subject.Take(now);
  EXPECT_TRUE(late.empty()) << keyCase.name << ": keys no step took, " << CodesText(late);
  EXPECT_EQ(subject.PendingTimeout(now), -1) << keyCase.name << ": bytes held for good";
  subject.Push("z", now);
  EXPECT_EQ(subject.Take(now), std::vector<int>{'z'}) << keyCase.name << ": no key after it";
}

void PrintTo(const KeyCase& keyCase, std::ostream* os) {
  *os << keyCase.name << " (" << keyCase.file << ":" << keyCase.line << ")";
}

std::string KeyCaseName(const KeyCase& keyCase) {
  return keyCase.name;
}

}  // namespace platform_test

#include "platform/terminal/watch_protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

namespace platform {
namespace {

constexpr size_t kHeaderSize = 5;
constexpr size_t kCursorBytes = 4;
constexpr size_t kScreenBytes = kCellCount * 2 + kCursorBytes + 256 * 3;
// Room in an abstract name, whose first byte of sun_path is the NUL.
constexpr size_t kMostNameBytes = 107;
constexpr size_t kNodeDigits = 3;
constexpr const char* kNameStart = "vandrel:";

// A delta is a row of parts, each a tag and its bytes, applied in order.
constexpr char kCellsPart = 'c';    // first cell, count (2 bytes each), count x (ch, attr)
constexpr char kTextPart = 'a';     // first cell, count (2 bytes each), attr, count x ch
constexpr char kTypedPart = 't';    // attr, count, count x ch: at the cursor, which moves on
constexpr char kCursorPart = 'k';   // column, row, shape start, shape end
constexpr char kPalettePart = 'p';  // first entry, count (2 bytes each), count x (r, g, b)
constexpr int kRunHeader = 5;
// Cells of one attribute go as text from this many on; fewer ride in a cells part.
constexpr int kShortestText = 6;
constexpr int kCellBytes = 2;
constexpr int kEntryBytes = 3;
constexpr int kDacEntries = 256;

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetU32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
  return value;
}

uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  for (char c : text) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

void PutU16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

bool CursorFits(ScreenColumn column, ScreenRow row) {
  return column >= kFirstColumn && column <= kLastColumn && row >= kFirstRow && row <= kLastRow;
}

// The DAC holds 6 bits a component; anything above is not a colour it could show.
DacEntry DacEntryOf(uint8_t red, uint8_t green, uint8_t blue) {
  return DacEntry{static_cast<uint8_t>(red & 0x3F), static_cast<uint8_t>(green & 0x3F),
                  static_cast<uint8_t>(blue & 0x3F)};
}

struct Run {
  int first = 0;
  int count = 0;
};

// The runs of changed items among `size`. A gap of unchanged items goes into the run
// when sending it again costs less than the header of a new run.
std::vector<Run> ChangedRuns(int size, int itemBytes, const std::function<bool(int)>& changed) {
  std::vector<Run> runs;
  int i = 0;
  while (i < size) {
    if (!changed(i)) {
      ++i;
      continue;
    }
    int end = i + 1;
    for (int j = end; j < size && (j - end) * itemBytes < kRunHeader; ++j)
      if (changed(j)) end = j + 1;
    runs.push_back(Run{i, end - i});
    i = end;
  }
  return runs;
}

// Reads a delta's bytes in order; every read says whether the bytes were there.
struct DeltaReader {
  std::string_view bytes;
  size_t at = 0;
  bool Byte(uint8_t& value) {
    if (at >= bytes.size()) return false;
    value = static_cast<uint8_t>(bytes[at++]);
    return true;
  }
  bool Has(size_t count) const { return bytes.size() - at >= count; }
  bool U16(int& value) {
    uint8_t low = 0, high = 0;
    if (!Byte(low) || !Byte(high)) return false;
    value = low | (high << 8);
    return true;
  }
  // A run's first item and count, which must lie inside `size` items of
  // `itemBytes` each, all of them present.
  bool RunInside(int size, int itemBytes, Run& run) {
    if (!U16(run.first) || !U16(run.count)) return false;
    if (run.count < 1 || run.first + run.count > size) return false;
    return Has(static_cast<size_t>(run.count) * itemBytes);
  }
};

// Keys echoed where the cursor was, in one attribute, the cursor after them on the
// same row: how many cells that covers (0 when the change is not that). Cells the
// cursor passed without changing them are not worth sending again.
int TypedCells(const ScreenCells& before, const ScreenCells& after) {
  if (before.cursor_row != after.cursor_row || before.cursor_start != after.cursor_start ||
      before.cursor_end != after.cursor_end)
    return 0;
  int count = after.cursor_column - before.cursor_column;
  if (count < 1 || count > 255) return 0;
  int first = IndexOf(before.cursor_column, before.cursor_row).value;
  for (int i = first; i < first + count; ++i)
    if (after.cells[i].attr != after.cells[first].attr || after.cells[i] == before.cells[i])
      return 0;
  return count;
}

void PutCells(std::string& out, const ScreenCells& after, int first, int count) {
  out += kCellsPart;
  PutU16(out, first);
  PutU16(out, count);
  for (int i = first; i < first + count; ++i) {
    out += static_cast<char>(after.cells[i].ch);
    out += static_cast<char>(after.cells[i].attr);
  }
}

void PutText(std::string& out, const ScreenCells& after, int first, int count) {
  out += kTextPart;
  PutU16(out, first);
  PutU16(out, count);
  out += static_cast<char>(after.cells[first].attr);
  for (int i = first; i < first + count; ++i) out += static_cast<char>(after.cells[i].ch);
}

// A run of cells as text where its attribute holds long enough, as cells between.
void PutRun(std::string& out, const ScreenCells& after, const Run& run) {
  const int end = run.first + run.count;
  int mixed = run.first;  // start of the cells not yet sent
  int i = run.first;
  while (i < end) {
    int same = i + 1;
    while (same < end && after.cells[same].attr == after.cells[i].attr) ++same;
    if (same - i >= kShortestText) {
      if (i > mixed) PutCells(out, after, mixed, i - mixed);
      PutText(out, after, i, same - i);
      mixed = same;
    }
    i = same;
  }
  if (end > mixed) PutCells(out, after, mixed, end - mixed);
}

void PutPalette(std::string& out, const DacPalette& after, const Run& run) {
  out += kPalettePart;
  PutU16(out, run.first);
  PutU16(out, run.count);
  for (int i = run.first; i < run.first + run.count; ++i) {
    out += static_cast<char>(after[i].red);
    out += static_cast<char>(after[i].green);
    out += static_cast<char>(after[i].blue);
  }
}

// Each part's reader: false when the part is cut short or does not fit.
bool ApplyCells(DeltaReader& in, ScreenCells& cells) {
  Run run;
  if (!in.RunInside(kCellCount, kCellBytes, run)) return false;
  for (int i = run.first; i < run.first + run.count; ++i) {
    in.Byte(cells.cells[i].ch);
    in.Byte(cells.cells[i].attr);
  }
  return true;
}

bool ApplyText(DeltaReader& in, ScreenCells& cells) {
  Run run;
  uint8_t attr = 0;
  if (!in.RunInside(kCellCount, 1, run) || !in.Byte(attr) || !in.Has(run.count)) return false;
  for (int i = run.first; i < run.first + run.count; ++i) {
    cells.cells[i].attr = attr;
    in.Byte(cells.cells[i].ch);
  }
  return true;
}

bool ApplyTyped(DeltaReader& in, ScreenCells& cells) {
  uint8_t attr = 0, count = 0;
  if (!in.Byte(attr) || !in.Byte(count) || count < 1 || !in.Has(count)) return false;
  // The text and the cursor after it stay on the cursor's row.
  int column = cells.cursor_column.value + count;
  if (column > kColumns) return false;
  int first = IndexOf(cells.cursor_column, cells.cursor_row).value;
  for (int i = first; i < first + count; ++i) {
    cells.cells[i].attr = attr;
    in.Byte(cells.cells[i].ch);
  }
  cells.cursor_column = ScreenColumn(column);
  return true;
}

bool ApplyCursor(DeltaReader& in, ScreenCells& cells) {
  uint8_t column = 0, row = 0, start = 0, end = 0;
  if (!in.Byte(column) || !in.Byte(row) || !in.Byte(start) || !in.Byte(end)) return false;
  if (!CursorFits(ScreenColumn(column), ScreenRow(row))) return false;
  cells.cursor_column = ScreenColumn(column);
  cells.cursor_row = ScreenRow(row);
  cells.cursor_start = start;
  cells.cursor_end = end;
  return true;
}

bool ApplyPalette(DeltaReader& in, DacPalette& dac) {
  Run run;
  if (!in.RunInside(kDacEntries, kEntryBytes, run)) return false;
  for (int i = run.first; i < run.first + run.count; ++i) {
    uint8_t red = 0, green = 0, blue = 0;
    in.Byte(red);
    in.Byte(green);
    in.Byte(blue);
    dac[i] = DacEntryOf(red, green, blue);
  }
  return true;
}

}  // namespace

std::string EncodeWatchMessage(WatchMessage type, std::string_view payload) {
  std::string out;
  out.reserve(kHeaderSize + payload.size());
  out += static_cast<char>(type);
  PutU32(out, static_cast<uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

TakeResult TakeWatchMessage(std::string& buffer, WatchFrame& frame) {
  if (buffer.size() < kHeaderSize) return TakeResult::kNeedMore;
  uint32_t length = GetU32(std::string_view(buffer).substr(1, 4));
  if (length > kMostWatchPayload) return TakeResult::kBroken;
  if (buffer.size() < kHeaderSize + length) return TakeResult::kNeedMore;
  frame.type = static_cast<WatchMessage>(buffer[0]);
  frame.payload = buffer.substr(kHeaderSize, length);
  buffer.erase(0, kHeaderSize + length);
  return TakeResult::kTaken;
}

std::string EncodeHello(WatchMode mode) {
  return std::string{static_cast<char>(kWatchVersion), static_cast<char>(mode)};
}

bool DecodeHello(std::string_view payload, WatchMode& mode) {
  if (payload.size() != 2 || static_cast<uint8_t>(payload[0]) != kWatchVersion) return false;
  uint8_t wanted = static_cast<uint8_t>(payload[1]);
  if (wanted > static_cast<uint8_t>(WatchMode::kViewAndKeys)) return false;
  mode = static_cast<WatchMode>(wanted);
  return true;
}

std::string EncodeScreen(const ScreenCells& cells, const DacPalette& dac) {
  std::string out;
  out.reserve(kScreenBytes);
  for (const Cell& cell : cells.cells) {
    out += static_cast<char>(cell.ch);
    out += static_cast<char>(cell.attr);
  }
  out += static_cast<char>(cells.cursor_column.value);
  out += static_cast<char>(cells.cursor_row.value);
  out += static_cast<char>(cells.cursor_start);
  out += static_cast<char>(cells.cursor_end);
  for (const DacEntry& entry : dac) {
    out += static_cast<char>(entry.red);
    out += static_cast<char>(entry.green);
    out += static_cast<char>(entry.blue);
  }
  return out;
}

bool DecodeScreen(std::string_view payload, ScreenCells& cells, DacPalette& dac) {
  if (payload.size() != kScreenBytes) return false;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(payload[i]); };
  size_t at = kCellCount * 2;
  int column = byte(at);
  int row = byte(at + 1);
  if (!CursorFits(ScreenColumn(column), ScreenRow(row))) return false;
  for (int i = 0; i < kCellCount; ++i) cells.cells[i] = Cell{byte(2 * i), byte(2 * i + 1)};
  cells.cursor_column = ScreenColumn(column);
  cells.cursor_row = ScreenRow(row);
  cells.cursor_start = byte(at + 2);
  cells.cursor_end = byte(at + 3);
  at += kCursorBytes;
  for (DacEntry& entry : dac) {
    entry = DacEntryOf(byte(at), byte(at + 1), byte(at + 2));
    at += 3;
  }
  return true;
}

std::string EncodeDelta(const ScreenCells& before, const DacPalette& beforeDac,
                        const ScreenCells& after, const DacPalette& afterDac) {
  std::string out;
  ScreenCells seen = before;  // the watcher's copy as the parts so far leave it
  if (int typed = TypedCells(before, after)) {
    int first = IndexOf(before.cursor_column, before.cursor_row).value;
    out += kTypedPart;
    out += static_cast<char>(after.cells[first].attr);
    out += static_cast<char>(typed);
    for (int i = first; i < first + typed; ++i) {
      out += static_cast<char>(after.cells[i].ch);
      seen.cells[i] = after.cells[i];
    }
    seen.cursor_column = after.cursor_column;
  }
  auto cellChanged = [&](int i) { return seen.cells[i] != after.cells[i]; };
  for (const Run& run : ChangedRuns(kCellCount, kCellBytes, cellChanged)) PutRun(out, after, run);
  if (seen.cursor_column != after.cursor_column || seen.cursor_row != after.cursor_row ||
      seen.cursor_start != after.cursor_start || seen.cursor_end != after.cursor_end) {
    out += kCursorPart;
    out += static_cast<char>(after.cursor_column.value);
    out += static_cast<char>(after.cursor_row.value);
    out += static_cast<char>(after.cursor_start);
    out += static_cast<char>(after.cursor_end);
  }
  auto entryChanged = [&](int i) { return beforeDac[i] != afterDac[i]; };
  for (const Run& run : ChangedRuns(kDacEntries, kEntryBytes, entryChanged))
    PutPalette(out, afterDac, run);
  return out;
}

bool ApplyDelta(std::string_view payload, ScreenCells& cells, DacPalette& dac) {
  // Applied to copies, so that a part found broken late leaves the screen as it was.
  ScreenCells newCells = cells;
  DacPalette newDac = dac;
  DeltaReader in{payload};
  uint8_t part = 0;
  while (in.Byte(part)) {
    bool fits = false;
    switch (part) {
      case kCellsPart:
        fits = ApplyCells(in, newCells);
        break;
      case kTextPart:
        fits = ApplyText(in, newCells);
        break;
      case kTypedPart:
        fits = ApplyTyped(in, newCells);
        break;
      case kCursorPart:
        fits = ApplyCursor(in, newCells);
        break;
      case kPalettePart:
        fits = ApplyPalette(in, newDac);
        break;
    }
    if (!fits) return false;
  }
  cells = newCells;
  dac = newDac;
  return true;
}

std::string EncodeScreenUpdate(const ScreenCells& before, const DacPalette& beforeDac,
                               const ScreenCells& after, const DacPalette& afterDac) {
  std::string delta = EncodeDelta(before, beforeDac, after, afterDac);
  if (delta.empty()) return "";
  if (delta.size() >= kScreenBytes)
    return EncodeWatchMessage(WatchMessage::kScreen, EncodeScreen(after, afterDac));
  return EncodeWatchMessage(WatchMessage::kDelta, delta);
}

std::string EncodeExitCode(int code) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(code));
  return out;
}

bool DecodeExitCode(std::string_view payload, int& code) {
  if (payload.size() != 4) return false;
  code = static_cast<int>(GetU32(payload));
  return true;
}

std::string WatchSocketPrefix(const std::string& realDirectory) {
  std::string prefix = kNameStart + realDirectory + ":";
  if (prefix.size() + kNodeDigits + 1 + kWatchTagDigits <= kMostNameBytes) return prefix;
  char hash[32];
  snprintf(hash, sizeof hash, "#%016llx:", static_cast<unsigned long long>(Fnv1a(realDirectory)));
  return kNameStart + std::string(hash);
}

std::string WatchSocketName(const std::string& realDirectory, const std::string& node,
                            const std::string& tag) {
  return WatchSocketPrefix(realDirectory) + node + ":" + tag;
}

std::string WatchSocketNode(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return "";
  std::string_view rest = std::string_view(name).substr(prefix.size());
  size_t colon = rest.find(':');
  if (colon == 0 || colon > kNodeDigits || rest.size() != colon + 1 + kWatchTagDigits) return "";
  std::string_view node = rest.substr(0, colon);
  std::string_view tag = rest.substr(colon + 1);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
  if (!std::all_of(node.begin(), node.end(), digit) || !std::all_of(tag.begin(), tag.end(), hex))
    return "";
  return std::string(node);
}

socklen_t WatchSocketAddress(const std::string& name, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (name.size() > kMostNameBytes) return 0;
  name.copy(address.sun_path + 1, name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

}  // namespace platform

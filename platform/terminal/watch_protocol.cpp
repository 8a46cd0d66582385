#include "platform/terminal/watch_protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace platform {
namespace {

constexpr size_t kHeaderSize = 5;
constexpr size_t kCursorBytes = 4;
constexpr size_t kScreenBytes = kCellCount * 2 + kCursorBytes + 256 * 3;
// Room in an abstract name, whose first byte of sun_path is the NUL.
constexpr size_t kMostNameBytes = 107;
constexpr size_t kNodeDigits = 3;
constexpr const char* kNameStart = "vandrel:";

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
  out += static_cast<char>(cells.cursorColumn.value);
  out += static_cast<char>(cells.cursorRow.value);
  out += static_cast<char>(cells.cursorStart);
  out += static_cast<char>(cells.cursorEnd);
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
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return false;
  for (int i = 0; i < kCellCount; ++i) cells.cells[i] = Cell{byte(2 * i), byte(2 * i + 1)};
  cells.cursorColumn = ScreenColumn(column);
  cells.cursorRow = ScreenRow(row);
  cells.cursorStart = byte(at + 2);
  cells.cursorEnd = byte(at + 3);
  at += kCursorBytes;
  // The DAC holds 6 bits a component; anything above is not a colour it could show.
  for (DacEntry& entry : dac) {
    entry =
        DacEntry{static_cast<uint8_t>(byte(at) & 0x3F), static_cast<uint8_t>(byte(at + 1) & 0x3F),
                 static_cast<uint8_t>(byte(at + 2) & 0x3F)};
    at += 3;
  }
  return true;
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

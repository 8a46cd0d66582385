#pragma once
// What a node and its watchers say to each other on the node's local socket.
// Every message is framed: one type byte, the payload's length (4 bytes, little
// endian), the payload. The watcher speaks first (a hello naming the version and
// what it wants); the node answers with its summary line, or a refusal, or a
// whole screen followed by what changes on it, and ends with its exit code.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"

namespace platform {

inline constexpr uint8_t kWatchVersion = 2;
// Nothing either side sends comes near this; more is a broken or hostile peer.
inline constexpr uint32_t kMostWatchPayload = 16384;

enum class WatchMessage : uint8_t {
  kHello = 'H',       // watcher: version, WatchMode
  kKeys = 'K',        // watcher: PC key codes for the node's local keyboard
  kSummary = 'S',     // node: one line about the call (handle, time, idle, line)
  kScreen = 'V',      // node: the whole local screen and the palette
  kDelta = 'D',       // node: what changed since the last screen or delta
  kWantScreen = 'W',  // watcher: send a whole screen next
  kEnd = 'E',         // node: the process ends, with this exit code (4 bytes)
  kRefused = 'R',     // node: why it will not serve this watcher
};

enum class WatchMode : uint8_t {
  kSummaryOnly = 0,  // answer the summary line, then close
  kView = 1,         // screens only; keys are ignored
  kViewAndKeys = 2,  // screens, and keys are taken as local keys
};

struct WatchFrame {
  WatchMessage type = WatchMessage::kHello;
  std::string payload;
};

std::string EncodeWatchMessage(WatchMessage type, std::string_view payload);

enum class TakeResult { kNeedMore, kTaken, kBroken };
// Takes the first whole message off the front of `buffer`. kBroken: the length is
// beyond kMostWatchPayload (the stream cannot be trusted any further).
TakeResult TakeWatchMessage(std::string& buffer, WatchFrame& frame);

std::string EncodeHello(WatchMode mode);
// False for a hello of another version or an unknown mode.
bool DecodeHello(std::string_view payload, WatchMode& mode);

std::string EncodeScreen(const ScreenCells& cells, const DacPalette& dac);
// False, and nothing changed, when the payload is not a whole screen.
bool DecodeScreen(std::string_view payload, ScreenCells& cells, DacPalette& dac);

// What changed from `before` to `after`: keys typed at the cursor, runs of cells
// with their first index (text of one attribute at a byte a cell), the cursor,
// runs of palette entries. Empty when nothing changed. Runs take a few unchanged
// cells in with them where that is shorter than starting a new run.
std::string EncodeDelta(const ScreenCells& before, const DacPalette& beforeDac,
                        const ScreenCells& after, const DacPalette& afterDac);
// Applies a delta to the watcher's copy. False, and nothing changed, when any part
// of it is truncated, unknown or outside the screen or the palette.
bool ApplyDelta(std::string_view payload, ScreenCells& cells, DacPalette& dac);
// A screen or a delta, whichever says the change in fewer bytes, as a message.
std::string EncodeScreenUpdate(const ScreenCells& before, const DacPalette& beforeDac,
                               const ScreenCells& after, const DacPalette& afterDac);

std::string EncodeExitCode(int code);
bool DecodeExitCode(std::string_view payload, int& code);

// A node's abstract socket is named after the game directory (its real path), the
// node and a random tag drawn at each start: nobody can bind a node's name before
// it does, so vandrel-watch finds nodes by the prefix and then checks who listens.
inline constexpr size_t kWatchTagDigits = 16;
// The part of the name every node of that directory shares. Too long a path is
// replaced by its hash.
std::string WatchSocketPrefix(const std::string& realDirectory);
// The whole name (without the abstract name's leading NUL).
std::string WatchSocketName(const std::string& realDirectory, const std::string& node,
                            const std::string& tag);
// The node a name under `prefix` is bound for; empty when it is not a node's name.
std::string WatchSocketNode(const std::string& name, const std::string& prefix);
// The address a bind or connect takes for that name (a NUL, then the name) and its
// length; 0 when the name does not fit.
socklen_t WatchSocketAddress(const std::string& name, sockaddr_un& address);

}  // namespace platform

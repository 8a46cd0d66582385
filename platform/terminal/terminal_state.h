#pragma once
// The terminal room's state, all of it, one part per concern: the operator's
// terminal device, the display drawn on it, the line echo before that, the local
// keyboard and the watchers of the screen. Created on first use, reached through
// TheTerminal(), rebuilt by one reset for tests.
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/frame_renderer.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/text_colours.h"
#include "platform/terminal/colour_policy.h"
#include "platform/terminal/frame_pacing.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_palette.h"
#include "platform/terminal/watch_protocol.h"

namespace platform {

// What makes two descriptors the same open file: a dup, the same socket, the
// same device node.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

struct OperatorTerminalState {
  bool opened = false;
  int fd = -1;
  bool raw = false;
  termios saved{};
  std::vector<dev_t> excluded;
  std::vector<FileIdentity> line_files;
  bool controlling_excluded = false;
  bool controlling = false;  // fd is the session's controlling terminal
  bool lost = false;         // given up after a hang-up
  bool hangup_claimed = false;
  std::string input;
};

struct DisplayState {
  bool initialised = false;
  bool started = false;
  bool finished = false;
  bool closing = false;  // the last frame: in the terminal's own colours
  int rows = kRows;
  int columns = kColumns;
  std::optional<ScreenCells> shown;  // what the terminal holds
  TerminalPen pen;
  PaletteMethod palette = PaletteMethod::kNone;
  ColourMemory colour_memory;
  bool drop_frames = false;
  std::string unsent;  // the end of a frame the terminal has not taken yet
  FramePacer pacer;
  int room_for_next_ms = -1;  // for the next frame only
  // The terminal's own text left in place, fading with the palette, until covered.
  bool keep_text = false;  // asked for before the start
  bool text_kept = false;
  DacPalette start_dac{};
  AnsweredPalette answered_palette;  // the terminal's 16 colours, as it told them
  std::optional<Rgb> default_fg;     // the terminal's default colours, as it told them
  std::optional<Rgb> default_bg;
  std::string defaults_sent;  // the last default colours set, "" when none
};

struct LineEchoState {
  bool stderr_apart = false;
  bool cr_pending = false;  // a CR not yet sent
};

struct KeyboardState {
  Keyboard* in_force = nullptr;        // a test's keyboard
  std::unique_ptr<Keyboard> terminal;  // made on first use
  std::unique_ptr<Keyboard> headless;
  std::deque<uint8_t> watcher_codes;  // watchers' keys not yet taken
};

struct Watcher {
  int fd = -1;
  bool greeted = false;
  WatchMode mode = WatchMode::kView;
  bool closing = false;  // close once `out` is sent
  std::string in;
  std::string out;
  bool wants_screen = true;  // its copy is not the screen: send a whole one
  ScreenCells sent_cells;    // what its copy shows once `out` is taken
  DacPalette sent_dac{};
  int64_t waiting_since_ms = 0;  // connected, or last progress while `out` waits
};

struct WatchState {
  int listen_fd = -1;
  std::string name;                     // the listener's abstract name, without its NUL
  int64_t listener_rests_until_ms = 0;  // left out of the waits until then (0: not)
  bool hooked = false;
  bool treated_as_seen = false;
  std::function<std::string()> summary;
  std::vector<Watcher> watchers;
};

struct TerminalState {
  OperatorTerminalState device;
  DisplayState display;
  LineEchoState echo;
  KeyboardState keyboard;
  WatchState watch;
};

TerminalState& TheTerminal();
// This room and those below it as ResetForTests (line_state.h) leaves them. The
// terminal's modes are put back and every descriptor the room opened is closed
// first.
void ResetTerminalForTests();

}  // namespace platform

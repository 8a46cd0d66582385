#pragma once
// How far behind the operator's terminal is, for a show that keeps its own time.
// A pty cannot say how much it still holds (TIOCOUTQ reads 0 there), so the
// pacer learns how fast the terminal takes bytes while the kernel's buffer is
// full, and from what went out since estimates what is still queued. Until it
// has seen a full buffer it takes the terminal to keep up: nothing is held back.
// Times are milliseconds of one monotonic clock, passed in.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

struct FramePacer {
  struct Sent {
    int64_t at;
    size_t bytes;
  };
  std::deque<Sent> sent;   // what the terminal was given lately, oldest first
  double taken_bytes = 0;  // taken while the buffer stayed full ...
  double taken_ms = 0;     // ... and over how long
  int64_t full_at = -1;    // when the buffer was last seen full; -1 not lately
  size_t since_full = 0;   // bytes the terminal was given since
  size_t last_frame = 0;   // the size of the frame sent last
};

// Bytes a millisecond the terminal was seen to take; 0 while unknown.
double TerminalRate(const FramePacer& pacer);
// Bytes estimated to be still on their way to the terminal at `now`.
double QueuedEstimate(const FramePacer& pacer, int64_t now);
// True when a new frame may go: the terminal has taken the ones before it.
// `device_queue` is what the descriptor itself reports as unsent. With
// `room_ms` >= 0 the frame after this one must not wait: this one goes only if
// the terminal is expected to have taken it (as big as the last) by then.
bool ReadyForFrame(FramePacer& pacer, int64_t now, int device_queue, int room_ms = -1);
// `bytes` went to the terminal at `now`; `full`: it could not take all it was offered.
void FrameBytesSent(FramePacer& pacer, int64_t now, size_t bytes, bool full);

}  // namespace platform

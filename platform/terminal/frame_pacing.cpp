#include "platform/terminal/frame_pacing.h"

#include <algorithm>

namespace platform {
namespace {

// Long enough to cover a full pty buffer drained by a slow link.
constexpr int64_t kRememberMs = 4000;
constexpr size_t kRememberWrites = 4096;
// A pty takes bytes in chunks: a rate measured over less than this is a chunk
// of the reader, not its pace.
constexpr double kLeastMeasuredMs = 150;
// Taken a little slower than measured, so a backlog cannot build up unseen.
constexpr double kRateMargin = 0.7;
// Between two full buffers further apart the terminal may have idled.
constexpr int64_t kLongestMeasureMs = 500;
// A terminal not seen behind for this long may have become faster: learn anew.
constexpr int64_t kForgetRateMs = 10000;
// A frame may go when what is left before it drains within this time.
constexpr double kSlackMs = 2;

void Forget(FramePacer& pacer, int64_t now) {
  while (!pacer.sent.empty() &&
         (now - pacer.sent.front().at > kRememberMs || pacer.sent.size() > kRememberWrites))
    pacer.sent.pop_front();
  if (pacer.full_at >= 0 && now - pacer.full_at > kForgetRateMs) {
    pacer.taken_bytes = pacer.taken_ms = 0;
    pacer.full_at = -1;
  }
}

}  // namespace

double TerminalRate(const FramePacer& pacer) {
  if (pacer.taken_ms < kLeastMeasuredMs) return 0;
  return kRateMargin * pacer.taken_bytes / pacer.taken_ms;
}

double QueuedEstimate(const FramePacer& pacer, int64_t now) {
  double rate = TerminalRate(pacer);
  if (rate <= 0 || pacer.sent.empty()) return 0;
  double queued = 0;
  int64_t before = pacer.sent.front().at;
  for (const FramePacer::Sent& s : pacer.sent) {
    queued = std::max(0.0, queued - rate * static_cast<double>(s.at - before)) +
             static_cast<double>(s.bytes);
    before = s.at;
  }
  return std::max(0.0, queued - rate * static_cast<double>(now - before));
}

bool ReadyForFrame(FramePacer& pacer, int64_t now, int device_queue, int room_ms) {
  Forget(pacer, now);
  if (device_queue > 0) return false;
  double rate = TerminalRate(pacer);
  double queued = QueuedEstimate(pacer, now);
  if (room_ms >= 0 && rate > 0)
    return queued + static_cast<double>(pacer.last_frame) <= rate * room_ms;
  return queued <= rate * kSlackMs;
}

void FrameBytesSent(FramePacer& pacer, int64_t now, size_t bytes, bool full) {
  pacer.since_full += bytes;
  if (full) {
    // Full then and full now: what went in between is what the terminal took.
    int64_t span = now - pacer.full_at;
    if (pacer.full_at >= 0 && span > 0 && span <= kLongestMeasureMs) {
      pacer.taken_bytes += static_cast<double>(pacer.since_full);
      pacer.taken_ms += static_cast<double>(span);
    }
    pacer.full_at = now;
    pacer.since_full = 0;
  }
  if (bytes > 0) pacer.sent.push_back({now, bytes});
  Forget(pacer, now);
}

}  // namespace platform

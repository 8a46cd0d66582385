#include "module/player_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "door/door_state.h"
#include "door/key_input.h"
#include "module/host_files.h"
#include "module/module_state.h"
#include "platform/process/clock.h"
#include "platform/process/dos_files.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/process/waits.h"
#include "platform/terminal/fatal_io.h"

namespace module {

using namespace door;

namespace {

// The name may run up to the weapon number at offset 80.
constexpr int kNameWidth = 79;

off_t RecordOffset(int32_t index) {
  // A negative number from the drop file names no record.
  if (index < 0) platform::FatalIoError(platform::kDiskReadError, kPlayerFileName);
  return static_cast<off_t>(index) * kPlayerRecordSize;
}

// The caller gone or a signal come while a lock is awaited: the call ends in
// order, and the change waiting for the lock is never made.
void EndIfCallerGone() {
  if (!TheDoor().DoorOpen) return;  // a tool, not a call
  CheckCarrier();
  // A carrier-lost hook that returns has still lost the caller.
  if (!TheDoor().Online) platform::EndProcess(TheDoor().ExitCode);
}

// A lock held this long by another node is taken as the file refused to us;
// waiting on would keep every node out behind Inuse.Flg.
void LockRecord(int fd, int32_t index, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = RecordOffset(index);
  lock.l_len = kPlayerRecordSize;
  platform::Clock& clock = platform::TheClock();
  int64_t deadline = clock.MonotonicMs() + kRecordLockWaitMs;
  while (platform::RetryOnEintr([&] { return fcntl(fd, F_SETLK, &lock); }) != 0) {
    // Some file systems take no locks; the re-read still keeps the gap small.
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return;
    if (errno != EACCES && errno != EAGAIN)
      platform::FatalFileError(errno, platform::FileOp::kWrite, kPlayerFileName);
    EndIfCallerGone();
    if (clock.MonotonicMs() >= deadline)
      platform::FatalIoError(platform::kAccessDenied, kPlayerFileName);
    platform::Delay(platform::Milliseconds(kRecordLockRetryMs));
  }
}

// Giving a lock back never waits.
void UnlockRecord(int fd, int32_t index) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = RecordOffset(index);
  lock.l_len = kPlayerRecordSize;
  fcntl(fd, F_SETLK, &lock);
}

}  // namespace

void LockRecordPair(int fd, int32_t first, int32_t second) {
  // Every node takes the lower number first: one holding it while it waits for
  // the higher can never be waited on by a node holding the higher.
  int32_t low = first < second ? first : second;
  int32_t high = first < second ? second : first;
  LockRecord(fd, low, F_WRLCK);
  if (high != low) LockRecord(fd, high, F_WRLCK);
}

void UnlockRecordPair(int fd, int32_t first, int32_t second) {
  UnlockRecord(fd, first);
  if (second != first) UnlockRecord(fd, second);
}

std::string_view PlayerRecord::NameView() const {
  int length = bytes[0] > kNameWidth ? kNameWidth : bytes[0];
  return std::string_view(reinterpret_cast<const char*>(&bytes[1]), length);
}

void PlayerRecord::SetName(const std::string& name) {
  PutText(0, kNameWidth, name);
}

int16_t PlayerRecord::Get16(int offset) const {
  return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void PlayerRecord::Put16(int offset, int16_t value) {
  auto v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(v);
  bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

int32_t PlayerRecord::Get32(int offset) const {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes[offset + i];
  return static_cast<int32_t>(v);
}

void PlayerRecord::Put32(int offset, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string PlayerRecord::GetText(int offset, int width) const {
  int length = bytes[offset] > width ? width : bytes[offset];
  return std::string(reinterpret_cast<const char*>(&bytes[offset + 1]), length);
}

void PlayerRecord::PutText(int offset, int width, const std::string& text) {
  size_t length = text.size() < static_cast<size_t>(width) ? text.size() : width;
  bytes[offset] = static_cast<uint8_t>(length);
  // The bytes behind the new length keep what they held.
  for (size_t i = 0; i < length; ++i) bytes[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

PlayerRecord ReadRecord(int fd, int32_t index) {
  PlayerRecord record;
  off_t offset = RecordOffset(index);
  size_t done = 0;
  while (done < record.bytes.size()) {
    ssize_t n = platform::RetryOnEintr([&] {
      return pread(fd, record.bytes.data() + done, record.bytes.size() - done, offset + done);
    });
    if (n < 0) platform::FatalFileError(errno, platform::FileOp::kRead, kPlayerFileName);
    // Past the end, or a record cut off: a read error, as DOS reported it.
    if (n == 0) platform::FatalIoError(platform::kDiskReadError, kPlayerFileName);
    done += static_cast<size_t>(n);
  }
  return record;
}

void WriteRecord(int fd, int32_t index, const PlayerRecord& record) {
  off_t offset = RecordOffset(index);
  size_t done = 0;
  while (done < record.bytes.size()) {
    ssize_t n = platform::RetryOnEintr([&] {
      return pwrite(fd, record.bytes.data() + done, record.bytes.size() - done, offset + done);
    });
    if (n < 0) platform::FatalFileError(errno, platform::FileOp::kWrite, kPlayerFileName);
    if (n == 0) platform::FatalIoError(platform::kDiskWriteError, kPlayerFileName);
    done += static_cast<size_t>(n);
  }
}

std::optional<PlayerRecord> UpdateRecordIf(int fd, int32_t index,
                                           const std::function<bool(PlayerRecord&)>& change) {
  LockRecord(fd, index, F_WRLCK);
  PlayerRecord record = ReadRecord(fd, index);
  bool accepted = change(record);
  if (accepted) WriteRecord(fd, index, record);
  UnlockRecord(fd, index);
  if (!accepted) return std::nullopt;
  return record;
}

PlayerRecord UpdateRecord(int fd, int32_t index, const std::function<void(PlayerRecord&)>& change) {
  return *UpdateRecordIf(fd, index, [&](PlayerRecord& r) {
    change(r);
    return true;
  });
}

const PlayerRecord* RecordReader::Next() {
  constexpr size_t size = kPlayerRecordSize;
  if (filled_ - used_ < size) {
    if (block_.empty()) block_.resize(kRecordsPerBlock);
    char* bytes = reinterpret_cast<char*>(block_.data());
    const size_t capacity = block_.size() * size;
    // Keep a part record left over, fill the rest of the block.
    std::copy(bytes + used_, bytes + filled_, bytes);
    filled_ -= used_;
    used_ = 0;
    while (!at_end_ && filled_ < capacity) {
      ssize_t n = platform::RetryOnEintr(
          [&] { return pread(fd_, bytes + filled_, capacity - filled_, offset_); });
      if (n < 0) platform::FatalFileError(errno, platform::FileOp::kRead, kPlayerFileName);
      if (n == 0) at_end_ = true;
      filled_ += static_cast<size_t>(n);
      offset_ += n;
    }
    // A tail shorter than a record is one the host game is still appending on
    // another node: it is not a record yet.
    if (filled_ < size) return nullptr;
  }
  const PlayerRecord* record = &block_[used_ / size];
  used_ += size;
  return record;
}

int32_t SaturatingAdd(int32_t value, int32_t amount) {
  int64_t sum = static_cast<int64_t>(value) + amount;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

void ReadCurrentPlayer() {
  ModuleState& m = TheModule();
  OpenPlayerFile();
  m.CurrentPlayer = ReadRecord(m.PlayerFile, m.PlayerIndex);
  ClosePlayerFile();
}

void OpenPlayerFile() {
  TheModule().PlayerFile = OpenHostFileOrEnd(kPlayerFileName, O_RDWR);
}

void ClosePlayerFile() {
  ModuleState& m = TheModule();
  if (m.PlayerFile < 0) return;
  int fd = m.PlayerFile;
  m.PlayerFile = -1;
  if (close(fd) != 0) platform::FatalFileError(errno, platform::FileOp::kClose, kPlayerFileName);
}

}  // namespace module

#pragma once
// The host game's Player.Dat: fixed records of 236 bytes, record n at n * 236.
// A PlayerRecord keeps all 236 bytes as read; the accessors touch only the fields
// the module uses, so every other byte of the host game goes back unchanged.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace module {

inline constexpr int kPlayerRecordSize = 236;
inline constexpr const char* kPlayerFileName = "Player.Dat";
// How long a record lock held by another node is waited for (on the door's clock),
// and how often it is tried meanwhile.
inline constexpr int64_t kRecordLockWaitMs = 30000;
inline constexpr int kRecordLockRetryMs = 20;

struct PlayerRecord {
  std::array<uint8_t, kPlayerRecordSize> bytes{};

  std::string Name() const { return std::string(NameView()); }
  std::string_view NameView() const;
  void SetName(const std::string& name);  // for tools; the module never renames
  void SetWeaponNumber(int16_t value) { Put16(80, value); }
  std::string WeaponName() const { return GetText(82, 20); }
  void SetWeaponName(const std::string& name) { PutText(82, 20, name); }
  int32_t Gold() const { return Get32(109); }
  void SetGold(int32_t value) { Put32(109, value); }
  int16_t Charm() const { return Get16(121); }
  void SetCharm(int16_t value) { Put16(121, value); }
  std::string ArmourName() const { return GetText(131, 20); }
  void SetArmourName(const std::string& name) { PutText(131, 20, name); }
  void SetArmourNumber(int16_t value) { Put16(152, value); }
  int32_t BonusCounter() const { return Get32(158); }
  void SetBonusCounter(int32_t value) { Put32(158, value); }
  uint8_t Sex() const { return bytes[162]; }
  void SetSex(uint8_t value) { bytes[162] = value; }

  bool operator==(const PlayerRecord&) const = default;

 private:
  int16_t Get16(int offset) const;
  void Put16(int offset, int16_t value);
  int32_t Get32(int offset) const;
  void Put32(int offset, int32_t value);
  // A length byte larger than the field is taken as the field's width.
  std::string GetText(int offset, int width) const;
  void PutText(int offset, int width, const std::string& text);
};

static_assert(sizeof(PlayerRecord) == kPlayerRecordSize, "records are read in blocks");

inline constexpr uint8_t kSexMale = 0;
inline constexpr uint8_t kSexFemale = 5;

// Reads record PlayerIndex into CurrentPlayer at start; a missing file ends with
// the not-found message and code 1.
void ReadCurrentPlayer();
// Opens Player.Dat as PlayerFile (missing: not-found message, code 1).
void OpenPlayerFile();
void ClosePlayerFile();

// Record access on an open Player.Dat; failures are fatal I/O errors.
PlayerRecord ReadRecord(int fd, int32_t index);
void WriteRecord(int fd, int32_t index, const PlayerRecord& record);
// Re-reads record index under an advisory lock on its bytes, applies change to the
// fresh copy, writes it and returns it, so that what another node wrote meanwhile
// is kept.
PlayerRecord UpdateRecord(int fd, int32_t index, const std::function<void(PlayerRecord&)>& change);
// As UpdateRecord, but change may refuse the fresh copy (returns false): then
// nothing is written and the result is empty.
std::optional<PlayerRecord> UpdateRecordIf(int fd, int32_t index,
                                           const std::function<bool(PlayerRecord&)>& change);

// Locks two records for one change to both (a purchase: the victim's and the
// payer's). The wait for another node's lock is bounded and ends the call on a
// hang-up or signal, before anything is written; once both are held, reads and
// writes of them wait for nothing.
void LockRecordPair(int fd, int32_t first, int32_t second);
void UnlockRecordPair(int fd, int32_t first, int32_t second);

// Reads records one after another from record 0, in large blocks. Next returns
// the next record, valid until the following call, or nullptr after the last
// whole record (a cut-off tail is a record still being appended).
class RecordReader {
 public:
  // Records read per block (236 KB), so that a search makes few read(2) calls:
  // one costs about what looking through a few hundred names does.
  static constexpr size_t kRecordsPerBlock = 1024;

  explicit RecordReader(int fd) : fd_(fd) {}
  const PlayerRecord* Next();

 private:
  int fd_;
  std::vector<PlayerRecord> block_;
  size_t used_ = 0;  // bytes of the block handed out
  size_t filled_ = 0;
  int64_t offset_ = 0;  // file offset of the block's end
  bool at_end_ = false;
};

// value + amount, held at the largest 32-bit value instead of wrapping.
int32_t SaturatingAdd(int32_t value, int32_t amount);

}  // namespace module

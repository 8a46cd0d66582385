// Any Player.Dat, a cut-off last record included: the search reads every whole
// record, matches any name typed, and a record changed in place keeps its other
// bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_door.h"
#include "module/module_state.h"
#include "module/player_file.h"
#include "module/target_search.h"

using namespace door;
using namespace module;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First byte: length of the name searched for; then the name; the rest is the file.
  if (size < 2) return 0;
  size_t nameLength = data[0] % 32;
  if (nameLength + 1 > size) return 0;
  std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
  const uint8_t* file = data + 1 + nameLength;
  size_t fileSize = size - 1 - nameLength;
  size_t records = fileSize / kPlayerRecordSize;
  if (records > 64) return 0;

  int fd = memfd_create("player-dat", MFD_CLOEXEC);
  if (fd < 0 || write(fd, file, fileSize) != static_cast<ssize_t>(fileSize)) abort();
  fuzzing::FuzzDoor door;
  ResetModuleForTests();
  TheModule().PlayerFile = fd;
  TheModule().PlayerHandle = "Gandalf";
  // Say no to every match but the last record's.
  for (size_t i = 0; i + 1 < records; ++i) door.keys.Type("N");
  door.keys.Type("Y\r\r");
  std::string found = name;
  if (FindTarget(found)) {
    int32_t index = TheModule().TargetIndex;
    if (index < 0 || static_cast<size_t>(index) >= records) abort();
    PlayerRecord before = ReadRecord(fd, index);
    if (found != before.Name()) abort();
    PlayerRecord after = UpdateRecord(fd, index, [](PlayerRecord& r) { r.SetCharm(0); });
    after.SetCharm(before.Charm());
    if (!(after == before)) abort();  // only the field changed
  }
  ResetModuleForTests();
  close(fd);
  return 0;
}

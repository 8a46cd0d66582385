#include "module/module_state.h"

#include <unistd.h>

namespace module {

ModuleState& TheModule() {
  static ModuleState state;
  return state;
}

void ResetModuleForTests() {
  if (TheModule().ActivityLogFd >= 0) close(TheModule().ActivityLogFd);
  if (TheModule().ExitReserveFd >= 0) close(TheModule().ExitReserveFd);
  if (TheModule().LockFd >= 0) close(TheModule().LockFd);
  TheModule() = ModuleState{};
}

}  // namespace module

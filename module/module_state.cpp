#include "module/module_state.h"

#include <unistd.h>

ModuleState& Module() {
  static ModuleState state;
  return state;
}

void ResetModuleForTests() {
  if (Module().ActivityLogFd >= 0) close(Module().ActivityLogFd);
  if (Module().ExitReserveFd >= 0) close(Module().ExitReserveFd);
  if (Module().LockFd >= 0) close(Module().LockFd);
  Module() = ModuleState{};
}

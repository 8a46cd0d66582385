#include "module/module_state.h"

ModuleState& Module() {
  static ModuleState state;
  return state;
}

void ResetModuleForTests() {
  Module() = ModuleState{};
}

// What the hub module learns of its process when it is loaded: its own
// instance, and whether its host is the spooler (or its print isolation
// host) or Explorer.
#pragma once
#include <string>

#include "win32/base.h"

namespace hub {

struct ModuleState {
  HINSTANCE instance = nullptr;
  bool inSpooler = false;
  bool inExplorer = false;  // tested only outside the spooler
};

// Records the instance and reads the host's file name.
void StartModuleState(HINSTANCE instance);
void StopModuleState();
const ModuleState& Module();
// The folder of this module's file, with its final backslash (empty when
// the path has none).
std::u16string ModuleFolder();
// The host flags read again from the host's file name (the tests switch the
// process image between cases).
void RefreshHostFlags();

}  // namespace hub

// The expanded private devmode of one tree-callback call: unpacked from the
// caller's stored block, owned here, packed back at the end of the call.
#pragma once
#include <memory>

#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"

struct ExpandedDevmode {
  std::unique_ptr<JXPrivateDevMode> block;
  bool Unpack(void* stored) {
    if (!stored) return false;
    DevModeZLIB zlib;
    int ok = 0;
    DWORD size = 0;
    BYTE* expanded = zlib.UnpackPrivateDevMode(static_cast<BYTE*>(stored), &ok, &size);
    if (!expanded) return false;
    // An already expanded block comes back as it is, without a size.
    const size_t readable = expanded == stored ? kJXExpandedSize : size;
    block = std::make_unique<JXPrivateDevMode>(expanded, readable);
    return true;
  }
  bool PackTo(void* stored) {
    if (!stored || !block) return false;
    DevModeZLIB zlib;
    return zlib.PackTo(static_cast<BYTE*>(stored), block->Data()) == 1;
  }
};

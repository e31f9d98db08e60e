// Fields of the expanded private block addressed by their names in the
// layout table, for the code that applies and reads settings by keyword.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/devmode/private_devmode.h"

struct JXNamedFields {
  JXBlock b;
  size_t Off(const char* name) const {
    const JXFieldInfo* f = FindJXPrivateDevModeField(name);
    return f ? f->offset : SIZE_MAX;
  }
  size_t Units(const char* name) const {
    const JXFieldInfo* f = FindJXPrivateDevModeField(name);
    return f ? f->size / 2 : 0;
  }
  void Set(const char* name, LONG v) {
    const JXFieldInfo* f = FindJXPrivateDevModeField(name);
    if (!f) return;
    if (f->kind == JXFieldKind::I16) b.SetI16(f->offset, SHORT(v));
    else b.SetI32(f->offset, v);
  }
  LONG Get(const char* name) const {
    const JXFieldInfo* f = FindJXPrivateDevModeField(name);
    if (!f) return 0;
    return f->kind == JXFieldKind::I16 ? b.I16(f->offset) : b.I32(f->offset);
  }
  void SetText(const char* name, std::u16string_view text, size_t maxUnits) {
    size_t units = Units(name);
    if (units) b.SetText(Off(name), units, text.substr(0, maxUnits));
  }
  std::u16string Text(const char* name) const { return b.Text(Off(name), Units(name)); }
};

// Range and text copies between two expanded settings blocks, shared by the
// header copy of the merge and the section copies.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "settings/devmode/private_devmode.h"
#include "win32/devmode.h"

namespace jxsection {

struct Range {
  size_t begin;
  size_t end;  // exclusive
};

struct TextCopy {
  size_t offset;
  size_t maxUnits;
};

// Width in code units of the text field at `offset`, from the layout's field
// table; 0 when no text field starts there.
inline size_t TextUnits(size_t offset) {
  for (const JXFieldInfo& f : JXPrivateDevModeFields()) {
    if (f.offset == offset && f.kind == JXFieldKind::WText) return f.size / 2;
  }
  return 0;
}

inline void CopyRanges(JXBlock& out, const JXConstBlock& src, std::initializer_list<Range> ranges) {
  for (const Range& r : ranges) out.CopyFrom(r.begin, src, r.begin, r.end - r.begin);
}

inline void CopyTexts(JXBlock& out, const JXConstBlock& src, std::initializer_list<TextCopy> texts) {
  for (const TextCopy& t : texts) {
    size_t units = TextUnits(t.offset);
    if (units > t.maxUnits) out.CopyTextFrom(t.offset, units, src, t.offset, t.maxUnits);
  }
}

inline SHORT PublicShort(const DEVMODEW* dm, size_t offset) {
  if (!dm || offset + 2 > dm->dmSize) return 0;
  SHORT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + offset, 2);
  return v;
}

}  // namespace jxsection

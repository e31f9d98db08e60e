/*
 * Copies the private settings from a source block to a target group by group, each with its own
 * byte ranges and text fields. The public functions all go through Run, which checks the pointers,
 * picks the block to read from and calls the group's lambda. A source of another version is
 * replaced by defaults. The pages-per-sheet copy reads orientation and duplex from the target, so
 * the mirror copy has to run before it. Both blocks must be kJXExpandedSize bytes long.
 */
#include "settings/devmode/devmode_sections.h"

#include <vector>

#include "devmode/section_copy.h"
#include "settings/devmode/private_devmode.h"

using namespace jxsection;

namespace {

// The defaults made from the public DEVMODE, made only when a copy needs
// them and once per copy.
class Defaults {
 public:
  Defaults(const DEVMODEW* publicDevMode, const JXSectionCopyContext& context)
      : public_(publicDevMode), context_(context) {}
  // The view points into the caller's buffer or into made_, so it must not outlive this object.
  // With no public DEVMODE the block made here is all zeros.
  JXConstBlock Get() {
    // The merge passes its own mirror block here, which spares the sections a rebuild.
    if (context_.publicDefaults) return JXConstBlock(context_.publicDefaults, kJXExpandedSize);
    if (made_.empty()) {
      made_.assign(kJXExpandedSize, 0);
      if (public_) InitPrivateDevModeDefaults(public_, made_.data(), context_.settings);
    }
    return JXConstBlock(made_.data(), made_.size());
  }

 private:
  const DEVMODEW* public_;
  // Held by reference: the context must live as long as this object.
  const JXSectionCopyContext& context_;
  std::vector<BYTE> made_;
};

// What a section body works with. s is the given source or, after a version mismatch, the
// defaults, and a body need not know which. pub may be null when the section was declared with
// Needs::Nothing.
struct Copy {
  JXBlock& out;
  const JXConstBlock& s;
  const DEVMODEW* pub;
  Defaults& defaults;
  bool monochromeDevice;
};

// What a missing public DEVMODE means to a section: Nothing goes on without it, PublicQuietly
// skips the copy, and Public skips it and sets ERROR_INVALID_DATA.
enum class Needs { Nothing, PublicQuietly, Public };

// There is no return value: a skipped section leaves the target as it was, and only Needs::Public
// reports the reason through the last error.
void Run(BYTE* target, const DEVMODEW* pub, const BYTE* source, const JXSectionCopyContext& context, Needs needs,
         void (*body)(const Copy&)) {
  if (!target || !source) return;
  if (needs != Needs::Nothing && !pub) {
    if (needs == Needs::Public) SetLastError(ERROR_INVALID_DATA);
    return;
  }
  JXBlock out(target, kJXExpandedSize);
  Defaults defaults(pub, context);
  const JXConstBlock given(source, kJXExpandedSize);
  // A source of another layout cannot be read section by section: the
  // section starts again from its defaults.
  if (given.U32(JXOffset::Version) != kJXPrivateDevModeVersion) {
    const JXConstBlock fresh = defaults.Get();
    body({out, fresh, pub, defaults, context.monochromeDevice});
    return;
  }
  body({out, given, pub, defaults, context.monochromeDevice});
}

}  // namespace

void RestoreDevModeMirrorSection(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                                 const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Nothing, [](const Copy& c) {
    // The orientation follows the public DEVMODE; the mirrored public fields
    // are refreshed from it.
    CopyRanges(c.out, c.s, {{50, 54}, {104, 108}, {108, 114}});
    if (c.pub) {
      // Offset 76 is dmOrientation in DEVMODEW.
      c.out.SetI16(JXOffset::Orientation, PublicShort(c.pub, 76));
      // Bytes 54 to 103 come from the defaults and not from the source. Without a public DEVMODE
      // they are left alone.
      c.out.CopyFrom(54, c.defaults.Get(), 54, 104 - 54);
    }
  });
}

void RestoreColorSection(BYTE* target, const DEVMODEW* pub, const BYTE* source, const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Nothing, [](const Copy& c) {
    // The grey-scale flag is recomputed from the mirrored colour.
    CopyRanges(c.out, c.s, {{128, 184}, {188, 196}, {200, 244}});
    // A monochrome choice on a color device gives 1; on a device marked monochrome it gives 0, as
    // does any other color mode.
    c.out.SetU32(JXOffset::PrintInGrayscale,
                 (c.s.I16(JXOffset::ColorMode) == DMCOLOR_MONOCHROME && !c.monochromeDevice) ? 1 : 0);
  });
}

void RestoreEffectsSection(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                           const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Nothing, [](const Copy& c) {
    CopyTexts(c.out, c.s, {{248, 255}, {760, 255}, {1272, 254}, {2348, 255}});
    CopyRanges(c.out, c.s,
               {{1784, 1812}, {1812, 1816}, {1816, 1828}, {2344, 2348}, {2860, 2884}, {2888, 2912}, {2920, 2956}});
    // The text at 1828 is carried over only when the DWORD at 2340 is set. Otherwise both stay as
    // the target had them.
    if (c.s.U32(2340) != 0) {
      CopyTexts(c.out, c.s, {{1828, 255}});
      c.out.CopyFrom(2340, c.s, 2340, 4);
    }
  });
}

void RestorePrivateSection04(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Nothing,
      [](const Copy& c) { CopyRanges(c.out, c.s, {{8764, 8768}, {10320, 10324}, {10326, 10328}}); });
}

void RestorePagesPerSheetSection(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                                 const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) {
    // Without manual duplex the flip follows the duplex direction and the
    // orientation.
    CopyRanges(c.out, c.s, {{2956, 2988}, {2992, 3020}, {8600, 8700}});
    if (c.s.U32(JXOffset::ManualDuplex) == 1) {
      // Manual duplex keeps the stored flip at 2988, the gap left between the first two ranges
      // above.
      c.out.CopyFrom(2988, c.s, 2988, 4);
    } else {
      const DWORD nup = c.s.U32(JXOffset::NUpChoice);
      const bool twoOrFour = nup == 2 || nup == 4;
      const bool portrait = c.out.I16(JXOffset::Orientation) != 2;
      const SHORT duplex = c.out.I16(JXOffset::Duplex);
      // Two or four pages on a portrait sheet want DMDUP_VERTICAL, and so does any other count on
      // landscape; the remaining cases want DMDUP_HORIZONTAL. For nup 2, portrait and vertical
      // duplex the field becomes 1; with simplex it becomes 0.
      const SHORT wanted = (portrait == twoOrFour) ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
      c.out.SetU32(2988, duplex == wanted ? 1 : 0);
    }
  });
}

void RestoreJobStorageSection(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                              const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) {
    CopyRanges(c.out, c.s, {{3020, 3036}, {4064, 4092}, {4096, 4116}, {4120, 4200}});
    // The two texts start 514 bytes apart, which is 257 UTF-16 units, one more than the 256 named
    // here.
    CopyTexts(c.out, c.s, {{3036, 256}, {3550, 256}});
  });
}

void RestorePrivateSection07(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) {
    CopyRanges(c.out, c.s, {{15108, 15116}});
    CopyTexts(c.out, c.s, {{15116, 8}});
  });
}

void RestorePrivateSection08(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) {
    CopyRanges(c.out, c.s, {{5844, 5860}});
    CopyTexts(c.out, c.s, {{5860, 254}});
    // Five records of 70 bytes, or 35 units, with 34 named as text.
    for (size_t i = 0; i < 5; ++i) CopyTexts(c.out, c.s, {{6372 + 70 * i, 34}});
  });
}

void RestorePaperSourceSection(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                               const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Nothing, [](const Copy& c) {
    // The duplex comes along once more.
    CopyRanges(c.out, c.s, {{4200, 4284}, {4800, 4808}, {5832, 5844}, {8700, 8752}, {50, 52}});
    CopyTexts(c.out, c.s, {{4284, 254}, {10336, 254}});
    // Eight records of 128 bytes run from 4808 to 5832, where one of the ranges above begins.
    for (size_t i = 0; i < 8; ++i) CopyTexts(c.out, c.s, {{4808 + 128 * i, 63}});
  });
}

void RestorePrivateSection10(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) {
    CopyRanges(c.out, c.s, {{6724, 6728}, {7240, 7292}});
    CopyTexts(c.out, c.s, {{6728, 254}});
  });
}

void RestorePrivateSection11(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Nothing, [](const Copy& c) {
    CopyTexts(c.out, c.s, {{7292, 31}, {7356, 31}, {7420, 31}, {7484, 79}, {7644, 79}, {9294, 255}, {9806, 255}});
  });
}

void RestorePrivateSection12(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::PublicQuietly,
      [](const Copy& c) { CopyRanges(c.out, c.s, {{10848, 10912}}); });
}

void RestorePrivateSection13(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::PublicQuietly,
      [](const Copy& c) { CopyRanges(c.out, c.s, {{10912, 10928}}); });
}

void RestorePrivateSection14(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) { CopyRanges(c.out, c.s, {{10928, 10964}}); });
}

void RestorePageExceptionsSection(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                                  const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) {
    for (size_t i = 0; i < JXOffset::PageExceptionCount; ++i) {
      const size_t base = JXOffset::PageExceptions + JXOffset::PageExceptionSize * i;
      c.out.CopyTextFrom(base, 50, c.s, base, 49);
      // The text field takes 50 units, or 100 bytes, so the 20 bytes after it start at base + 100.
      c.out.CopyFrom(base + 100, c.s, base + 100, 20);
    }
  });
}

void RestoreTabSheetsSection(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public, [](const Copy& c) {
    CopyRanges(c.out, c.s, {{15136, 15160}, {15168, 15176}, {22176, 22184}, {22696, 22700}});
    // The target field has 256 units, but at most 49 are taken from the source.
    c.out.CopyTextFrom(22184, 256, c.s, 22184, 49);
    for (size_t i = 0; i < JXOffset::TabSheetCount; ++i) {
      const size_t base = JXOffset::TabSheets + JXOffset::TabSheetSize * i;
      c.out.CopyFrom(base, c.s, base, 8);
      c.out.CopyTextFrom(base + 8, 64, c.s, base + 8, 49);
      // A record holds 8 bytes, 64 text units (128 bytes) and then this DWORD, hence 8 + 128 =
      // 136.
      c.out.CopyFrom(base + 136, c.s, base + 136, 4);
    }
  });
}

void RestorePrivateSection17(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Public,
      [](const Copy& c) { CopyRanges(c.out, c.s, {{14564, 14576}, {15104, 15108}}); });
}

void RestorePrivateSection18(BYTE* target, const DEVMODEW* pub, const BYTE* source,
                             const JXSectionCopyContext& context) {
  Run(target, pub, source, context, Needs::Nothing, [](const Copy& c) { CopyRanges(c.out, c.s, {{8480, 8576}}); });
}

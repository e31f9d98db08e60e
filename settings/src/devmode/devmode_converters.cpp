// Version converters of the private settings block. Each old layout is
// described by where its sections and header fields lie; the steps move the
// bytes to the 0x10030 places through the bounds-checked codec, so a short or
// damaged old block makes the step fail instead of reading past its end.
#include "settings/devmode/devmode_converters.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t kNone = 0;

struct OldLayout {
  DWORD version;
  DWORD minimumSize;
  size_t section2Bytes;
  size_t section3;
  size_t section5, section5b;
  size_t section6, section8, section18, section10, section12, section13, section14, section15;
  size_t section7, section16;  // kNone when the layout has none
  // Header fields, by their target offset.
  size_t h8576, h8316, h8580, h8584, h8772, h8760, h8768, h10328, h10332, h14576, h14580;
  size_t h15092, h15100, h15104;  // kNone when absent
  // Sections 4, 9 and 11.
  size_t r10320, r8764, r10326;
  size_t p4200, p8700, p10336;
  size_t u7292, u9294, u9806;
};

// clang-format off
constexpr OldLayout kLayouts[] = {
  //  version  min    s2   s3   s5    s5b   s6    s8    s18   s10   s12    s13    s14    s15    s7     s16
  {0x10014, 13840, 112, 240, 1856, 7476, 1916, 4720, 7356, 5600, 9716, 9780, 9796, 9832, kNone, kNone,
   7452, 7192, 7456, 7460, 7644, 7632, 7640, 9196, 9200, 13324, 13328, kNone, kNone, kNone,
   9188, 7636, 9194, 3076, 7576, 9204, 6168, 8164, 8676},
  {0x10015, 13848, 112, 240, 1856, 7476, 1916, 4720, 7356, 5600, 9720, 9784, 9800, 9836, kNone, kNone,
   7452, 7192, 7456, 7460, 7644, 7632, 7640, 9200, 9204, 13328, 13332, 13844, kNone, kNone,
   9192, 7636, 9198, 3076, 7576, 9208, 6168, 8166, 8678},
  {0x10016, 13848, 112, 240, 1856, 7476, 1916, 4720, 7356, 5600, 9720, 9784, 9800, 9836, kNone, kNone,
   7452, 7192, 7456, 7460, 7644, 7632, 7640, 9200, 9204, 13328, 13332, 13844, kNone, kNone,
   9192, 7636, 9198, 3076, 7576, 9208, 6168, 8166, 8678},
  {0x10017, 13856, 116, 244, 1864, 7484, 1924, 4728, 7364, 5608, 9728, 9792, 9808, 9844, kNone, kNone,
   7460, 7200, 7464, 7468, 7652, 7640, 7648, 9208, 9212, 13336, 13340, 13852, kNone, kNone,
   9200, 7644, 9206, 3084, 7584, 9216, 6176, 8174, 8686},
  {0x10018, 13856, 116, 244, 1864, 7484, 1924, 4728, 7364, 5608, 9728, 9792, 9808, 9844, kNone, kNone,
   7460, 7200, 7464, 7468, 7652, 7640, 7648, 9208, 9212, 13336, 13340, 13852, kNone, kNone,
   9200, 7644, 9206, 3084, 7584, 9216, 6176, 8174, 8686},
  {0x10019, 13976, 116, 244, 1864, 7484, 1924, 4728, 7364, 5608, 9728, 9792, 9808, 9844, kNone, kNone,
   7460, 7200, 7464, 7468, 7652, 7640, 7648, 9208, 9212, 13456, 13460, 13972, kNone, kNone,
   9200, 7644, 9206, 3084, 7584, 9216, 6176, 8174, 8686},
  {0x10020, 13980, 120, 248, 1868, 7488, 1928, 4732, 7368, 5612, 9732, 9796, 9812, 9848, kNone, kNone,
   7464, 7204, 7468, 7472, 7656, 7644, 7652, 9212, 9216, 13460, 13464, 13976, kNone, kNone,
   9204, 7648, 9210, 3088, 7588, 9220, 6180, 8178, 8690},
  {0x10021, 13996, 120, 248, 1868, 7504, 1928, 4748, 7384, 5628, 9748, 9812, 9828, 9864, kNone, kNone,
   7480, 7220, 7484, 7488, 7672, 7660, 7668, 9228, 9232, 13476, 13480, 13992, kNone, kNone,
   9220, 7664, 9226, 3104, 7604, 9236, 6196, 8194, 8706},
  {0x10022, 14000, 120, 248, 1872, 7508, 1932, 4752, 7388, 5632, 9752, 9816, 9832, 9868, kNone, kNone,
   7484, 7224, 7488, 7492, 7676, 7664, 7672, 9232, 9236, 13480, 13484, 13996, kNone, kNone,
   9224, 7668, 9230, 3108, 7608, 9240, 6200, 8198, 8710},
  {0x10023, 14008, 120, 248, 1880, 7516, 1940, 4760, 7396, 5640, 9760, 9824, 9840, 9876, kNone, kNone,
   7492, 7232, 7496, 7500, 7684, 7672, 7680, 9240, 9244, 13488, 13492, 14004, kNone, kNone,
   9232, 7676, 9238, 3116, 7616, 9248, 6208, 8206, 8718},
  {0x10024, 14016, 120, 248, 1880, 7516, 1940, 4760, 7396, 5640, 9760, 9824, 9840, 9876, kNone, kNone,
   7492, 7232, 7496, 7500, 7684, 7672, 7680, 9240, 9244, 13488, 13492, 14004, 14012, kNone,
   9232, 7676, 9238, 3116, 7616, 9248, 6208, 8206, 8718},
  {0x10025, 14540, 120, 248, 2396, 8036, 2460, 5280, 7916, 6160, 10280, 10344, 10360, 10396, kNone, kNone,
   8012, 7752, 8016, 8020, 8204, 8192, 8200, 9760, 9764, 14008, 14012, 14524, 14532, 14536,
   9752, 8196, 9758, 3636, 8136, 9768, 6728, 8726, 9238},
  {0x10026, 14568, 120, 248, 2396, 8036, 2460, 5280, 7916, 6160, 10280, 10344, 10360, 10396, 14540, kNone,
   8012, 7752, 8016, 8020, 8204, 8192, 8200, 9760, 9764, 14008, 14012, 14524, 14532, 14536,
   9752, 8196, 9758, 3636, 8136, 9768, 6728, 8726, 9238},
  {0x10027, 22136, 120, 248, 2396, 8036, 2460, 5280, 7916, 6160, 10284, 10348, 10364, 10400, 14544, 14572,
   8012, 7752, 8016, 8020, 8208, 8196, 8204, 9764, 9768, 14012, 14016, 14528, 14536, 14540,
   9756, 8200, 9762, 3636, 8136, 9772, 6728, 8730, 9242},
  {0x10028, 22692, 120, 248, 2952, 8592, 3016, 5836, 8472, 6716, 10840, 10904, 10920, 10956, 15100, 15128,
   8568, 8308, 8572, 8576, 8764, 8752, 8760, 10320, 10324, 14568, 14572, 15084, 15092, 15096,
   10312, 8756, 10318, 4192, 8692, 10328, 7284, 9286, 9798},
  {0x10029, 22696, 120, 248, 2956, 8596, 3020, 5840, 8476, 6720, 10844, 10908, 10924, 10960, 15104, 15132,
   8572, 8312, 8576, 8580, 8768, 8756, 8764, 10324, 10328, 14572, 14576, 15088, 15096, 15100,
   10316, 8760, 10322, 4196, 8696, 10332, 7288, 9290, 9802},
};
// clang-format on

const OldLayout* FindLayout(DWORD version) {
  for (const OldLayout& l : kLayouts)
    if (l.version == version) return &l;
  return nullptr;
}

// Copies count u32 values.
bool CopyValues(JXBlock& to, size_t offset, const JXConstBlock& from, size_t sourceOffset, size_t count) {
  return to.CopyFrom(offset, from, sourceOffset, 4 * count);
}

}  // namespace

DWORD ConvertOEMDevModeVer14::MinimumSourceSize() const {
  const OldLayout* l = FindLayout(ownVersion_);
  return l ? l->minimumSize : 0;
}

int ConvertOEMDevModeVer14::Convert(const BYTE* source, size_t sourceSize, const DEVMODEW* publicDevMode,
                                    BYTE* target, size_t targetSize) {
  if (!source || !publicDevMode || !target) return 0;
  const OldLayout* layout = FindLayout(ownVersion_);
  if (!layout || sourceSize < layout->minimumSize || targetSize < kJXExpandedSize) return 0;
  JXConstBlock from(source, sourceSize);
  JXBlock to(target, kJXExpandedSize);
  if (from.U32(8) != sourceVersion_ || from.U32(8) != ownVersion_ || from.U32(4) != kJXExpandedSignature ||
      from.U32(0) != kJXStoredSize || to.U32(8) != kJXPrivateDevModeVersion)
    return 0;

  bool ok = ConvertHeader(from, to) && ConvertPublicSection(from, to) && ConvertSection128(from, to) &&
            ConvertWatermarkSection(from, to) && ConvertResolutionSection(from, to) &&
            ConvertLayoutSection(from, to) && ConvertJobStorageSection(from, to) &&
            ConvertSeparatorPageSection(from, to) && ConvertPaperSourceSection(from, to) &&
            ConvertSection18(from, to) && ConvertSection10(from, to) && ConvertHostUserSection(from, to) &&
            ConvertSection12(from, to) && ConvertSection13(from, to) && ConvertSection14(from, to) &&
            ConvertPageExceptionsSection(from, to) && ConvertOriginRecord(from, to);
  if (ok && ownVersion_ >= 0x10026) ok = ConvertSection07(from, to);
  if (ok && ownVersion_ >= 0x10027) ok = ConvertTabSheetsSection(from, to);
  return ok ? 1 : 0;
}

bool ConvertOEMDevModeVer14::ConvertHeader(const JXConstBlock& from, JXBlock& to) {
  const OldLayout& l = *FindLayout(ownVersion_);
  const DWORD v = ownVersion_;
  // 12-47 and 116-127 sit in place in every layout; the queue's PDL type (20)
  // is the current queue's, never an old block's.
  bool ok = to.CopyFrom(12, from, 12, 8) && to.CopyFrom(24, from, 24, 24) && to.CopyFrom(116, from, 116, 12);
  ok = ok && CopyValues(to, 8576, from, l.h8576, 1) && CopyValues(to, 8580, from, l.h8580, 1) &&
       CopyValues(to, 8760, from, l.h8760, 1) && CopyValues(to, 8768, from, l.h8768, 1) &&
       CopyValues(to, 10328, from, l.h10328, 1) && CopyValues(to, 10332, from, l.h10332, 1) &&
       CopyValues(to, 14576, from, l.h14576, 1);
  ok = ok && to.CopyTextFrom(8316, 82, from, l.h8316, 81) && to.CopyAnsiTextFrom(8584, 15, from, l.h8584, 14) &&
       to.CopyTextFrom(8772, 260, from, l.h8772, 259) && to.CopyTextFrom(14580, 256, from, l.h14580, 255);
  if (!ok) return false;
  if (v >= 0x10015) {
    if (!CopyValues(to, 15092, from, l.h15092, 1)) return false;
    if (v >= 0x10016 && !CopyValues(to, 15096, from, l.h15092, 1)) return false;
  }
  if (v == 0x10023) {
    to.SetU32(15100, 0);
  } else if (v == 0x10024) {
    if (!CopyValues(to, 15100, from, l.h15100, 1)) return false;
    to.SetU32(15104, 0);
  } else if (v >= 0x10025) {
    if (!CopyValues(to, 15100, from, l.h15100, 1) || !CopyValues(to, 15104, from, l.h15104, 1)) return false;
  }
  return true;
}

bool ConvertOEMDevModeVer14::ConvertPublicSection(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(48, from, 48, 68);
}

bool ConvertOEMDevModeVer14::ConvertSection128(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(128, from, 128, FindLayout(ownVersion_)->section2Bytes);
}

bool ConvertOEMDevModeVer14::ConvertWatermarkSection(const JXConstBlock& from, JXBlock& to) {
  const size_t s = FindLayout(ownVersion_)->section3;
  const DWORD v = ownVersion_;
  if (!to.CopyTextFrom(248, 256, from, s, 255) || !to.CopyTextFrom(760, 256, from, s + 512, 255) ||
      !to.CopyTextFrom(1272, 256, from, s + 1024, 255))
    return false;

  size_t values = v <= 0x10021 ? 8 : v == 0x10022 ? 9 : 11;
  if (!CopyValues(to, 1784, from, s + 1536, values)) return false;
  if (v <= 0x10021) to.SetU32(1816, PredefinedWatermarkId(to.Text(248, 256)));
  if (v <= 0x10022) {
    to.SetU32(1820, 0);
    to.SetU32(1824, 0);
  }
  if (v <= 0x10024) {
    to.SetText(1828, 256, u"");
    to.SetU32(2340, 0);
  } else {
    if (!to.CopyTextFrom(1828, 256, from, s + 1580, 255) || !CopyValues(to, 2340, from, s + 2092, 1)) return false;
  }

  if (v <= 0x10027) {
    size_t group = v <= 0x10021 ? s + 1568 : v == 0x10022 ? s + 1572 : v <= 0x10024 ? s + 1580 : s + 2096;
    size_t count = v <= 0x10016 ? 12 : 13;
    if (!CopyValues(to, 2884, from, group, count)) return false;
    if (v == 0x10027) {
      to.SetU32(2344, 1);
      to.SetText(2348, 256, u"");
      const DWORD image[] = {50, 50, 100, 10, 0, 4};
      for (size_t i = 0; i < 6; ++i) to.SetU32(2860 + 4 * i, image[i]);
    }
  } else {
    // 0x10028 and 0x10029 lay the section out as the current version does.
    if (!CopyValues(to, 2344, from, s + 2096, 1) || !to.CopyTextFrom(2348, 256, from, s + 2100, 255) ||
        !CopyValues(to, 2860, from, s + 2612, 19) || !CopyValues(to, 2936, from, s + 2688, 4))
      return false;
    if (v == 0x10029 && !CopyValues(to, 2952, from, s + 2704, 1)) return false;
  }
  return true;
}

bool ConvertOEMDevModeVer14::ConvertLayoutSection(const JXConstBlock& from, JXBlock& to) {
  const OldLayout& l = *FindLayout(ownVersion_);
  return to.CopyFrom(2956, from, l.section5, ownVersion_ <= 0x10024 ? 60 : 64) &&
         to.CopyFrom(8600, from, l.section5b, 100);
}

bool ConvertOEMDevModeVer14::ConvertJobStorageSection(const JXConstBlock& from, JXBlock& to) {
  const OldLayout& l = *FindLayout(ownVersion_);
  if (!to.CopyFrom(3020, from, l.section6, ownVersion_ <= 0x10020 ? 1160 : 1176)) return false;
  if (ownVersion_ == 0x10028) to.SetU32(4196, 0);
  if (ownVersion_ == 0x10029)
    for (size_t off : {4184, 4188, 4192, 4196}) to.SetU32(off, 0);
  return true;
}

bool ConvertOEMDevModeVer14::ConvertSeparatorPageSection(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(5844, from, FindLayout(ownVersion_)->section8, 880);
}

bool ConvertOEMDevModeVer14::ConvertSection18(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(8480, from, FindLayout(ownVersion_)->section18, 96);
}

bool ConvertOEMDevModeVer14::ConvertSection10(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(6724, from, FindLayout(ownVersion_)->section10, 568);
}

bool ConvertOEMDevModeVer14::ConvertSection12(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(10848, from, FindLayout(ownVersion_)->section12, 64);
}

bool ConvertOEMDevModeVer14::ConvertSection13(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(10912, from, FindLayout(ownVersion_)->section13, 16);
}

bool ConvertOEMDevModeVer14::ConvertSection14(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(10928, from, FindLayout(ownVersion_)->section14, 36);
}

bool ConvertOEMDevModeVer14::ConvertPageExceptionsSection(const JXConstBlock& from, JXBlock& to) {
  const size_t s = FindLayout(ownVersion_)->section15;
  if (ownVersion_ >= 0x10019) return to.CopyFrom(JXOffset::PageExceptions, from, s, 3600);
  for (size_t i = 0; i < JXOffset::PageExceptionCount; ++i)
    if (!to.CopyFrom(JXOffset::PageExceptions + JXOffset::PageExceptionSize * i, from, s + 116 * i, 116))
      return false;
  return true;
}

bool ConvertOEMDevModeVer14::ConvertOriginRecord(const JXConstBlock& from, JXBlock& to) {
  return to.CopyFrom(JXOffset::UpgradeOrigin, from, 0, JXOffset::UpgradeOriginSize);
}

bool ConvertOEMDevModeVer14::ConvertResolutionSection(const JXConstBlock& from, JXBlock& to) {
  const OldLayout& l = *FindLayout(ownVersion_);
  return CopyValues(to, 10320, from, l.r10320, 1) && CopyValues(to, 8764, from, l.r8764, 1) &&
         to.CopyFrom(10326, from, l.r10326, 2);
}

bool ConvertOEMDevModeVer14::ConvertPaperSourceSection(const JXConstBlock& from, JXBlock& to) {
  const OldLayout& l = *FindLayout(ownVersion_);
  if (!to.CopyFrom(4200, from, l.p4200, 1644)) return false;
  if (ownVersion_ <= 0x10026) {
    if (!CopyValues(to, 8700, from, l.p8700, 10) || !CopyValues(to, 8744, from, l.p8700 + 40, 2)) return false;
  } else {
    if (!CopyValues(to, 8700, from, l.p8700, 13)) return false;
  }
  return to.CopyFrom(50, from, 50, 2) && to.CopyTextFrom(10336, 256, from, l.p10336, 255);
}

bool ConvertOEMDevModeVer14::ConvertHostUserSection(const JXConstBlock& from, JXBlock& to) {
  const OldLayout& l = *FindLayout(ownVersion_);
  return to.CopyFrom(7292, from, l.u7292, 512) && to.CopyTextFrom(9294, 256, from, l.u9294, 255) &&
         to.CopyTextFrom(9806, 256, from, l.u9806, 255);
}

bool ConvertOEMDevModeVer14::ConvertSection07(const JXConstBlock& from, JXBlock& to) {
  const size_t s = FindLayout(ownVersion_)->section7;
  if (s == kNone) return false;
  return CopyValues(to, 15108, from, s, 2) && to.CopyTextFrom(15116, 10, from, s + 8, 8);
}

bool ConvertOEMDevModeVer14::ConvertTabSheetsSection(const JXConstBlock& from, JXBlock& to) {
  const size_t s = FindLayout(ownVersion_)->section16;
  if (s == kNone) return false;
  if (!to.CopyFrom(15136, from, s, 40)) return false;
  for (size_t i = 0; i < JXOffset::TabSheetCount; ++i) {
    size_t src = s + 40 + JXOffset::TabSheetSize * i;
    size_t dst = JXOffset::TabSheets + JXOffset::TabSheetSize * i;
    if (!CopyValues(to, dst, from, src, 2) || !to.CopyTextFrom(dst + 8, 64, from, src + 8, 63) ||
        !CopyValues(to, dst + 136, from, src + 136, 1))
      return false;
  }
  return CopyValues(to, 22176, from, s + 7040, 2) && CopyValues(to, 22696, from, s + 7560, 1) &&
         to.CopyTextFrom(22184, 256, from, s + 7048, 255);
}

IConvertOEMDevMode* CreateDevModeConverter(const BYTE* block, size_t size) {
  JXConstBlock b(block, size);
  if (!b.Has(0, 12) || b.U32(0) != kJXStoredSize || b.U32(4) != kJXExpandedSignature) return nullptr;
  const DWORD v = b.U32(8);
  switch (v) {
    case 0x10014: return new (std::nothrow) ConvertOEMDevModeVer14(v);
    case 0x10015: return new (std::nothrow) ConvertOEMDevModeVer15(v);
    case 0x10016: return new (std::nothrow) ConvertOEMDevModeVer16(v);
    case 0x10017: return new (std::nothrow) ConvertOEMDevModeVer17(v);
    case 0x10018: return new (std::nothrow) ConvertOEMDevModeVer18(v);
    case 0x10019: return new (std::nothrow) ConvertOEMDevModeVer19(v);
    case 0x10020: return new (std::nothrow) ConvertOEMDevModeVer20(v);
    case 0x10021: return new (std::nothrow) ConvertOEMDevModeVer21(v);
    case 0x10022: return new (std::nothrow) ConvertOEMDevModeVer22(v);
    case 0x10023: return new (std::nothrow) ConvertOEMDevModeVer23(v);
    case 0x10024: return new (std::nothrow) ConvertOEMDevModeVer24(v);
    case 0x10025: return new (std::nothrow) ConvertOEMDevModeVer25(v);
    case 0x10026: return new (std::nothrow) ConvertOEMDevModeVer26(v);
    case 0x10027: return new (std::nothrow) ConvertOEMDevModeVer27(v);
    case 0x10028: return new (std::nothrow) ConvertOEMDevModeVer28(v);
    case 0x10029: return new (std::nothrow) ConvertOEMDevModeVer29(v);
    default: return nullptr;
  }
}

bool UpgradePrivateDevMode(const BYTE* source, size_t sourceSize, const DEVMODEW& publicDevMode,
                           const JXDefaultsContext& context, BYTE* target, size_t targetSize) {
  if (!target || targetSize < kJXExpandedSize) return false;
  const JXPublicDevMode pub = JXPublicDevMode::FromDevMode(publicDevMode);
  if (!JXPrivateDevMode::FillDefaults(target, targetSize, pub, context)) return false;
  IConvertOEMDevMode* converter = CreateDevModeConverter(source, sourceSize);
  if (!converter) return false;
  bool ok = sourceSize >= converter->MinimumSourceSize() &&
            converter->Convert(source, sourceSize, &publicDevMode, target, targetSize) != 0;
  delete converter;
  // A half-converted block is never handed on: the caller gets clean defaults.
  if (!ok) JXPrivateDevMode::FillDefaults(target, targetSize, pub, context);
  return ok;
}

// The expanded settings block: byte codec, named field table and defaults.
#include "settings/devmode/private_devmode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/byte_codec.h"
#include "settings/devmode/devmode_zlib.h"
#include "platform/text.h"

namespace {

void PutU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// Upper case for the job-storage user name. Account names are ASCII or Latin
// in practice; the mapping covers ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic and leaves every other unit as it is.
char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Pairs: even upper, odd lower, except the 0x139-0x148 and 0x179-0x17E runs.
    bool oddLower = !((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E));
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddLower) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    return (c & 1) ? c : static_cast<char16_t>(c - 1);
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

std::string Utf8(std::u16string_view text) { return platform::ToUtf8(text); }

struct Watermark {
  const char16_t* name;
  DWORD id;
};
constexpr Watermark kPredefinedWatermarks[] = {
    {u" [none]", 874},        {u" [Username]", 7060},   {u"Confidential", 879},   {u"Draft", 878},
    {u"SAMPLE", 880},         {u"Date and Time", 7528}, {u"Document Name", 5475}, {u"Page Number", 7545},
    {u"Watermark Image", 7776}, {u"Computer Name", 7871},
};

// {46AB3B1B-3487-45E8-81D4-DF3813513B4B} and {DD9A6900-2685-45F8-8925-EA39AA1078C8}
// in memory order.
constexpr BYTE kIdentifierA[16] = {0x1B, 0x3B, 0xAB, 0x46, 0x87, 0x34, 0xE8, 0x45,
                                   0x81, 0xD4, 0xDF, 0x38, 0x13, 0x51, 0x3B, 0x4B};
constexpr BYTE kIdentifierB[16] = {0x00, 0x69, 0x9A, 0xDD, 0x85, 0x26, 0xF8, 0x45,
                                   0x89, 0x25, 0xEA, 0x39, 0xAA, 0x10, 0x78, 0xC8};

std::vector<JXFieldInfo> BuildFieldTable() {
  using K = JXFieldKind;
  std::vector<JXFieldInfo> t;
  auto add = [&t](std::string name, size_t offset, size_t size, K kind) {
    t.push_back({std::move(name), offset, size, kind});
  };
  auto u32 = [&add](std::string name, size_t offset, size_t count = 1) { add(std::move(name), offset, 4 * count, K::U32); };
  auto i32 = [&add](std::string name, size_t offset, size_t count = 1) { add(std::move(name), offset, 4 * count, K::I32); };
  auto i16 = [&add](std::string name, size_t offset, size_t count = 1) { add(std::move(name), offset, 2 * count, K::I16); };
  auto wtext = [&add](std::string name, size_t offset, size_t units) { add(std::move(name), offset, 2 * units, K::WText); };

  // Header.
  u32("Size", 0);
  u32("Signature", 4);
  u32("Version", 8);
  u32("HeaderValue12", 12);
  u32("HeaderValue16", 16);
  u32("PdlType", 20);
  u32("PrintProcessorKind", 24);
  u32("HeaderValue28", 28);
  u32("HeaderValue32", 32);
  u32("JobPath", 36);
  u32("HeaderValue40", 40);
  u32("FirstUseMarker", 44);
  // Section 1, public mirror.
  i16("Orientation", 48);
  i16("Duplex", 50);
  i16("Percentage", 52);
  i16("Copies", 54);
  i16("Collate", 56);
  i16("TTOption", 58);
  i16("ColorMode", 60);
  u32("IcmMethod", 64);
  u32("IcmIntent", 68);
  wtext("FormName", 72, 16);
  i32("PageOrder", 104);
  i16("PaperSize", 108);
  i16("PaperLength", 110);
  i16("PaperWidth", 112);
  i32("HeaderValues116", 116, 3);
  // Section 2, colour.
  u32("JXTintora", 128);
  u32("ColorValue132", 132);
  u32("ColorValues136", 136, 12);
  u32("PrintInGrayscale", 184);
  u32("ColorValues188", 188, 2);
  u32("ColorValue196", 196);
  u32("ColorValue200", 200);
  u32("ColorValue204", 204);
  u32("ColorValue208", 208);
  u32("ColorValues212", 212, 7);
  i32("JXHuelight", 240);
  u32("ColorValue244", 244);
  // Section 3, effects.
  wtext("Watermarks", 248, 256);
  wtext("WatermarkText", 760, 256);
  wtext("WMFont", 1272, 256);
  u32("WMCustomAngle", 1784);
  u32("WMFontSize", 1788);
  u32("WMFontEscapement", 1792);
  u32("WMShadeLevel", 1796);
  u32("WMFontStyle", 1800);
  u32("WatermarkColor", 1804);
  u32("WMColor", 1808);
  u32("WatermarkColor2", 1812);
  u32("WatermarkId", 1816);
  u32("WMDateFormat", 1820);
  u32("WMTimeFormat", 1824);
  wtext("WMFormat", 1828, 256);
  u32("WMPosition", 2340);
  u32("ImageFlag", 2344);
  wtext("Image Path", 2348, 256);
  u32("WMXWidth", 2860);
  u32("WMYHeight", 2864);
  u32("Scale", 2868);
  u32("Lightness", 2872);
  u32("Layering", 2876);
  u32("Positioning", 2880);
  u32("EffectsValue2884", 2884);
  u32("EffectsValue2888", 2888);
  u32("WatermarkOn", 2892);
  u32("FitToOtherSizeChoice", 2896);
  u32("TargetPaperSize", 2900);
  u32("ScalePageChoice", 2904);
  u32("ScaleChoice", 2908);
  u32("EffectsValues2912", 2912, 2);
  u32("WMFirstPageOnly", 2920);
  add("ScaleFactor", 2924, 4, K::F32);
  u32("EffectsValue2928", 2928);
  u32("UserNameWatermark", 2932);
  u32("EffectsValues2936", 2936, 4);
  u32("EffectsValue2952", 2952);
  // Section 5, layout.
  u32("NUpBordersChoice", 2956);
  u32("NUpPageOrderChoice", 2960);
  u32("Rotate180", 2964);
  u32("LayoutValue2968", 2968);
  u32("MirrorPrint", 2972);
  u32("BookletPrintingChoice", 2976);
  u32("NUpChoice", 2980);
  u32("LayoutValue2984", 2984);
  u32("Flip", 2988);
  u32("ManualDuplex", 2992);
  u32("LayoutValues2996", 2996, 2);
  u32("LayoutValue3004", 3004);
  u32("LayoutValues3008", 3008, 3);
  // Section 6, job storage.
  u32("JobStorage", 3020);
  u32("JobStorageValue3024", 3024);
  u32("PinRequired", 3028);
  i32("PIN", 3032);
  t.back().secret = true;
  wtext("CustomUserName_JS", 3036, 257);
  wtext("CustomJobName_JS", 3550, 257);
  u32("JobRetentionModeChoice", 4064);
  u32("JobStorageValue4068", 4068);
  u32("JobStorageValues4072", 4072, 6);
  u32("JobStorageValues4096", 4096, 6);
  u32("JobStorageValues4120", 4120, 5);
  u32("OutputBinPresent", 4140);
  u32("CustomUserNameFlag", 4144);
  u32("CustomJobNameFlag", 4148);
  u32("JobRetentionModeChoiceJNO", 4152);
  u32("RetentionActive", 4156);
  u32("RetentionActive2", 4160);
  u32("NameConflictChoice", 4164);
  u32("AutoJobNumbering", 4168);
  u32("JobNumber", 4172);
  u32("RemoteConnection", 4176);
  u32("SecurePrintingActive", 4180);
  u32("SecurePrinting", 4184);
  u32("SecureJobKind", 4188);
  i32("KeyProviderKind", 4192);
  u32("JobStorageValue4196", 4196);
  // Section 9, paper source (first part).
  u32("PaperSource", 4200);
  u32("MediaType", 4204);
  u32("UseDiffFirstPageChoice", 4208);
  u32("FirstPagePaperSource", 4212);
  u32("FirstPageMediaType", 4216);
  u32("BackCoverChoice", 4220);
  i32("PaperValue4224", 4224);
  u32("EconoMode", 4228);
  u32("PaperValue4232", 4232);
  u32("BackCoverPaperSource", 4236);
  u32("BackCoverMediaType", 4240);
  u32("OtherPagesPaperSource", 4244);
  u32("OtherPagesMediaType", 4248);
  u32("PaperValue4252", 4252);
  u32("PaperSource4256", 4256);
  u32("PaperValues4260", 4260, 2);
  u32("PaperValues4268", 4268, 2);
  u32("PaperValues4276", 4276, 2);
  wtext("PaperText4284", 4284, 256);
  u32("PaperValues4800", 4800, 2);
  for (int i = 0; i < 8; ++i) wtext("PaperTexts4808[" + std::to_string(i) + "]", 4808 + 128 * i, 64);
  u32("A4PaperRegion", 5832);
  u32("PaperValues5836", 5836, 2);
  // Section 8, separator page.
  u32("SeparatorPageDetails", 5844);
  u32("SeparatorPageFlags", 5848);
  u32("SeparatorPaperSource", 5852);
  u32("SeparatorMediaType", 5856);
  wtext("JobUserText", 5860, 256);
  for (int i = 0; i < 5; ++i) wtext("JobTexts[" + std::to_string(i) + "]", 6372 + 70 * i, 35);
  // Section 10.
  u32("Section10Value6724", 6724);
  wtext("Section10Text6728", 6728, 256);
  u32("Section10Values7240", 7240, 11);
  u32("Section10Value7284", 7284);
  u32("Section10Value7288", 7288);
  // Section 11, host and user (first part).
  wtext("HostFileDescription", 7292, 32);
  wtext("HostText7356", 7356, 32);
  wtext("HostText7420", 7420, 32);
  wtext("HostText7484", 7484, 80);
  wtext("ColorThemeName", JXOffset::ColorThemeName, JXOffset::ColorThemeNameUnits);
  wtext("HeaderText8316", 8316, 82);
  // Section 18.
  u32("Section18Values", 8480, 20);
  u32("BinFaceUp", JXOffset::BinFaceUp);
  u32("UpgradeOrigin", JXOffset::UpgradeOrigin, 3);
  i32("FontDownloadMode", 8576);
  i32("SettingsNameId", 8580);
  add("HostProcessName", 8584, 15, K::AText);
  u32("LayoutValues8600", 8600, 25);
  u32("SourceMediaPairs", 8700, 8);
  u32("PaperValues8732", 8732, 4);
  u32("PaperValue8748", 8748);
  u32("AppCompatFlags", 8760);
  u32("ResolutionReduction", 8764);
  i32("EmfCompatible", 8768);
  wtext("HostApplicationPath", 8772, 260);
  wtext("JobUserName", 9294, 256);
  wtext("UserDomain", 9806, 256);
  u32("ResolutionValue10320", 10320);
  i16("ResolutionValue10326", 10326);
  u32("HeaderValue10328", 10328);
  u32("HeaderValue10332", 10332);
  wtext("PaperText10336", 10336, 256);
  // Section 12, tagged identifier record.
  u32("RecordTags", 10848, 4);
  add("RecordIdentifierA", 10864, 16, K::Guid);
  add("RecordValue", 10880, 16, K::Guid);
  add("RecordIdentifierB", 10896, 16, K::Guid);
  // Section 13, 14.
  u32("Section13Tags", 10912, 2);
  u32("Section13Values", 10920, 2);
  u32("Section14Values", 10928, 9);
  // Section 15, page exceptions: the special-pages dialog's table, which the
  // print processor plays back (type 0 marks an empty slot).
  for (size_t i = 0; i < JXOffset::PageExceptionCount; ++i) {
    size_t base = JXOffset::PageExceptions + JXOffset::PageExceptionSize * i;
    std::string p = "PageException[" + std::to_string(i) + "].";
    wtext(p + "Pages", base, 50);
    u32(p + "PaperType", base + 100);
    u32(p + "PaperSource", base + 104);
    u32(p + "Type", base + 108);
    u32(p + "Placement", base + 112);
    u32(p + "InserterFlags", base + 116);
  }
  // Section 17 and the rest of the header.
  u32("FoldUnit", JXOffset::FoldUnit);
  add("FoldAdjustments", JXOffset::FoldAdjustments, 8, K::F32);
  u32("HeaderValue14576", 14576);
  wtext("PjlIncludeFileName", JXOffset::PjlIncludeFileName, JXOffset::PjlIncludeFileNameUnits);
  u32("XpsFeature", 15092);
  u32("HybridPath", 15096);
  u32("PolicyVersion", 15100);
  u32("Section17Value15104", 15104);
  // Section 7.
  u32("Section7Values", 15108, 2);
  wtext("Section7Text", 15116, 10);
  // Section 16, tab sheets: the tab-sheets dialog's block, which the print
  // processor reads when it inserts the divider sheets. Its bytes 24..31
  // belong to the caller (the dialog keeps them).
  u32("TabSheetsMediaType", 15136);
  u32("TabSheetsSaved", 15140);  // 259 after a save with entries
  u32("TabSheetsCount", 15144);
  u32("TabSheetsDividerSet", 15148);
  i32("TabSheetsTabsPerSet", 15152);
  i16("TabSheetsLength", 15156);  // tenths of a millimetre
  i16("TabSheetsWidth", 15158);
  u32("TabSheetsCallerValues", 15160, 2);
  u32("TabSheetsRotate90", 15168);  // 0: the text turns by 270 degrees
  u32("TabSheetsLetterFamily", 15172);  // 0: A4-based sets
  for (size_t i = 0; i < JXOffset::TabSheetCount; ++i) {
    size_t base = JXOffset::TabSheets + JXOffset::TabSheetSize * i;
    std::string p = "TabSheet[" + std::to_string(i) + "].";
    i32(p + "Position", base);
    i32(p + "Page", base + 4);
    wtext(p + "Text", base + 8, 64);
    u32(p + "Automatic", base + 136);
  }
  u32("TabSheetsFixedValues", 22176, 2);  // 11, 0
  wtext("TabSheetsFontFace", 22184, 256);
  u32("TabSheetsLastValue", 22696);

  std::stable_sort(t.begin(), t.end(), [](const JXFieldInfo& a, const JXFieldInfo& b) { return a.offset < b.offset; });
  return t;
}

std::string GuidText(const JXConstBlock& b, size_t off) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b.U32(off), b.U16(off + 4),
                b.U16(off + 6), b.Data()[off + 8], b.Data()[off + 9], b.Data()[off + 10], b.Data()[off + 11],
                b.Data()[off + 12], b.Data()[off + 13], b.Data()[off + 14], b.Data()[off + 15]);
  return buf;
}

}  // namespace

// ---- codec ----

DWORD JXConstBlock::U32(size_t offset) const { return Has(offset, 4) ? DwordAt(data_ + offset) : 0; }

WORD JXConstBlock::U16(size_t offset) const {
  return Has(offset, 2) ? WordAt(data_ + offset) : 0;
}

float JXConstBlock::F32(size_t offset) const {
  DWORD bits = U32(offset);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::u16string JXConstBlock::Text(size_t offset, size_t units) const {
  std::u16string out;
  if (!data_ || offset > size_) return out;
  size_t avail = (size_ - offset) / 2;
  units = std::min(units, avail);
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(data_[offset + 2 * i] | (data_[offset + 2 * i + 1] << 8));
    if (c == 0) break;
    out += c;
  }
  return out;
}

std::string JXConstBlock::AnsiText(size_t offset, size_t bytes) const {
  std::string out;
  if (!data_ || offset > size_) return out;
  bytes = std::min(bytes, size_ - offset);
  for (size_t i = 0; i < bytes && data_[offset + i]; ++i) out += static_cast<char>(data_[offset + i]);
  return out;
}

bool JXBlock::SetU32(size_t offset, DWORD value) {
  if (!mutable_ || !Has(offset, 4)) return false;
  PutU32(mutable_ + offset, value);
  return true;
}

bool JXBlock::SetU16(size_t offset, WORD value) {
  if (!mutable_ || !Has(offset, 2)) return false;
  mutable_[offset] = static_cast<BYTE>(value);
  mutable_[offset + 1] = static_cast<BYTE>(value >> 8);
  return true;
}

bool JXBlock::SetF32(size_t offset, float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return SetU32(offset, bits);
}

bool JXBlock::SetText(size_t offset, size_t units, std::u16string_view text) {
  if (!mutable_ || units == 0 || units > (SIZE_MAX / 2) || !Has(offset, units * 2)) return false;
  size_t n = std::min(text.size(), units - 1);
  for (size_t i = 0; i < n && text[i]; ++i) {
    mutable_[offset + 2 * i] = static_cast<BYTE>(text[i]);
    mutable_[offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
  size_t written = 0;
  while (written < n && text[written]) ++written;
  std::memset(mutable_ + offset + 2 * written, 0, 2 * (units - written));
  return true;
}

bool JXBlock::SetAnsiText(size_t offset, size_t bytes, std::string_view text) {
  if (!mutable_ || bytes == 0 || !Has(offset, bytes)) return false;
  size_t n = 0;
  while (n < text.size() && n < bytes - 1 && text[n]) {
    mutable_[offset + n] = static_cast<BYTE>(text[n]);
    ++n;
  }
  std::memset(mutable_ + offset + n, 0, bytes - n);
  return true;
}

bool JXBlock::Fill(size_t offset, size_t count, BYTE value) {
  if (!mutable_ || !Has(offset, count)) return false;
  std::memset(mutable_ + offset, value, count);
  return true;
}

bool JXBlock::CopyFrom(size_t offset, const JXConstBlock& source, size_t sourceOffset, size_t count) {
  if (!mutable_ || !Has(offset, count) || !source.Has(sourceOffset, count)) return false;
  std::memmove(mutable_ + offset, source.Data() + sourceOffset, count);
  return true;
}

bool JXBlock::CopyTextFrom(size_t offset, size_t units, const JXConstBlock& source, size_t sourceOffset,
                           size_t maxUnits) {
  if (maxUnits >= units || !source.Has(sourceOffset, maxUnits * 2)) return false;
  return SetText(offset, units, source.Text(sourceOffset, maxUnits));
}

bool JXBlock::CopyAnsiTextFrom(size_t offset, size_t bytes, const JXConstBlock& source, size_t sourceOffset,
                               size_t maxBytes) {
  if (maxBytes >= bytes || !source.Has(sourceOffset, maxBytes)) return false;
  return SetAnsiText(offset, bytes, source.AnsiText(sourceOffset, maxBytes));
}

// ---- public DEVMODE ----

JXPublicDevMode JXPublicDevMode::FromImage(const BYTE* image, size_t size) {
  JXPublicDevMode d;
  JXConstBlock all(image, size);
  WORD dmSize = all.U16(offsetof(DEVMODEW, dmSize));
  // Fields past the record's own size belong to the driver's extra data.
  JXConstBlock b(image, dmSize ? std::min<size_t>(size, dmSize) : size);
  d.orientation = b.I16(offsetof(DEVMODEW, dmOrientation));
  d.paperSize = b.I16(offsetof(DEVMODEW, dmPaperSize));
  d.paperLength = b.I16(offsetof(DEVMODEW, dmPaperLength));
  d.paperWidth = b.I16(offsetof(DEVMODEW, dmPaperWidth));
  d.copies = b.I16(offsetof(DEVMODEW, dmCopies));
  d.defaultSource = b.I16(offsetof(DEVMODEW, dmDefaultSource));
  d.color = b.I16(offsetof(DEVMODEW, dmColor));
  d.duplex = b.I16(offsetof(DEVMODEW, dmDuplex));
  d.ttOption = b.I16(offsetof(DEVMODEW, dmTTOption));
  d.collate = b.I16(offsetof(DEVMODEW, dmCollate));
  if (b.Has(offsetof(DEVMODEW, dmFormName), 32)) std::memcpy(d.formName, image + offsetof(DEVMODEW, dmFormName), 32);
  d.icmMethod = b.U32(offsetof(DEVMODEW, dmICMMethod));
  d.icmIntent = b.U32(offsetof(DEVMODEW, dmICMIntent));
  d.mediaType = b.U32(offsetof(DEVMODEW, dmMediaType));
  return d;
}

JXPublicDevMode JXPublicDevMode::FromDevMode(const DEVMODEW& devmode) {
  BYTE image[sizeof(DEVMODEW)];
  std::memcpy(image, &devmode, sizeof image);
  return FromImage(image, sizeof image);
}

// ---- field table ----

const std::vector<JXFieldInfo>& JXPrivateDevModeFields() {
  static const std::vector<JXFieldInfo> table = BuildFieldTable();
  return table;
}

bool ClearJXSecretFields(JXBlock& block) {
  bool changed = false;
  for (const JXFieldInfo& field : JXPrivateDevModeFields()) {
    if (!field.secret || !block.Has(field.offset, field.size)) continue;
    const bool number = field.kind == JXFieldKind::I32 || field.kind == JXFieldKind::U32;
    const BYTE unset = number ? 0xFF : 0;
    const BYTE* p = block.Data() + field.offset;
    if (std::all_of(p, p + field.size, [unset](BYTE b) { return b == unset; })) continue;
    block.Fill(field.offset, field.size, unset);
    changed = true;
  }
  return changed;
}

bool ClearDevModeSecrets(BYTE* devmode, size_t size) {
  size_t offset = 0;
  if (!devmode || !LocatePrivateArea(devmode, size, &offset)) return false;
  BYTE* area = devmode + offset;
  DevModeZLIB zlib;
  int ok = 0;
  DWORD expanded = 0;
  BYTE* block = zlib.UnpackPrivateDevMode(area, &ok, &expanded, kJXStoredSize);
  // A block handed back in place is no stored area.
  if (!block || !ok || block == area || expanded < kJXExpandedSize) return false;
  JXBlock view(block, expanded);
  // An area without a secret stays byte for byte as it was.
  if (!ClearJXSecretFields(view)) return true;
  return zlib.PackTo(area, block, expanded) == 1;
}

const JXFieldInfo* FindJXPrivateDevModeField(std::string_view name) {
  for (const JXFieldInfo& f : JXPrivateDevModeFields())
    if (f.name == name) return &f;
  return nullptr;
}

std::string FormatJXPrivateDevModeField(const JXConstBlock& block, const JXFieldInfo& field) {
  std::string out = field.name + " @" + std::to_string(field.offset) + " = ";
  if (!block.Has(field.offset, field.size)) return out + "(outside the block)";
  if (field.secret) return out + (block.I32(field.offset) == -1 ? "(none)" : "(set, hidden)");
  auto list = [&](size_t width, auto read) {
    size_t count = field.size / width;
    if (count > 1) out += "[";
    for (size_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      out += read(field.offset + i * width);
    }
    if (count > 1) out += "]";
  };
  char buf[32];
  switch (field.kind) {
    case JXFieldKind::U32:
      list(4, [&](size_t o) {
        DWORD v = block.U32(o);
        std::snprintf(buf, sizeof buf, v > 0xFFFF ? "0x%X" : "%u", v);
        return std::string(buf);
      });
      break;
    case JXFieldKind::I32:
      list(4, [&](size_t o) { return std::to_string(block.I32(o)); });
      break;
    case JXFieldKind::I16:
      list(2, [&](size_t o) { return std::to_string(block.I16(o)); });
      break;
    case JXFieldKind::F32:
      list(4, [&](size_t o) {
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(block.F32(o)));
        return std::string(buf);
      });
      break;
    case JXFieldKind::WText:
      out += "\"" + Utf8(block.Text(field.offset, field.size / 2)) + "\"";
      break;
    case JXFieldKind::AText:
      out += "\"" + block.AnsiText(field.offset, field.size) + "\"";
      break;
    case JXFieldKind::Guid:
      out += GuidText(block, field.offset);
      break;
    case JXFieldKind::Bytes:
      for (size_t i = 0; i < field.size; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", block.Data()[field.offset + i]);
        out += buf;
      }
      break;
  }
  return out;
}

DWORD PredefinedWatermarkId(std::u16string_view name) {
  for (const Watermark& w : kPredefinedWatermarks)
    if (name == w.name) return w.id;
  return 0;
}

// ---- the block ----

JXPrivateDevMode::JXPrivateDevMode(const BYTE* data, size_t size) : bytes_(kJXExpandedSize, 0) {
  if (data) std::memcpy(bytes_.data(), data, std::min<size_t>(size, kJXExpandedSize));
}

bool JXPrivateDevMode::IsValid() const {
  JXConstBlock b = View();
  return b.U32(JXOffset::Size) == kJXStoredSize && b.U32(JXOffset::Signature) == kJXExpandedSignature &&
         b.U32(JXOffset::Version) == kJXPrivateDevModeVersion;
}

bool JXPrivateDevMode::FillDefaults(BYTE* block, size_t size, const JXPublicDevMode& dm,
                                    const JXDefaultsContext& context) {
  if (!block || size < kJXExpandedSize) return false;
  JXBlock b(block, kJXExpandedSize);
  b.Fill(0, kJXExpandedSize, 0);
  const DWORD source = static_cast<DWORD>(static_cast<LONG>(dm.defaultSource));
  const DWORD media = dm.mediaType;

  // Header.
  b.SetU32(0, kJXStoredSize);
  b.SetU32(4, kJXExpandedSignature);
  b.SetU32(8, kJXPrivateDevModeVersion);
  b.SetU32(24, 1);
  b.SetI32(8576, 2);
  b.SetI32(8580, -1);
  b.SetI32(8768, 1);
  b.SetI32(116, -1);
  b.SetI32(120, -1);
  b.SetI32(124, -1);

  // Section 1, public mirror.
  b.SetI16(48, dm.orientation);
  b.SetI16(50, dm.duplex);
  b.SetI16(52, 100);
  b.SetI16(54, dm.copies);
  b.SetI16(56, dm.collate);
  b.SetI16(58, dm.ttOption);
  b.SetI16(60, dm.color);
  b.SetU32(64, dm.icmMethod);
  b.SetU32(68, dm.icmIntent);
  b.CopyFrom(72, JXConstBlock(dm.formName, sizeof dm.formName), 0, 32);
  b.SetI16(108, dm.paperSize);
  b.SetI16(110, dm.paperLength);
  b.SetI16(112, dm.paperWidth);

  // Section 2, colour.
  b.SetU32(128, 1);
  b.SetU32(132, 6);
  b.SetU32(184, dm.color != DMCOLOR_COLOR ? 1 : 0);
  b.SetU32(196, 1);
  b.SetU32(200, 1);
  b.SetU32(208, 1);
  b.SetI32(240, -2);

  // Section 3, effects.
  b.SetText(248, 256, u" [none]");
  b.SetText(760, 256, u" [none]");
  b.SetU32(1784, 52);
  b.SetU32(1788, 80);
  b.SetU32(1796, 1);
  b.SetU32(1804, 0x00C0C0C0);
  b.SetU32(1812, 0x00C0C0C0);
  b.SetU32(1816, 874);
  const DWORD imageDefaults[] = {50, 50, 100, 10, 0, 4};
  for (size_t i = 0; i < 6; ++i) b.SetU32(2860 + 4 * i, imageDefaults[i]);
  b.SetU32(2900, static_cast<DWORD>(static_cast<LONG>(dm.paperSize)));
  b.SetU32(2904, 1);
  b.SetU32(2908, 100);
  b.SetF32(2924, 1.0f);

  // Section 5, layout.
  b.SetU32(2980, 1);
  b.SetU32(3004, 1);
  for (size_t i = 0; i < 25; ++i) b.SetU32(8600 + 4 * i, 1);

  // Section 6, job storage.
  b.SetI32(3032, -1);
  std::u16string upper = context.userName.substr(0, 256);
  for (char16_t& c : upper) c = UpperUnit(c);
  b.SetText(3036, 257, upper);
  b.SetU32(4152, 1);
  b.SetU32(4164, 1);
  b.SetI32(4192, -1);

  // Section 8, separator page.
  b.SetU32(5852, source);
  b.SetU32(5856, media);
  b.SetText(5860, 256, std::u16string_view(context.userName).substr(0, 254));

  // Section 9, paper source.
  for (size_t off : {4200, 4212, 4236, 4244}) b.SetU32(off, source);
  for (size_t off : {4204, 4216, 4240, 4248}) b.SetU32(off, media);
  b.SetI32(4224, -1);
  b.SetU32(4268, 2100);
  b.SetU32(4272, 2100);
  b.SetU32(5832, context.a4PaperLocale ? 1 : 0);
  for (size_t i = 0; i < 4; ++i) {
    b.SetU32(8700 + 8 * i, source);
    b.SetU32(8704 + 8 * i, media);
  }

  // Section 10.
  b.SetU32(7284, 100);
  b.SetU32(7288, 1);

  // Section 12, tagged identifier record.
  b.SetU32(10848, 0x43415049);
  b.SetU32(10852, 0x44575244);
  b.SetU32(10856, 0x54414753);
  b.SetU32(10860, 0x49504143);
  b.CopyFrom(10864, JXConstBlock(kIdentifierA, 16), 0, 16);
  b.CopyFrom(10896, JXConstBlock(kIdentifierB, 16), 0, 16);

  // Section 13.
  b.SetU32(10912, 0x48425050);
  b.SetU32(10916, 0x50524541);

  // Section 16, tab sheets.
  b.SetU32(15168, 1);
  for (size_t i = 0; i < JXOffset::TabSheetCount; ++i)
    b.SetU32(JXOffset::TabSheets + JXOffset::TabSheetSize * i + 136, 1);
  return true;
}

bool LocatePrivateArea(const BYTE* devmode, size_t size, size_t* areaOffset) {
  JXConstBlock b(devmode, size);
  if (!areaOffset || !b.Has(0, offsetof(DEVMODEW, dmDriverExtra) + 2)) return false;
  size_t end = static_cast<size_t>(b.U16(offsetof(DEVMODEW, dmSize))) + b.U16(offsetof(DEVMODEW, dmDriverExtra));
  if (end > size || end < kJXStoredSize + b.U16(offsetof(DEVMODEW, dmSize))) return false;
  *areaOffset = end - kJXStoredSize;
  return true;
}

bool LocateQueuePrivateArea(const BYTE* devmode, size_t size, DWORD pdlType, size_t* areaOffset) {
  JXConstBlock b(devmode, size);
  if (!areaOffset || !b.Has(0, offsetof(DEVMODEW, dmDriverExtra) + 2)) return false;
  const size_t dmSize = b.U16(offsetof(DEVMODEW, dmSize));
  const size_t extra = b.U16(offsetof(DEVMODEW, dmDriverExtra));
  size_t offset = 0;
  if (pdlType == PDL_PS) {
    if (extra > 116) offset = b.U16(dmSize + 114);
  } else if (extra > 10) {
    offset = b.U16(dmSize + 8);
  }
  size_t start = dmSize + offset;
  if (!b.Has(start, kJXStoredSize)) return false;
  *areaOffset = start;
  return true;
}

int PagesPerSheetValueToIndex(const JXConstBlock& block) {
  if (!block.Has(JXOffset::NUpChoice, 4)) return 0;
  DWORD value = block.U32(JXOffset::NUpChoice);
  return value >= 2 && value <= 6 ? static_cast<int>(value) - 1 : 0;
}

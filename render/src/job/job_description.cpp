// The job description of the print processor, the job-storage escape answer
// and the manual-duplex request tail.
#include "render/job/job_description.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "win32/registry.h"
#include "win32/strings.h"

namespace {

void Put(BYTE* p, size_t offset, DWORD value) {
  p[offset] = static_cast<BYTE>(value);
  p[offset + 1] = static_cast<BYTE>(value >> 8);
  p[offset + 2] = static_cast<BYTE>(value >> 16);
  p[offset + 3] = static_cast<BYTE>(value >> 24);
}

void PutText(JXBlock& out, size_t offset, size_t units, std::u16string_view text) { out.SetText(offset, units, text); }

}  // namespace

void CopyTabSheetSettings(const JXConstBlock& s, SHORT paperSize, SHORT paperLength, SHORT paperWidth, BYTE* block) {
  // The tab-sheet section of the settings block, field by field.
  constexpr size_t kSection = 15136;  // the tab media type: the section's start
  constexpr size_t kEntries = JXOffset::TabSheets;
  constexpr size_t kTail = kEntries + JXOffset::TabSheetSize * JXOffset::TabSheetCount;  // 22176
  JXBlock out(block, JobInfo::TabBlockSize);
  out.SetU32(TabBlock::SettingA, s.U32(kSection));
  out.SetU32(TabBlock::SettingB, s.U32(kSection + 4));
  // The count comes from the user's settings: never more than the entries.
  const DWORD count = std::min<DWORD>(s.U32(kSection + 8), TabBlock::MaxEntries);
  out.SetU32(TabBlock::EntryCount, count);
  out.SetU32(TabBlock::Setting12, s.U32(kSection + 12));
  out.SetU32(TabBlock::TabsPerBank, s.U32(kSection + 16));
  out.SetU16(TabBlock::PageWidth, s.U16(kSection + 20));
  out.SetU16(TabBlock::PageHeight, s.U16(kSection + 22));
  // The tab pages print on the job's paper.
  out.SetU16(TabBlock::SettingC, static_cast<WORD>(paperSize));
  out.SetU16(TabBlock::SettingD, static_cast<WORD>(paperLength));
  out.SetU16(TabBlock::SettingE, static_cast<WORD>(paperWidth));
  out.SetU32(TabBlock::SettingF, s.U32(kSection + 32));
  out.SetU32(TabBlock::SettingG, s.U32(kSection + 36));
  for (DWORD i = 0; i < count; ++i) {
    const size_t from = kEntries + JXOffset::TabSheetSize * i;
    const size_t to = TabBlock::Entries + TabBlock::EntrySize * i;
    out.SetU32(to, s.U32(from));
    out.SetU32(to + 4, s.U32(from + 4));
    out.CopyTextFrom(to + 8, 64, s, from + 8, 63);
    out.SetU32(to + 136, s.U32(from + 136));
  }
  out.SetU32(TabBlock::SettingH, s.U32(kTail));
  out.SetU32(TabBlock::SettingI, s.U32(kTail + 4));
  out.CopyTextFrom(TabBlock::FontFace, 256, s, kTail + 8, 255);
  out.SetU32(TabBlock::SettingJ, s.U32(kTail + 8 + 512));
}

int JobDescriptionProductClass(const std::optional<std::u16string>& option) {
  if (!option) return 0;
  if (platform::EqualsNoCase(*option, u"ZozuvIZU")) return 3;
  if (platform::EqualsNoCase(*option, u"DEDEV")) return 1;
  return 0;
}

DWORD BuildJobDescription(const JXConstBlock& s, const JobDescriptionPdev& pdev, const JobDescriptionInput& input,
                          BYTE* record, size_t recordSize) {
  if (!s.Data() || s.Size() < kJXExpandedSize) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  // The print processor reads the whole record: a short buffer gets nothing.
  if (!record || recordSize < kJobDescriptionSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  JXBlock out(record, kJobDescriptionSize);
  int productClass = JobDescriptionProductClass(input.productClassOption);
  DWORD pdl = s.U32(20);
  auto copy = [&](size_t to, size_t from) { out.SetU32(to, s.U32(from)); };
  auto copyRun = [&](size_t to, size_t from, int count) {
    for (int i = 0; i < count; ++i) copy(to + 4 * i, from + 4 * i);
  };
  copy(0, 20);
  copyRun(4, 2956, 3);
  copy(16, 2976);
  copyRun(20, 2896, 3);
  out.SetU32(32, pdl == 3 ? 100 : s.U32(2908));
  out.SetI32(36, pdev.maxRawPaperWidth);
  out.SetI32(40, pdev.maxRawPaperLength);
  copy(44, 2892);
  copy(48, 2920);
  out.CopyTextFrom(56, 256, s, 248, 255);
  out.CopyTextFrom(568, 256, s, 760, 255);
  out.CopyTextFrom(1080, 256, s, 1272, 254);
  copyRun(1592, 1784, 8);
  copy(1628, 1820);
  copy(1632, 1824);
  out.CopyTextFrom(1636, 256, s, 1828, 254);
  copy(2148, 2340);
  copy(2152, 2344);
  out.CopyTextFrom(2156, 256, s, 2348, 254);
  copyRun(2668, 2860, 6);
  copyRun(2692, 4208, 4);
  copyRun(2708, 4236, 4);
  for (int i = 0; i < 3; ++i) out.SetU32(2724 + 4 * i, pdev.enableValues[i]);
  out.SetU32(2736, pdev.furtherValue);
  copy(2740, 2992);
  copy(2744, 2984);
  copy(2748, 2988);
  copy(2752, 3004);
  copy(2756, 3008);
  out.SetU32(2760, pdev.manualDuplexOrder);
  out.SetU32(2764, pdev.manualDuplexModal);
  out.SetU32(2768, pdev.mapManualFeedToTray1);
  copy(2772, 2996);
  copy(2776, 3000);
  out.SetU32(2780, pdev.finishingValue);
  bool stitchingReverse = false;
  if (input.stapleLocationOption) {
    for (const char16_t* name : {u"StitchingReverse", u"StitchingReverseFold", u"FoldAndStitch_PC"}) {
      stitchingReverse = stitchingReverse || platform::EqualsNoCase(*input.stapleLocationOption, name);
    }
  }
  if (productClass == 1 || (pdl == 3 && stitchingReverse)) out.SetU32(2784, pdev.nextFinishingValue);
  out.SetU32(2788, pdev.value2788);
  out.SetU32(2796, pdev.values2796[0]);
  out.SetU32(2800, pdev.values2796[1]);
  out.SetI32(2812, -1);
  out.SetU32(2816, pdev.preAnalysis);
  out.SetU32(JobInfo::Preview, input.printPreview ? 1 : 0);
  out.SetU32(2824, pdev.posterOn);
  out.SetU32(2828, pdev.posterOption);
  copyRun(2832, 8600, 25);
  out.SetU32(2936, pdev.paperValue);
  copyRun(2988, 8700, 4);
  copy(3004, 8736);
  copy(3008, 5844);
  copy(3012, 5848);
  const SYSTEMTIME& t = input.localTime;
  const WORD fields[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  for (int i = 0; i < 8; ++i) out.SetU16(3016 + 2 * i, fields[i]);
  std::string app = s.AnsiText(8584, 15);
  WCHAR wide[256] = {};
  int n = app.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, app.c_str(), static_cast<int>(app.size()), wide, 255);
  PutText(out, 3032, 256, std::u16string_view(wide, n > 0 ? static_cast<size_t>(n) : 0));
  copy(3544, 5852);
  copy(3548, 5856);
  const size_t texts[5][2] = {{3552, 6372}, {4576, 6442}, {5088, 6512}, {5600, 6582}, {6112, 6652}};
  for (const auto& text : texts) out.CopyTextFrom(text[0], 35, s, text[1], 34);
  PutText(out, 4064, 512, std::u16string_view(input.displayName).substr(0, 511));
  bool paperChanged = s.U32(4208) != 0 && (s.U32(8700) != s.U32(4200) || s.U32(8704) != s.U32(4204)) &&
                      s.U32(2976) == 0;
  out.SetU32(6624, paperChanged ? 1 : 0);
  copy(6628, 4800);
  copy(6632, 4804);
  out.SetU32(6636, pdev.duplexUnitUsable);
  copy(6640, 8748);
  out.SetU32(6644, pdev.singleSided);
  out.SetU32(6648, pdev.speedMech);
  out.SetU32(6660, 0);
  for (int i = 0; i < 22; ++i) out.SetU32(9008 + 4 * i, pdev.pageValues[i]);
  copy(9072, 2908);
  for (size_t i = 0; i < JXOffset::PageExceptionCount; ++i) {
    size_t to = 9100 + 120 * i;
    size_t from = JXOffset::PageExceptions + JXOffset::PageExceptionSize * i;
    out.CopyTextFrom(to, 50, s, from, 49);
    copyRun(to + 100, from + 100, 5);
  }
  if (productClass == 1) copy(12704, 3016);
  if (input.tabPrinting) {
    record[20272] = 1;
    CopyTabSheetSettings(s, input.paperSize, input.paperLength, input.paperWidth, record + JobInfo::TabBlock);
  }
  copy(20276, 2936);
  copy(20280, 2940);
  copy(20292, 2952);
  return kJobDescriptionSize;
}

int PagesPerSheetFromNupCode(DWORD nupCode) {
  switch (nupCode) {
    case 2: return 2;
    case 3: return 4;
    case 4: return 6;
    case 5: return 9;
    case 6:
    case 7: return 16;
    default: return 1;
  }
}

bool IsSecondSideRotated(int p, int o, bool flip, bool booklet) {
  bool twoOrSix = p == 2 || p == 6;
  bool r = o == 1 && (flip ? twoOrSix : !twoOrSix);
  if (o == 2) {
    if (flip) {
      r = p == 2 ? (r && !booklet) : (p != 6 || r);
    } else if (twoOrSix) {
      r = true;
    }
  }
  return p == 2 ? (r && !booklet) : r;
}

void FillManualDuplexRequestTail(BYTE* request, bool rotate, const ManualDuplexPdev& pdev,
                                 const ManualDuplexInstructions& in) {
  std::memset(request + 1536, 0, 1564 - 1536);
  std::memset(request + 1576, 0, 4);
  if (!in.selected && pdev.manualDuplex != 1) return;
  Put(request, 1560, 1);
  Put(request, 1564, pdev.modal);
  Put(request, 1568, pdev.order);
  bool faceUp = in.faceUpFirst == 1 || in.faceUpSecond != 0;
  int variant = (faceUp ? 2 : 0) + (rotate ? 1 : 0);
  for (int row = 0; row < 3; ++row) {
    Put(request, 1536 + 8 * row, static_cast<DWORD>(in.table[row][variant][0]));
    Put(request, 1540 + 8 * row, static_cast<DWORD>(in.table[row][variant][1]));
  }
}

namespace {
std::vector<std::u16string> SplitUnderscore(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'_', start);
    if (end == std::u16string::npos) end = text.size();
    tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

LONG Decimal(const std::u16string& text) {
  long long value = 0;
  size_t i = 0;
  bool negative = !text.empty() && text[0] == u'-';
  if (negative) i = 1;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000; ++i) value = value * 10 + (text[i] - u'0');
  return static_cast<LONG>(negative ? -value : value);
}
}  // namespace

void StoreManualDuplexDialogItem(const std::u16string& entry, ManualDuplexInstructions& in) {
  // Entries read "<name>_<row>_<variant>_<number>": the row is also the
  // entry's first number.
  auto tokens = SplitUnderscore(entry);
  if (tokens.size() < 4) return;
  static constexpr const char16_t* kVariants[] = {u"FACEDOWN-NOROTATE", u"FACEDOWN-ROTATE", u"FACEUP-NOROTATE",
                                                  u"FACEUP-ROTATE"};
  std::u16string variant;
  LONG row = ParseManualDuplexDialogItem(entry, &variant);
  if (row < 1 || row > 3) return;
  for (int v = 0; v < 4; ++v) {
    if (platform::EqualsNoCase(variant, kVariants[v])) {
      in.table[row - 1][v][0] = row;
      in.table[row - 1][v][1] = Decimal(tokens[3]);
    }
  }
}

DWORD NextJobCounter(DWORD count) { return count + 1 > 99 ? 1 : count + 1; }

DWORD BuildJobStorageEscape(const JobStorageEscapeInput& in, BYTE* output, size_t size) {
  if (!output || size < kJobStorageEscapeSize) return 0;
  JXBlock out(output, kJobStorageEscapeSize);
  if (in.numberingMode) {
    out.SetU32(92, *in.numberingMode);
    out.SetU32(96, in.counter);
  }
  if (in.showDialog) {
    out.SetText(0, 17, std::u16string_view(in.userName).substr(0, 16));
    out.SetText(34, 17, std::u16string_view(in.jobName).substr(0, 16));
    out.SetU32(68, in.encoding);
    out.SetU32(76, in.customJobName);
    if (in.duplicateAvailable && in.duplicateChoice <= 1) out.SetU32(80, in.duplicateChoice);
    if (in.duplicateAvailable) out.SetU32(84, 1);
    out.SetU32(88, in.furtherValue);
  }
  out.SetU32(72, in.showDialog ? 1 : 0);
  if (in.fillManualDuplex) {
    BYTE* request = output + kJobStorageEscapeRequestOffset;
    std::memset(request, 0, kManualDuplexRequestSize);
    FillManualDuplexRequestTail(request, in.rotate, in.manualDuplex, in.instructions);
  }
  return 1;
}

namespace {

constexpr const char16_t* kPrintSettingsKey = u"Software\\Morvane-Tessaly\\JX Print Settings";

std::optional<std::u16string> ReadText(HKEY root, const char16_t* path, const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  BYTE buffer[522] = {};
  DWORD type = 0, size = 520;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, buffer, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  std::u16string text;
  for (DWORD i = 0; i + 1 < size; i += 2) {
    char16_t c = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (!c) break;
    text += c;
  }
  if (text.empty()) return std::nullopt;
  return text;
}

void RememberDisplayName(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrintSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, u"LoggedOnDisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

}  // namespace

std::u16string GetLoggedOnDisplayName(const std::u16string& userName, UserFullNameLookup* lookup) {
  std::optional<std::u16string> name;
  if (lookup && !userName.empty()) name = lookup->FullName(userName);
  if (!name || name->empty()) {
    name = ReadText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI",
                    u"LastLoggedOnDisplayName");
  }
  if (name) {
    RememberDisplayName(name->substr(0, 511));
    return name->substr(0, 511);
  }
  if (auto remembered = ReadText(HKEY_CURRENT_USER, kPrintSettingsKey, u"LoggedOnDisplayName")) {
    return remembered->substr(0, 511);
  }
  std::u16string user = userName.substr(0, 255);
  if (!user.empty()) RememberDisplayName(user);
  return user;
}

bool ShouldFillManualDuplexRequest(const ManualDuplexRequestCondition& c) {
  if (c.dialogShown != 0) return false;
  if (c.jobStorageValue == 1 && (c.emfDespooling != 0 || c.osKind == 2)) return true;
  if (c.sessionName.find(u"ICA") != std::u16string::npos) return true;
  return c.markedForRemoteSession;
}

JobStorageDialogDecision DecideJobStorageDialog(const JobStorageDialogInput& in) {
  JobStorageDialogDecision d;
  d.retentionAvailable = in.retentionAvailable && !(in.showValueSet && in.disableRetentionPolicy != 0);
  d.showDialog = d.retentionAvailable && !in.dialogAnswered && in.mode != 0 && in.showValueSet;
  return d;
}

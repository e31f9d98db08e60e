// The watermark editor as the Effects page embeds it: the watermark list
// (read from the queue's watermark pool, else the built-in watermarks), the
// "none" text, the angle given to diagonal watermarks, and the editor dialog.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/base/jx_utility.h"
#include "ui/preview/watermark_pool.h"

class IJXCoreUIHelper;
class CJXDMCConfig;
struct PageContext;

inline constexpr int IDD_DLG_WATER_MARK = 108;
inline constexpr int IDD_DLG_WATER_MARK_RTL = 152;

class CWaterMarkDlg : public CJXUtility {
 public:
  CWaterMarkDlg() = default;
  ~CWaterMarkDlg() override = default;

  std::vector<WatermarkListEntry>& list() { return list_; }
  std::u16string noneText = u" [none]";
  int32_t diagonalAngle = 52;
  int32_t changed = 0;
  int32_t chosenGone = 0;
  PageContext* context = nullptr;  // handed over by the page, not owned
  void* heapBlock = nullptr;       // not owned
  std::vector<std::u16string> untitledNames;

  // Exact, case-sensitive.
  WatermarkListEntry* FindWatermark(const std::u16string& name);
  bool FindWatermarkIndex(const std::u16string& name, int32_t* index);
  // Appends the queue's pool (at most 31 watermarks; for a restricted user
  // the printer's ones read-only and then the user's own copy); FALSE when
  // nothing could be enumerated.
  BOOL ReadWatermarkPool(IJXCoreUIHelper* core, int32_t restricted);
  // Entries take the texts and settings of the printer pool's value of the
  // same name (the image fields stay); built-ins follow the UI language.
  // Without a printer name or devmode nothing is read (last error 13).
  void RefreshWatermarksFromPool(HANDLE printer, const char16_t* printerName, const DEVMODEW* devmode);
  void BuildBuiltInWatermarks();
  // Writes the list's stored entries to the pool (a restricted user: to the
  // user's own copy, merged with what it held). The new values are written
  // before the old ones go, one save per queue at a time. FALSE without a
  // helper, with an empty list, when a value could not be written, or for a
  // restricted user whose queue has no per-user identifier (last error
  // ERROR_ACCESS_DENIED): then nothing was stored.
  BOOL SaveWatermarkPool(IJXCoreUIHelper* core);
  void MergePrinterWatermarkPool(int32_t restricted, IJXCoreUIHelper* core, int32_t count);
  void LoadDMCWatermarks(IJXCoreUIHelper* core, CJXDMCConfig* configuration);
  void ApplyDMCWatermarkProperties(WatermarkListEntry* entry, const char16_t* displayName, int32_t stringId,
                                   char16_t** names, char16_t** values, int32_t count, CJXDMCConfig* configuration);
  // The first built-in whose name in the UI language equals the name exactly.
  bool FindBuiltinIdByLocalizedName(const char16_t* name, int32_t* stringId);
  bool ContainsWatermark(const std::u16string& name) const;
  int32_t CountShadowedWatermarks() const;
  // The pool entries the last merge read, and the names the user deleted
  // since the last save.
  std::vector<WatermarkListEntry>& poolList() { return poolList_; }
  std::vector<std::u16string> deletedNames;
  void EnsureNoneEntry();
  void InitUntitledNames();
  // The built-ins, the queue's pool and the administrator's watermarks
  // merged into the list and the pool saved; false (nothing done) with the
  // skip flag or without a settings block.
  bool BuildWatermarkList(IJXCoreUIHelper* core, int32_t skip, CJXDMCConfig* configuration);
  // The editor dialog; 1 when the user pressed OK.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  std::u16string Text(int id, const char16_t* fallback);
  // Appends the printer pool's first values to `into`; true once enumerated.
  bool ReadPrinterPool(HANDLE printer, int32_t restricted, std::vector<WatermarkListEntry>& into,
                       std::vector<std::u16string>* names);
  void AppendBuiltins(IJXCoreUIHelper* core);
  std::vector<WatermarkListEntry> list_;
  std::vector<WatermarkListEntry> poolList_;
};

// Deletes the queue's watermarks of the older printer-data form.
void RemoveLegacyWatermarkData(IJXCoreUIHelper* core);

// ---- the pool ----
// Value WatermarkPool:{index} of the pool, to the restricted user's own copy
// when the flag is set, else to printer data.
bool WriteWatermarkPoolValue(const WatermarkListEntry* entry, int32_t restricted, HANDLE printer, int index);
// Deletes the pool's key (the user's copy with the flag).
void ClearWatermarkPool(int32_t restricted, HANDLE printer);
// The two steps of a save. The first writes the entries as values 0 to n-1
// and answers how many were written (-1 when one failed); the second deletes
// every value of the pool but those first `kept`. Between the two the pool
// holds the new watermarks and the old ones after them.
int WriteWatermarkPoolValues(const std::vector<const WatermarkListEntry*>& entries, int32_t restricted,
                             HANDLE printer);
void DeleteStaleWatermarkPoolValues(int32_t restricted, HANDLE printer, int kept);
// The string id of the built-in whose English name, leading blanks left out,
// equals the name ignoring case; 0 when none does.
bool FindBuiltinWatermarkId(const char16_t* name, int32_t* stringId);
bool ListContainsWatermark(const std::vector<WatermarkListEntry>& list, const std::u16string& name);
// The default sizes of the built-ins by the user's language: columns A
// (" [Username]", "Confidential"), B ("Draft") and C ("SAMPLE").
struct BuiltinWatermarkSizes {
  int32_t a, b, c;
  bool listed;
};
BuiltinWatermarkSizes BuiltinWatermarkSizesFor(LANGID language);

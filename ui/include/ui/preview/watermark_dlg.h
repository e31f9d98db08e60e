// The watermark editor as the Effects page embeds it: the watermark list
// (read from the queue's watermark pool, else the built-in watermarks), the
// "none" text, the angle given to diagonal watermarks, and the editor dialog.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/base/jx_utility.h"
#include "ui/preview/page_preview.h"
#include "ui/preview/watermark_pool.h"
#include "win32/commctrl.h"

class IJXCoreUIHelper;
class CJXDMCConfig;
struct PageContext;

inline constexpr int IDD_DLG_WATER_MARK = 108;
inline constexpr int IDD_DLG_WATER_MARK_RTL = 152;
inline constexpr int IDD_DLG_DYNAMIC_WM = 102;
inline constexpr int IDD_DLG_DYNAMIC_WM_RTL = 2019;

// The editor's controls.
namespace wm_ids {
inline constexpr int kCurrentList = 201, kNames = 203, kNew = 205, kDelete = 207, kCustomize = 2038,
                     kMakeGroup = 2039, kMessageFrame = 211, kMessage = 214, kAngleFrame = 216, kDiagonal = 219,
                     kHorizontal = 221, kCustomAngle = 236, kAngle = 238, kAngleSpin = 240, kPortrait = 442,
                     kLandscape = 441, kFontFrame = 224, kFont = 226, kColor = 243, kShade = 228, kSize = 230,
                     kSizeSpin = 232, kStyle = 234, kFontLabel = 268, kColorLabel = 280, kShadeLabel = 271,
                     kSizeLabel = 274, kStyleLabel = 278, kMmDdYyyy = 2028, kDdMmYyyy = 2029, kYyyyMmDd = 2030,
                     kDateFrame = 2031, kTwelveHours = 2026, kTwentyFourHours = 2027, kTimeFrame = 2025;
// Image watermarks.
inline constexpr int kImageFrame = 2110, kPathFrame = 2100, kPathLabel = 2096, kPath = 2077, kBrowse = 206,
                     kPositionFrame = 2078, kTopLeft = 2080, kBottomRight = 2088, kOffsetFrame = 2079,
                     kXLabel = 2098, kX = 2090, kXSpin = 2092, kYLabel = 2099, kY = 2089, kYSpin = 2091,
                     kImageAttributes = 2071, kScaleLabel = 2093, kScale = 2072, kScaleSpin = 2076,
                     kLightnessLabel = 2094, kLightness = 2073, kLightnessSpin = 2075, kLayerLabel = 2095,
                     kLayering = 2074;
// The group dialog.
inline constexpr int kGroupNameFrame = 2041, kGroupName = 1001, kGroupMacrosFrame = 1014, kGroupMacros = 2035,
                     kGroupAdd = 1010, kGroupFormatFrame = 2040, kGroupFormat = 2036, kGroupPosition = 2042,
                     kGroupDateFrame = 1011, kGroupDf1 = 1005, kGroupDf2 = 1006, kGroupDf3 = 1007,
                     kGroupTimeFrame = 1012, kGroup12h = 1008, kGroup24h = 1009, kGroupPositionFrame = 1013;
}  // namespace wm_ids

// The watermark the editor shows: the preview form of the selected entry.
struct WorkingWatermark {
  std::u16string previewText, name, fontName;
  int32_t shadeLevel = 1, fontIndex = 0, color = 0, fontStyle = 0, fontSize = 80, angle = 52, textLength = 0,
          angleMode = 0, dateFormat = 0, timeFormat = 0;
  std::u16string formatText;
  int32_t position = 0, isImage = 0;
  std::u16string imagePath;
  int32_t imageX = 50, imageY = 50, scale = 100, lightness = 10, layering = 0, positioning = 4;
};

class CWaterMarkDlg;
class JXBlock;

// The entry's stored fields into the settings block: name, text, font,
// angle, size, angle kind, shade, style, colour, string id, date and time
// formats, the group flag with its format text (empty when the flag is 0),
// the image flag, path and six image values.
void CopyWatermarkEntryToBlock(const WatermarkListEntry& entry, JXBlock& block);

// The control a help message is about: the control it names, or, when it
// names the dialog itself, the visible child under the screen point.
HWND WatermarkHelpControl(HWND dialog, HWND control, LPARAM screenPoint);
// Shows the page of the control's topic in the map's first `count` rows in
// the settings' help file; nothing for a control that is not visible, not
// in the map, or whose topic is -1 (no help).
bool ShowWatermarkHelp(HWND control, const HelpTopicRow* map, int count, PageContext* context);

// The group (dynamic) watermark dialog: a name, a format of text and
// bracketed macros, the date and time formats and a place on the page.
class CDynamicWMDlg : public CJXUtility {
 public:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void UpdateAddButton();
  void AddSelectedToken();
  void OnNameChanged();
  void UpdateOkButton();
  void StoreToWatermark();
  // The date and time radios shown or hidden; locked ones disabled.
  void ShowDateTimeControls(bool show);
  // The help page of a visible control of the dialog.
  void ShowHelp(HWND control);

 private:
  void Init(HWND dialog, CWaterMarkDlg* editor);
  std::u16string Selected() const;
  std::u16string Read(int id) const;
  HWND dialog_ = nullptr;
  CWaterMarkDlg* editor_ = nullptr;
};

class CWaterMarkDlg : public CJXUtility {
 public:
  CWaterMarkDlg() = default;
  ~CWaterMarkDlg() override = default;

  // The record of the editor's last preview paint.
  const PreviewSettings& previewRecord() const { return preview_; }

  // ---- the editor dialog ----
  // The item of the list box equal to the name (the none item also under
  // its names in the other languages), -1 when none is.
  int FindListIndex(const std::u16string& name);
  // The name with " #n" for the first n from 2 to 30 no entry has; kept
  // when all are taken.
  void MakeUniqueName(std::u16string& name);
  void RefreshList();
  void MarkUsedDefaultNames();
  // The first free default name, marked used; false (name kept) when all are.
  bool TakeDefaultName(std::u16string& name);
  void FreeDefaultName(const std::u16string& name);
  void ShowSelectedWatermark(PageContext* context);
  void CommitWorkingWatermark();
  void StoreToSettings(PageContext* context);
  void DetectChanges(PageContext* context);
  void EnableEditing(PageContext* context, bool on);
  void UpdateNewDeleteButtons(PageContext* context);
  // The editor's undo: the list as it was when the dialog opened comes back
  // on Cancel, the entries deleted since included.
  void BackupCurrentWatermark();
  void RevertWatermarkEdits();
  void CommitWatermarkEdits();
  void ApplyDMCWatermarkLocks(const std::u16string& name, PageContext* context);
  void UpdateControlsForEntry();
  void ShowAngleControls();
  void UpdateDynamicCheckBox();
  void CheckDateFormatRadio(int format);
  void CheckTimeFormatRadio(int format);
  void CheckPositioningRadio(int positioning);
  void SetDateFormat(int format, bool redraw);
  void SetTimeFormat(int format, bool redraw);
  void ShowDateTimeText(bool redraw);
  void SetPositioning(int positioning, bool redraw);
  void SetImageOffsetsForPositioning(int positioning);
  void LoadPositioningBitmaps(HMODULE module);
  void BrowseForImage();
  void FillLayeringList(PageContext* context);
  // The date and time text of the editor's preview for `now`.
  std::u16string DateTimeText(const SYSTEMTIME& now, int dateFormat, int timeFormat);
  // A reserved name: string 3043 in the UI language, or the none name in any.
  bool IsReservedWatermarkName(const std::u16string& name);
  // The entry the controls show (null when none is).
  WatermarkListEntry* selectedEntry();
  const WorkingWatermark* working() const { return working_.get(); }
  // Administrator lock bits of the date (0x01) and time (0x10) formats.
  uint8_t groupLocks = 0;
  friend class CDynamicWMDlg;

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
  // The built-in list of a queue without a pool: the built-ins and the
  // none entry.
  void BuildBuiltInWatermarks(IJXCoreUIHelper* core);
  // The built-in watermark of that name (English or in the UI language) as
  // the list offers it to a queue of that PDL type; false for any other name.
  bool FindBuiltin(const std::u16string& name, DWORD pdl, WatermarkListEntry* out);
  // The entry into the settings as the chosen watermark: its name, the text
  // it prints (the user's or the computer's name, the date and time now, or
  // the placeholder the job fills with the page number or document name),
  // its font, angle, size, shading, colour and picture values.
  void WriteChosenWatermark(JXBlock& settings, WatermarkListEntry* e);
  // The completion of a list read from the pool: the first ten entries that
  // are the built-ins take their built-in values in the UI language, and the
  // none entry the pool's first value when that is the none entry.
  void ResetBuiltInWatermarks();
  // Without a printer name or devmode nothing is read (last error 13).
  void LoadNoneEntryFromPool(HANDLE printer, const char16_t* printerName, const DEVMODEW* devmode);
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
  // A built-in's name in the UI language (its English name when the string
  // cannot be loaded); empty for an id that is no built-in's.
  std::u16string BuiltinName(int32_t stringId);
  // Whether the name is a built-in's name in the UI language.
  bool IsBuiltinName(const std::u16string& name);
  // The first built-in whose name in the UI language equals the name exactly.
  bool FindBuiltinIdByLocalizedName(const char16_t* name, int32_t* stringId);
  bool ContainsWatermark(const std::u16string& name) const;
  int32_t CountShadowedWatermarks() const;
  // The pool entries the last merge read, and the names the user deleted
  // since the last save.
  std::vector<WatermarkListEntry>& poolList() { return poolList_; }
  std::vector<std::u16string> deletedNames;
  // Appends the none entry, stored, when no entry has the none name.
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

  // ---- the editor's state while the dialog is open ----
  BOOL OnInitDialog(HWND dialog, PageContext* context);
  void InitControls(PageContext* context);
  void LocalizeControls();
  void FillFontBox(PageContext* context);
  void FillAttributeBoxes(PageContext* context);
  void OnCommand(PageContext* context, int id, int code);
  void OnSelectionChange(PageContext* context);
  void OnMessageChange(PageContext* context);
  void OnMessageKillFocus();
  void OnNumberChange(int id);
  void OnNumberKillFocus(int id);
  void ClampNumbers();
  void OnNew(PageContext* context);
  void OnDelete(PageContext* context);
  void OnGroupCheck(PageContext* context);
  void OnCustomize(PageContext* context);
  void OnOrientation(PageContext* context);
  void OnOk(PageContext* context);
  void OnCancel(PageContext* context, bool closeBox);
  void Paint(PageContext* context);
  void Invalidate();
  void SelectNoneEntry(PageContext* context);
  void Release();
  int ListSelection();
  std::u16string ListText(int index);
  std::u16string ItemText(int id);
  void SetItemNumber(int id, int value);
  bool IsMacro(const std::u16string& name);
  bool IsNone(const std::u16string& name) const { return name == noneText; }
  int IndexOf(const std::u16string& name) const;
  HWND item(int id) const;

  HWND dialog_ = nullptr;
  std::unique_ptr<WorkingWatermark> working_;
  int selected_ = -1;  // index into list_
  int32_t newPending_ = 0, selfUpdate_ = 0, listFull_ = 0, noneSelected_ = 0;
  int16_t openingOrientation_ = 1, orientation_ = 1;
  int32_t positionX_ = 50, positionY_ = 50;
  std::u16string selectionName_, previousSelectionName_, lastBrowsed_;
  struct DefaultName {
    int32_t inUse = 0;
    std::u16string name;
  };
  DefaultName defaultNames_[30];
  // What Cancel brings back.
  std::vector<WatermarkListEntry> openingList_;
  std::vector<std::u16string> openingDeleted_;
  HIMAGELIST colorImages_ = nullptr;
  HBITMAP positionBitmaps_[9] = {};
  std::unique_ptr<CDynamicWMDlg> groupDialog_;
  PreviewSettings preview_{};
  std::unique_ptr<CJXPagePreview> painter_;
};

// Whether a watermark the user deletes is recorded for the user's own copy
// of the pool: when the user cannot change the queue's printer data (nor
// open it with full access), and on a connection to another computer's
// queue (outside a cluster).
bool DeletionGoesToUsersCopy(HANDLE printer, const char16_t* printerName);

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

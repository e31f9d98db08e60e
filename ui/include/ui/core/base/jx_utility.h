// The base of every tab and dialog of the UI plug-in: strings in the user's
// UI language and in all UI languages, right-to-left aware message boxes and
// help topics, small control helpers and bitmap drawing, on top of the
// common library's CJXCommon.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/jx_common.h"
#include "foundation/jx_dialog_utility.h"
#include "foundation/watermark_tokens.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/base/watermark_texts.h"
#include "win32/base.h"
#include "win32/registry.h"
#include "win32/unidrv_oemui.h"
#include "win32/user.h"

// The 26 UI languages of the driver, in their fixed order.
inline constexpr int kUILanguageCount = 26;
struct PreviewSettings;

struct UILanguageRow {
  WORD primary;
  WORD sub;
};
extern const UILanguageRow kUILanguages[kUILanguageCount];
constexpr LANGID UILanguageId(const UILanguageRow& row) { return LANGID((row.sub << 10) | row.primary); }

class CJXUtility : public CJXDialogUtility {
 public:
  static constexpr int kTextChars = 255;

  CJXUtility();
  ~CJXUtility() override;
  CJXUtility(const CJXUtility&) = delete;
  CJXUtility& operator=(const CJXUtility&) = delete;

  OEMUIPSPARAM* pageParam() const { return pageParam_; }
  void SetPageParam(OEMUIPSPARAM* param) { pageParam_ = param; }

  // ---- resource strings ----
  // Loads the driver's string module (the INI's Component_R_B in the driver
  // directory) when the object has none; true once the path was formed.
  bool LoadResourceModule(const char16_t* printerName);
  // The window's text: string `id` (at most 254 characters), else the
  // fallback cut to 254 characters, else empty.
  using CJXDialogUtility::SetResourceText;
  void SetInfoText(HWND window);
  // String `id` of `module` in the UI language equals `text` exactly.
  bool IsResourceString(const char16_t* text, int id, HMODULE module);
  // String `id` in each of the 26 UI languages (each buffer 255 characters,
  // new[]; the caller frees the 26 buffers with delete[] and the array with
  // delete[]). False when a language had no block even through the fallback
  // (its entry stays empty) or when memory ran out (then *out is null). The
  // cached UI language is the same afterwards.
  static bool LoadStringAllLanguages(HMODULE module, int id, char16_t*** out);
  static void FreeStringAllLanguages(char16_t** strings);

  // ---- messages, help and windows ----
  using CJXDialogUtility::CenterOnForegroundWindow;
  using CJXDialogUtility::GetControlHelpTopic;
  using CJXDialogUtility::ShowMessage;
  // The combo box's dropped width becomes its widest item text (0 when it
  // has none); nothing changes without a device context.
  static void FitComboDropWidth(HWND combo);
  static void PlaceControl(HWND window, const RECT& rectangle, int width, int height, float y);
  // Inserts an item at level 1 (root), 2 or deeper below the last item of
  // the level above; returns the new item.
  static HTREEITEM InsertTreeItem(HWND tree, const char16_t* text, int level);
  // Forgets the anchors of InsertTreeItem (a new tree starts afresh).
  static void ResetTreeInsertion();

  // ---- small tests and formats ----
  static bool DirectoryExists(const char16_t* path);
  static bool IsAllDigits(const char16_t* text);
  // The same over every character of the text, a NUL among them included:
  // a text from an edit or a paste may hold one.
  static bool IsAllDigits(const std::u16string& text);
  static bool IsDottedNumber(const char16_t* text);
  // The value with two decimals in the UI language's form, trailing zeros and
  // a trailing separator removed; a new[] string in *out.
  static bool FormatLocaleDecimal(float value, char16_t** out);

  // ---- bitmaps ----
  // Bitmaps 105 (image) and 106 (mask) of `module` composed over the
  // control's area of the dialog, drawn into `dc`.
  static void DrawBannerBitmap(HWND dialog, HDC dc, int controlId, HMODULE module);
  static void BlitBitmapToControl(HWND dialog, HDC dc, bool mirror, int bitmapId, int controlId, HMODULE module);
  // Bitmap `bitmapId` of `module` drawn transparently at the top-left corner
  // of the control's own device context.
  static void DrawControlBitmap(HWND dialog, HMODULE module, int bitmapId, int controlId);
  // A monochrome bitmap of the bitmap's size, white where the bitmap has the
  // colour of its top-left pixel and black elsewhere; null on failure.
  static HBITMAP CreateMaskBitmap(HDC dc, HBITMAP bitmap);
  // The bitmap drawn at (x, y) with its top-left pixel's colour left
  // transparent.
  static void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y);

  // ---- paper, duplex and output accessories ----

  // Width and height in tenths of a millimetre of a paper id: the helper's
  // selected form when it is the DEVMODE's paper, else the queue's table,
  // else a custom size the helper has selected.
  bool GetPaperSizeDimensions(int16_t paperId, int32_t* width, int32_t* height, const PrinterQueueInfo* queue,
                              IJXCoreUIHelper* helper);
  // The printed-on (889) and document-size (890) lines show the hand cursor.
  static void SubclassPrintedOnText(HWND dialog);
  static void SubclassDocumentSizeText(HWND dialog);
  static LRESULT CALLBACK InfoTextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Whole degrees of the page diagonal; 52 when no size is found.
  int GetPageDiagonalAngle(const PrinterQueueInfo* queue, const PaperLayoutFacts& facts);
  // The printed-on and document-size lines; the window is left as it is when
  // no size is found.
  void UpdatePrintedOnText(const PaperLayoutFacts& facts, const PrinterQueueInfo* queue, HWND window,
                           int withMargin);
  void UpdateDocumentSizeText(const PaperLayoutFacts& facts, const PrinterQueueInfo* queue, HWND window);
  void GetDuplexFlipText(bool flipUp, char16_t out[kTextChars]);

  // The three tables in the queue's printer data; CombinedMediaFilteredState
  // is 0 while one is rewritten and 1 afterwards.
  static bool StoreTrayTable(const char16_t* printerName);
  static bool StoreMediaTypeTable(const char16_t* printerName);
  static bool StoreMediaSizeTable(const char16_t* printerName);

  bool IsOutputTabNeeded(IJXCoreUIHelper* helper, int productClass);
  static bool HasFamilyAccessoryOutputBins(IJXCoreUIHelper* helper, int productClass);
  static bool HasPrintContractOutputUnits(IJXCoreUIHelper* helper);
  bool HasStandardOutputAccessories(IJXCoreUIHelper* helper, int productClass);
  static bool HasAccountingTabKeyword(IJXCoreUIHelper* helper);

  // ---- watermark texts ----
  // The template's macros expanded into `out` (at most 254 characters);
  // the settings' date and time kinds replace the arguments when given.
  char16_t* ExpandWatermarkText(char16_t out[256], const char16_t* templateText, const WatermarkSettings* settings,
                                int dateKind, int timeKind);
  bool IsUserNameWatermark(const char16_t* text) const;
  // The user's name, asked once per object.
  void GetCurrentUserName(std::u16string& out);
  void FormatCurrentDateTime(int dateKind, int timeKind, char16_t* out, int size) const;
  // Fills the watermark part of a preview record.
  void PrepareWatermarkForPreview(PreviewSettings* form, const PrinterQueueInfo* queue, WatermarkSettings* settings,
                                  const PaperLayoutFacts& facts);
  // The default face of new watermarks by the user's language.
  void GetWatermarkFontName(char16_t out[kTextChars]);
  // A stored " [none]" name of any UI language becomes this language's.
  bool GetNoneTexts(JXBlock block);
  bool IsReservedWatermarkName(const char16_t* name, HMODULE module);

  // ---- per-user and restricted-user storage ----
  // Creates the queue's identifier when it has none; true when one was written.
  static bool EnsureRestrictedUserGuid(const char16_t* printerName);
  // Printer data, or for a restricted user the user's own store of the queue.
  static bool WritePrinterSetting(HANDLE printer, bool restricted, const char16_t* subKey, const char16_t* valueName,
                                  const BYTE* data, DWORD size, DWORD type);
  static bool DeleteRestrictedUserValue(HANDLE printer, const char16_t* subKey, const char16_t* valueName);
  // The data is new[] (delete[]).
  static bool ReadBidiCacheValue(HANDLE printer, const char16_t* valueName, BYTE** data, DWORD* size, DWORD* type);
  static bool ReadRestrictedUserBidiValue(HANDLE printer, const char16_t* valueName, BYTE** data, DWORD* size);
  static void DeleteRegistryTree(HKEY root, const char16_t* keyPath);
  // Removes the per-user stores of every user listed for the queue.
  static void CleanupUserSettings(const char16_t* identifier);
  static bool WriteInstallDate(const char16_t* printerName);
  static bool WriteConfigFileValue(const char16_t* subKey, const BYTE* data, DWORD size);
  // "JX" and two base-32 hashes over the computer name and new GUIDs.
  static int MakeUniqueFileName(char16_t out[277]);

 protected:
  WatermarkTokens Tokens() const;
  static std::u16string Cut254(const char16_t* text) {
    std::u16string s(text ? text : u"");
    if (s.size() > 254) s.resize(254);
    return s;
  }
  bool PaperSize(int16_t paperId, const PrinterQueueInfo* queue, int32_t* width, int32_t* height);
  std::u16string Text(uint32_t id, const char16_t* builtIn);
  std::u16string Side(int32_t tenthsOfMm, int32_t scale, bool metric);

  int32_t state_[4] = {};
  int32_t extra_[2] = {};
  char16_t text_[kTextChars] = {};
  int32_t word_ = 0;
  OEMUIPSPARAM* pageParam_ = nullptr;
  std::u16string userName_;
};

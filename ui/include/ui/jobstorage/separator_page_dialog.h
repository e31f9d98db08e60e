// The separator page dialog of the Finishing page: no separator page, the
// driver's separator page from a chosen source and media type, or the
// device's alternate one, and which job details the page shows. It edits the
// feature engine's working settings and refuses what the page order, manual
// two-sided printing, face-up output or job storage rule out.
#pragma once
#include <cstdint>
#include <string>

#include "ui/core/base/jx_utility.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/user.h"

struct PageContext;
class CSeparatorPage;

// The source names of the sheet in a fixed order (whatever paper size and
// media type are chosen), so that a name maps to its place in the queue's
// bin table. Unlike the Paper/Quality page's list, a disabled source keeps
// its place: the separator sheet may come from any source the GPD shows.
class CJXSourceDevmodeSep : public CJXSourceDevmode {
 public:
  void Build(PageContext* context) { BuildSkipping(context, OPTPF_HIDE); }
  bool AddEntry(const char16_t* name) { return Append(name); }
  // The position of the first entry of that name, or -1.
  int PositionOf(const std::u16string& name) const;
  // The name at a position; empty past the end.
  std::u16string NameAt(int position) const;
};

// The dialog's parameter: the dialog object and the Finishing page's
// context, whose engine holds the working settings and whose queue record
// holds the bin and media-type tables.
struct SeparatorPageRequest {
  CSeparatorPage* dialog = nullptr;
  PageContext* context = nullptr;
};

class CSeparatorPage : public CJXUtility {
 public:
  static constexpr int kTemplate = 1082, kTemplateRtl = 295;
  static constexpr int kSelection = 561, kDetailsGroup = 829, kSourceLabel = 825, kTypeLabel = 826, kSource = 502,
                       kMediaType = 827, kUserName = 677, kFileName = 820, kApplicationName = 821, kDateTime = 822;
  // The entries of the selection list (their item data).
  enum Choice : int { kOff = 0, kSeparatorPage = 1, kAlternate = 2 };
  // The detail and alternate bits of the separator flags.
  static constexpr uint32_t kUserNameBit = 1, kFileNameBit = 2, kApplicationBit = 4, kDateTimeBit = 8,
                            kAlternateBit = 0x10;

  CSeparatorPage() = default;

  // lParam of WM_INITDIALOG is the request. Ends with 1 (OK) or 2 (Cancel,
  // closing).
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The dialog's choice into the working settings.
  void SaveControls(PageContext* context);

  int32_t separatorOn() const { return separatorOn_; }
  int32_t alternate() const { return alternate_; }
  uint32_t detailBits() const { return detailBits_; }

 private:
  void Open(HWND window, PageContext* context);
  void FillSelection(PageContext* context);
  void FillSourceList(PageContext* context);
  void FillMediaTypeList(PageContext* context);
  void SelectStoredSource(PageContext* context, uint32_t sourceId);
  void SelectStoredMediaType(PageContext* context, uint32_t mediaId);
  void OnSelectionChanged(PageContext* context);
  void OnMediaTypeChanged(PageContext* context);
  void ChooseOff(PageContext* context);
  // The refusal's message, captioned "Separator Selection", no icon.
  void Refuse(int textId, const char16_t* text);
  int EntryOf(Choice choice) const;
  void ShowSourceAndType(bool shown);
  void EnableDetails(bool on);
  bool ShowHelp(const HELPINFO* info, PageContext* context);

  CJXSourceDevmodeSep sources_;
  HWND window_ = nullptr;
  int32_t separatorOn_ = 0;
  int32_t alternate_ = 0;
  uint32_t detailBits_ = 0;
};

// Runs the dialog over the Finishing page's context from `templates`; 1
// after OK, 2 after Cancel, 0 when it could not run.
INT_PTR RunSeparatorPageDialog(HMODULE templates, HMODULE strings, HWND owner, PageContext* context, int templateId);

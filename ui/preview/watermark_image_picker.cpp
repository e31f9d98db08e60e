// Picking the picture of an image watermark.
#include "watermark_editor_internal.h"

using namespace wmedit;

namespace {
// Primary languages read right to left.
constexpr LANGID kLangArabic = 0x01, kLangHebrew = 0x0D;
}  // namespace

// ---- image watermarks ----

void CWaterMarkDlg::BrowseForImage() {
  noneSelected_ = 0;
  char16_t file[260] = {};
  static const char16_t kFilter[] =
      u"JPG Images\0*.jpg\0JPEG Images\0*.jpeg\0PNG Images\0*.PNG\0BITMAP Images\0*.bmp\0\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE | OFN_DONTADDTORECENT;
  const LANGID language = PRIMARYLANGID(GetUserDefaultUILanguage());
  const UINT style = MB_ICONEXCLAMATION | MB_TASKMODAL |
                     (language == kLangArabic || language == kLangHebrew ? MB_RTLREADING | MB_RIGHT : 0);
  const u16string caption = Text(876, u"Warning");
  bool chosen = GetOpenFileNameW(&ofn) != FALSE;
  DWORD error = chosen ? 0 : CommDlgExtendedError();
  char16_t full[260] = {};
  char16_t* part = nullptr;
  if (chosen) {
    // The picture is kept by its absolute path, and only a plain file is
    // taken: the path travels with the job to the print processor.
    const DWORD n = GetFullPathNameW(file, 260, full, &part);
    const DWORD attributes = n && n < 260 ? GetFileAttributesW(full) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
      chosen = false;
      error = 0;
    }
  }
  if (chosen) {
    const u16string path = full;
    if (path == lastBrowsed_ || (working_ && path == working_->imagePath)) {
      ShowMessage(nullptr, Text(7800, u"You have selected the same image watermark.\nPlease select a new one").c_str(),
                  caption.c_str(), style);
    } else {
      const u16string name = part ? u16string(part) : path;
      selfUpdate_ = 1;
      SetText(item(kMessage), name);
      selfUpdate_ = 0;
      EnableWindow(item(IDOK), TRUE);
      SetText(item(kPath), path);
      if (working_) working_->imagePath = path.substr(0, 255);
      BackupCurrentWatermark();
    }
    lastBrowsed_ = path;
  } else {
    WatermarkListEntry* e = selectedEntry();
    if (e && !e->imagePath.empty()) {
      EnableWindow(item(IDOK), TRUE);
    } else {
      EnableWindow(item(IDOK), FALSE);
      u16string text;
      switch (error) {
        case CDERR_INITIALIZATION: text = u"Failure during initialization. Possibly out of memory.\n"; break;
        case 5: text = u"Failed to load a string.\n"; break;
        case 6: text = u"Failed to find a resource.\n"; break;
        case 7: text = u"Failed to load a resource.\n"; break;
        case FNERR_INVALIDFILENAME: text = u"Invalid file name.\n"; break;
        case FNERR_BUFFERTOOSMALL: text = u"File name buffer too small.\n"; break;
        case CDERR_DIALOGFAILURE: text = u"Dialog box could not be created.\n"; break;
        default: text = Text(7801, u"Please browse to a valid file.\n");
      }
      ShowMessage(nullptr, text.c_str(), caption.c_str(), style);
    }
  }
  CommitWorkingWatermark();
  Invalidate();
}

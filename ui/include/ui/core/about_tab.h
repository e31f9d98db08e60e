// The About dialog of the document tabs and the About page of the device
// sheet: the driver's name and versions, the legal notice, the driver's
// files with their versions or dates, and how the queue was configured.
#pragma once
#include <string>

#include "ui/core/base/jx_utility.h"
#include "win32/spooler.h"

struct PageContext;

// Dialog templates of the UI module and their right-to-left twins.
inline constexpr int IDD_DLG_ABOUT = 1083;
inline constexpr int IDD_DLG_ABOUT_RTL = 1084;
inline constexpr int IDD_DLG_ABOUTPAGE = 104;
inline constexpr int IDD_DLG_ABOUTPAGE_RTL = 149;
// Controls of both.
inline constexpr int IDS_PRINTER_NAME = 168;
inline constexpr int IDS_VERSION = 175;
inline constexpr int IDC_LEGAL_LINE1 = 174;
inline constexpr int IDC_LEGAL_LINE2 = 176;
inline constexpr int IDC_BITMAP_HOLDER = 172;
inline constexpr int IDC_STA_FILELIST = 182;
inline constexpr int IDC_LB_FILELIST = 166;
inline constexpr int IDC_STA_NOTIFICATION = 184;
inline constexpr int IDC_LB_NOTIFICATION = 170;
inline constexpr int IDC_STA_ZORVERSION = -1;

// The four 16-bit parts of a 64-bit version joined by ".".
std::u16string FormatFileVersion(DWORD high, DWORD low);
// The file's version ("a.b.c.d", *isVersion true) or, without version
// information, its last-write date in UTC as month.day.year without leading
// zeros (*isVersion false). False when neither can be read.
bool GetFileVersionOrDate(const char16_t* path, std::u16string& out, bool* isVersion);
// A date stored as "MM/DD/YYYY:hh:mm:ss" (UTC) in the user's short date
// form, in local time; the stored text itself when it cannot be formatted.
std::u16string FormatStoredDate(const char16_t* stored);

class CJXAboutDlg : public CJXUtility {
 public:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Runs the dialog modally from `module`'s template (the right-to-left twin
  // for an Arabic or Hebrew UI).
  INT_PTR Run(HMODULE module, HWND owner);
  void SetLegalText();
  void SetVersionText(HWND dialog, const DRIVER_INFO_6W& info);

  HWND dialog() const { return dialog_; }

 private:
  HWND dialog_ = nullptr;
  HWND legal1_ = nullptr;
  HWND legal2_ = nullptr;
};

class CJXAboutTab : public CJXUtility {
 public:
  static constexpr int kTopicRows = 7;
  struct TopicFile {
    int32_t controlId;
    char16_t file[256];
  };

  CJXAboutTab() = default;

  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

  void StoreControlHandles(HWND page);
  void SetStaticTexts();
  void SetDriverNameText(HWND page, const DRIVER_INFO_6W& info);
  // The driver's files in the order of the driver information, then the
  // queue's print processor when its file is in the print-processor folder.
  void FillDriverFileList(HWND page, const DRIVER_INFO_3W& info, PageContext* context);
  void AddDriverFileLine(const char16_t* path, const char16_t* name);
  // Rebuilds the configuration status from the queue's printer data.
  void RefreshConfigurationStatus(PageContext* context);
  void AddStatusLine(int id, const char16_t* date);

  const char16_t* helpFileName() const { return helpFile_; }
  const TopicFile* topicFiles() const { return topics_; }
  HWND statusList() const { return statusList_; }
  HWND fileList() const { return fileList_; }

 private:
  void FillTopicFiles();
  void ShowTopic(HWND control, PageContext* context);

  char16_t helpFile_[256] = {};
  HWND page_ = nullptr;
  HWND legal1_ = nullptr;
  HWND legal2_ = nullptr;
  HWND statusList_ = nullptr;
  HWND fileList_ = nullptr;
  HWND fileListLabel_ = nullptr;
  HWND statusLabel_ = nullptr;
  HWND versionLine_ = nullptr;
  TopicFile topics_[kTopicRows] = {};
};

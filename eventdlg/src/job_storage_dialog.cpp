// The job-storage identification: under which user and job name the job is
// kept on the printer and where to find it there. It never blocks its
// caller: each request gets a thread of its own. Its check box turns the
// dialog off through the user's volatile ShowJobStorageDlg value.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "dialog_bytes.h"
#include "eventdlg/event_dialogs.h"
#include "foundation/html_help.h"
#include "foundation/jx_dialog_utility.h"
#include "foundation/process_markers.h"
#include "win32/windows.h"

namespace eventdlg {

using detail::TextAt;
using detail::U32;
namespace J = JobStorage;

namespace {

std::mutex g_threadsMutex;
std::vector<HANDLE> g_storageThreads;

class CJXJobStorage : public CJXDialogUtility {
 public:
  explicit CJXJobStorage(bool rightToLeft) : rightToLeft_(rightToLeft) { std::memset(request_, 0, sizeof request_); }
  ~CJXJobStorage() override {
    SetResourceModule(nullptr);
    if (strings_) FreeLibrary(strings_);
    if (bold_) DeleteObject(bold_);
  }
  BYTE* request() { return request_; }
  bool rightToLeft() const { return rightToLeft_; }
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void LocalizeControls(HWND dialog);
  void Commit(HWND dialog);

  BYTE request_[J::kSize];
  bool rightToLeft_;
  HMODULE strings_ = nullptr;
  HFONT bold_ = nullptr;
};

void CJXJobStorage::LocalizeControls(HWND dialog) {
  HWND user = GetDlgItem(dialog, 1025);
  LOGFONTW font{};
  HFONT current = user ? reinterpret_cast<HFONT>(SendMessageW(user, WM_GETFONT, 0, 0)) : nullptr;
  if (current && GetObjectW(current, sizeof font, &font)) {
    font.lfWeight = 700;
    bold_ = CreateFontIndirectW(&font);
    for (int id : {1025, 1026, 1024})
      if (bold_) SendMessageW(GetDlgItem(dialog, id), WM_SETFONT, reinterpret_cast<WPARAM>(bold_), TRUE);
  }
  SetResourceText(3064, dialog, u"Job Storage Identification");
  SetResourceText(3062, GetDlgItem(dialog, 1024), u"This print Job will be stored at:");
  SetResourceText(844, GetDlgItem(dialog, 1018), u"User Name:");
  SetResourceText(845, GetDlgItem(dialog, 1019), u"Job Name:");
  SetResourceText(3063, GetDlgItem(dialog, 1017), u"In the future, do not show this information.");
  SetResourceText(849, GetDlgItem(dialog, IDOK), u"&OK");
  SetResourceText(797, GetDlgItem(dialog, 1020), u"&Help");
  SetWindowTextW(GetDlgItem(dialog, 1014), TextAt(request_, J::Location1, 256).c_str());
  SetWindowTextW(GetDlgItem(dialog, 1015), TextAt(request_, J::Location2, 256).c_str());
  SetWindowTextW(GetDlgItem(dialog, 1016), TextAt(request_, J::Location3, 256).c_str());
  SetWindowTextW(GetDlgItem(dialog, 1026), JobStorageShownJobName(request_).c_str());
  SetWindowTextW(user, TextAt(request_, J::UserName, 17).c_str());
}

void CJXJobStorage::Commit(HWND dialog) {
  const BYTE show = SendMessageW(GetDlgItem(dialog, 1017), BM_GETCHECK, 0, 0) == BST_CHECKED ? 0 : 1;
  // The writer keeps out of the spooler's processes and appends only a sub
  // key that fits the key's length.
  const std::u16string subKey = TextAt(request_, J::SubKey, 38);
  WriteRestrictedUserValue(subKey.size() < 235 ? subKey.c_str() : nullptr, u"ShowJobStorageDlg", &show, 1);
}

INT_PTR CALLBACK CJXJobStorage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CJXJobStorage*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      self = reinterpret_cast<CJXJobStorage*>(lParam);
      if (!self) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      const std::u16string strings = TextAt(self->request_, J::StringModule, 256);
      if (!self->strings_ && !strings.empty())
        self->strings_ = LoadLibraryExW(strings.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
      self->SetResourceModule(self->strings_);
      self->LocalizeControls(dialog);
      CenterOnForegroundWindow(dialog);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      if (SystemMajorVersion() < 6)
        SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
      return FALSE;
    }
    case WM_COMMAND:
      if (!self) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        self->Commit(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == 1020) {
        char16_t file[128] = {};
        CopyHelpFilePath(file, TextAt(self->request_, J::HelpFile, 256).c_str());
        ShowHtmlHelpTopic(file, dialog, u"15220.html");
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // The close box keeps the setting as it is.
      EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

HMODULE g_storageModule = nullptr;

DWORD WINAPI JobStorageThread(LPVOID parameter) {
  std::unique_ptr<BYTE[]> block(static_cast<BYTE*>(parameter));
  HMODULE module = g_storageModule;
  {
    auto dialog = std::make_unique<CJXJobStorage>(IsRightToLeftLanguage(GetUserDefaultUILanguage()));
    std::memcpy(dialog->request(), block.get(), J::kSize);
    DialogBoxParamW(EventModule(), MAKEINTRESOURCEW(dialog->rightToLeft() ? 103 : 102), nullptr,
                    &CJXJobStorage::DialogProc, reinterpret_cast<LPARAM>(dialog.get()));
  }
  block.reset();
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

}  // namespace

std::u16string JobStorageShownJobName(const BYTE* request) {
  std::u16string name = TextAt(request, J::JobName, 17);
  if (U32(request, J::Numbering1) == 1 && U32(request, J::Numbering2) == 1) {
    name += u"(1-99)";
    if (name.size() > 24) name.resize(24);
  }
  return name;
}

int StartJobStorageDialog(const BYTE* request) {
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[J::kSize]);
  if (!block) return 0;
  std::memcpy(block.get(), request, J::kSize);
  // Each dialog thread holds the module until it ends.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&JobStorageThread), &self);
  std::lock_guard<std::mutex> lock(g_threadsMutex);
  g_storageModule = self;
  HANDLE thread = CreateThread(nullptr, 0, &JobStorageThread, block.get(), 0, nullptr);
  if (!thread) {
    if (self) FreeLibrary(self);
    return 0;
  }
  block.release();
  g_storageThreads.push_back(thread);
  return 1;
}

void CloseFinishedDialogThreads() {
  CloseManualDuplexThread();
  std::lock_guard<std::mutex> lock(g_threadsMutex);
  for (auto it = g_storageThreads.begin(); it != g_storageThreads.end();) {
    if (WaitForSingleObject(*it, 0) == WAIT_OBJECT_0) {
      CloseHandle(*it);
      it = g_storageThreads.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace eventdlg

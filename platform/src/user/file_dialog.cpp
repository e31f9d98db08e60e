// The shell's item dialog (IFileOpenDialog) and its shell items, played by
// the scripted user: each "file" action is one attempt that the advised
// events may refuse with S_FALSE.
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui.h"
#include "user_internal.h"
#include "win32/files.h"
#include "win32/shell_items.h"

namespace platform::user {
namespace {

template <class... I>
class ComObject : public I... {
 public:
  virtual ~ComObject() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

HRESULT CopyText(const std::u16string& s, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, s.c_str(), (s.size() + 1) * sizeof(char16_t));
  return S_OK;
}

bool IsShare(const std::u16string& p) { return p.rfind(u"\\\\", 0) == 0; }

class ShellItem : public ComObject<IShellItem> {
 public:
  explicit ShellItem(std::u16string path) : path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellItem) {
      *ppv = static_cast<IShellItem*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE BindToHandler(void*, REFGUID, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetParent(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    size_t slash = path_.find_last_of(u'\\');
    if (slash == std::u16string::npos || slash < 3) {
      *ppsi = nullptr;
      return E_FAIL;
    }
    *ppsi = new ShellItem(path_.substr(0, slash == 2 ? 3 : slash));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN kind, LPWSTR* out) override {
    if (kind == SIGDN_FILESYSPATH) {
      if (IsShare(path_)) return E_INVALIDARG;
      return CopyText(path_, out);
    }
    if (kind == SIGDN_NORMALDISPLAY || kind == SIGDN_PARENTRELATIVEPARSING || kind == SIGDN_PARENTRELATIVEEDITING) {
      size_t slash = path_.find_last_of(u'\\');
      std::u16string name = slash == std::u16string::npos ? path_ : path_.substr(slash + 1);
      if (kind == SIGDN_NORMALDISPLAY && IsShare(path_)) {
        // A shared printer shows as "name (server)".
        size_t end = path_.find(u'\\', 2);
        std::u16string server = path_.substr(2, end == std::u16string::npos ? std::u16string::npos : end - 2);
        if (end != std::u16string::npos) name += u" (" + server + u")";
      }
      return CopyText(name, out);
    }
    return CopyText(path_, out);
  }
  HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF mask, SFGAOF* out) override {
    if (!out) return E_POINTER;
    SFGAOF a = 0;
    if (!IsShare(path_)) {
      a |= SFGAO_FILESYSTEM;
      DWORD attr = GetFileAttributesW(path_.c_str());
      if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) a |= SFGAO_FOLDER;
    }
    *out = a & mask;
    return *out == mask ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Compare(IShellItem* other, DWORD, int* order) override {
    if (!other || !order) return E_POINTER;
    LPWSTR name = nullptr;
    if (FAILED(other->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &name))) return E_FAIL;
    *order = platform::CompareNoCase(path_, name);
    CoTaskMemFree(name);
    return *order == 0 ? S_OK : S_FALSE;
  }
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

class ShellItemArray : public ComObject<IShellItemArray> {
 public:
  explicit ShellItemArray(std::vector<std::u16string> paths) : paths_(std::move(paths)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellItemArray) {
      *ppv = static_cast<IShellItemArray*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE BindToHandler(void*, REFGUID, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyStore(int, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyDescriptionList(const void*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetAttributes(SIATTRIBFLAGS how, SFGAOF mask, SFGAOF* out) override {
    if (!out) return E_POINTER;
    SFGAOF all = mask, any = 0;
    for (auto& p : paths_) {
      ShellItem item(p);
      SFGAOF a = 0;
      item.GetAttributes(mask, &a);
      all &= a;
      any |= a;
    }
    *out = how == SIATTRIBFLAGS_OR ? any : all;
    return *out == mask ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetCount(DWORD* n) override {
    if (!n) return E_POINTER;
    *n = (DWORD)paths_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetItemAt(DWORD i, IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    if (i >= paths_.size()) {
      *ppsi = nullptr;
      return E_INVALIDARG;
    }
    *ppsi = new ShellItem(paths_[i]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumItems(void** ppenum) override {
    if (ppenum) *ppenum = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::vector<std::u16string> paths_;
};

class FileOpenDialog : public ComObject<IFileOpenDialog> {
 public:
  ~FileOpenDialog() override {
    for (auto& [cookie, events] : events_) events->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IModalWindow || riid == IID_IFileDialog || riid == IID_IFileOpenDialog) {
      *ppv = static_cast<IFileOpenDialog*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE Show(HWND owner) override {
    namespace ui = platform::ui;
    try {
      ui::JournalEntry entry;
      entry.caption = title_;
      entry.className = u"IFileOpenDialog";
      entry.flags = options_;
      entry.text = filters_;
      if (ui::IsSpoolerHost()) {
        entry.kind = ui::Kind::Picker;
        entry.by = "refused";
        ui::Record(entry);
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
      }
      ui::ModalSession session(ui::Kind::Picker, owner, entry);
      result_.clear();
      const ui::Rule* rule = session.rule();
      bool done = false;
      for (size_t i = 0; rule && i < rule->actions.size() && !done; ++i) {
        const auto& a = rule->actions[i];
        if (a.verb == "cancel") break;
        if (a.verb != "file") continue;
        selection_ = a.text;
        std::string refusal = Refusal(a.text);
        if (!refusal.empty()) {
          session.entry().notes.push_back("refused " + platform::ToUtf8(a.text) + ": " + refusal);
          continue;
        }
        Notify(&IFileDialogEvents::OnSelectionChange);
        if (Notify(&IFileDialogEvents::OnFileOk) == S_FALSE) {
          // The caller's events turned the choice down: the dialog stays open.
          session.entry().notes.push_back("kept open: the events refused " + platform::ToUtf8(a.text));
          continue;
        }
        result_ = a.text;
        done = true;
      }
      selection_.clear();
      session.entry().answerText = result_;
      session.Finish(done ? 1 : 0, session.scripted() ? "script" : "policy");
      return done ? S_OK : HRESULT_FROM_WIN32(ERROR_CANCELLED);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT STDMETHODCALLTYPE SetFileTypes(UINT n, const COMDLG_FILTERSPEC* specs) override {
    if (n && !specs) return E_INVALIDARG;
    filters_.clear();
    for (UINT i = 0; i < n; ++i) {
      if (!filters_.empty()) filters_ += u"|";
      filters_ += std::u16string(specs[i].pszName ? specs[i].pszName : u"") + u"|" +
                  (specs[i].pszSpec ? specs[i].pszSpec : u"");
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT i) override {
    typeIndex_ = i;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* i) override {
    if (!i) return E_POINTER;
    *i = typeIndex_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents* e, DWORD* cookie) override {
    if (!e || !cookie) return E_INVALIDARG;
    e->AddRef();
    events_[++nextCookie_] = e;
    *cookie = nextCookie_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    auto it = events_.find(cookie);
    if (it == events_.end()) return E_INVALIDARG;
    it->second->Release();
    events_.erase(it);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS fos) override {
    options_ = fos;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* fos) override {
    if (!fos) return E_POINTER;
    *fos = options_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* psi) override { return psi ? S_OK : E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* psi) override { return psi ? S_OK : E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** ppsi) override {
    if (ppsi) *ppsi = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    if (selection_.empty()) {
      *ppsi = nullptr;
      return E_FAIL;
    }
    *ppsi = new ShellItem(selection_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* name) override {
    size_t slash = selection_.find_last_of(u'\\');
    return CopyText(slash == std::u16string::npos ? selection_ : selection_.substr(slash + 1), name);
  }
  HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR t) override {
    title_ = t ? t : u"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResult(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    if (result_.empty()) {
      *ppsi = nullptr;
      return E_UNEXPECTED;
    }
    *ppsi = new ShellItem(result_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddPlace(IShellItem* psi, FDAP) override { return psi ? S_OK : E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ClearClientData() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFilter(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** out) override {
    if (!out) return E_POINTER;
    if (result_.empty()) {
      *out = nullptr;
      return E_UNEXPECTED;
    }
    *out = new ShellItemArray({result_});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray** out) override {
    if (!out) return E_POINTER;
    *out = new ShellItemArray(selection_.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{selection_});
    return S_OK;
  }

 private:
  // What the dialog itself turns away under its options.
  std::string Refusal(const std::u16string& path) const {
    bool share = IsShare(path);
    if ((options_ & FOS_FORCEFILESYSTEM) && share) return "not a file-system item";
    if (share) return {};
    DWORD attr = GetFileAttributesW(path.c_str());
    if ((options_ & FOS_FILEMUSTEXIST) && attr == INVALID_FILE_ATTRIBUTES) return "the file does not exist";
    if (options_ & FOS_PATHMUSTEXIST) {
      size_t slash = path.find_last_of(u'\\');
      std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 2 ? 3 : slash);
      DWORD f = GetFileAttributesW(folder.c_str());
      if (f == INVALID_FILE_ATTRIBUTES || !(f & FILE_ATTRIBUTE_DIRECTORY)) return "the folder does not exist";
    }
    return {};
  }

  // Calls every advised handler; S_FALSE when one of them answers it.
  HRESULT Notify(HRESULT (STDMETHODCALLTYPE IFileDialogEvents::*method)(IFileDialog*)) {
    HRESULT answer = S_OK;
    auto copy = events_;
    for (auto& [cookie, e] : copy) {
      HRESULT hr = (e->*method)(this);
      if (hr == S_FALSE) answer = S_FALSE;
    }
    return answer;
  }

  std::map<DWORD, IFileDialogEvents*> events_;
  DWORD nextCookie_ = 0;
  FILEOPENDIALOGOPTIONS options_ = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR;
  UINT typeIndex_ = 1;
  std::u16string title_, filters_, selection_, result_;
};

HRESULT CreateFileOpenDialog(REFIID riid, void** ppv) {
  auto* d = new FileOpenDialog;
  HRESULT hr = d->QueryInterface(riid, ppv);
  d->Release();
  return hr;
}

struct RegisterClasses {
  RegisterClasses() { platform::RegisterBuiltinClass(CLSID_FileOpenDialog, CreateFileOpenDialog); }
} g_registerClasses;

}  // namespace
}  // namespace platform::user

WINBASEAPI HRESULT WINAPI SHCreateItemFromParsingName(LPCWSTR path, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!path || !*path) return E_INVALIDARG;
  try {
    auto* item = new platform::user::ShellItem(path);
    HRESULT hr = item->QueryInterface(riid, ppv);
    item->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Dialogs from templates (the classic and the extended resource byte
// formats), the dialog class, the modal loop and message boxes. Nobody sits at
// the screen: the modal hook and the message-box responder of
// platform/user_test.h play the person.
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "win32/modules.h"
#include "user_internal.h"

namespace platform::user {
namespace {

// Reads a dialog template; every read is bounds-checked against the bytes
// the resource (or the caller) gives.
class TemplateReader {
 public:
  TemplateReader(const uint8_t* base, size_t size) : base_(base), size_(size) {}
  bool ok() const { return ok_; }
  WORD U16() {
    if (!Need(2)) return 0;
    WORD v = (WORD)(base_[pos_] | (base_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD U32() {
    DWORD lo = U16();
    DWORD hi = U16();
    return lo | (hi << 16);
  }
  SHORT I16() { return (SHORT)U16(); }
  BYTE U8() {
    if (!Need(1)) return 0;
    return base_[pos_++];
  }
  std::u16string Text() {
    std::u16string s;
    for (;;) {
      if (!Need(2)) return s;
      WORD c = U16();
      if (c == 0) return s;
      s.push_back((char16_t)c);
    }
  }
  // A text, an ordinal (0xFFFF then the number) or nothing (0).
  struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::u16string text;
  };
  NameOrOrdinal Name() {
    NameOrOrdinal n;
    if (!Need(2)) return n;
    WORD first = (WORD)(base_[pos_] | (base_[pos_ + 1] << 8));
    if (first == 0) {
      pos_ += 2;
    } else if (first == 0xFFFF) {
      pos_ += 2;
      n.isOrdinal = true;
      n.ordinal = U16();
    } else {
      n.text = Text();
    }
    return n;
  }
  void AlignDword() { pos_ = (pos_ + 3) & ~(size_t)3; }
  void Skip(size_t n) {
    if (Need(n)) pos_ += n;
  }
  const uint8_t* Here() const { return base_ + pos_; }

 private:
  bool Need(size_t n) {
    if (!ok_ || pos_ + n > size_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const uint8_t* base_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

struct ItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD helpId = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::u16string className;
  std::u16string text;
  const uint8_t* creationData = nullptr;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string className;
  std::u16string caption;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string face;
  std::vector<ItemTemplate> items;
};

std::u16string ClassForAtom(WORD atom) {
  switch (atom) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return {};
  }
}

std::optional<DialogTemplate> ParseTemplate(const uint8_t* data, size_t size) {
  TemplateReader r(data, size);
  DialogTemplate t;
  WORD count;
  bool extended = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  if (extended) {
    r.U16();
    r.U16();
    r.U32();  // help id
    t.exStyle = r.U32();
    t.style = r.U32();
  } else {
    t.style = r.U32();
    t.exStyle = r.U32();
  }
  count = r.U16();
  t.x = r.I16();
  t.y = r.I16();
  t.cx = r.I16();
  t.cy = r.I16();
  r.Name();  // a menu: dialogs here have none
  auto cls = r.Name();
  if (cls.isOrdinal)
    t.className = cls.ordinal == 0x8002 ? std::u16string() : ClassForAtom(cls.ordinal);
  else
    t.className = cls.text;
  t.caption = r.Text();
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.U16();
    if (extended) {
      t.weight = r.U16();
      t.italic = r.U8();
      t.charset = r.U8();
    }
    t.face = r.Text();
  }
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.AlignDword();
    ItemTemplate it;
    if (extended) {
      it.helpId = r.U32();
      it.exStyle = r.U32();
      it.style = r.U32();
    } else {
      it.style = r.U32();
      it.exStyle = r.U32();
    }
    it.x = r.I16();
    it.y = r.I16();
    it.cx = r.I16();
    it.cy = r.I16();
    it.id = extended ? r.U32() : r.U16();
    auto c = r.Name();
    it.className = c.isOrdinal ? ClassForAtom(c.ordinal) : c.text;
    auto text = r.Name();
    if (!text.isOrdinal) it.text = text.text;
    WORD extra = r.U16();
    if (extra) {
      it.creationData = r.Here();
      // The classic count includes its own word; the extended one does not.
      r.Skip(extended ? extra : (size_t)(extra >= 2 ? extra - 2 : 0));
    }
    if (it.className.empty()) return std::nullopt;
    t.items.push_back(std::move(it));
  }
  if (!r.ok()) return std::nullopt;
  return t;
}

std::mutex g_seamMutex;
ModalDialogHook g_modalHook;
MessageBoxResponder g_responder;
std::vector<MessageBoxRecord> g_boxes;

HWND CreateFromTemplate(HINSTANCE instance, const uint8_t* data, size_t size, HWND parent, DLGPROC proc,
                        LPARAM init) {
  auto parsed = ParseTemplate(data, size);
  if (!parsed) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const DialogTemplate& t = *parsed;
  if (parent && !FindOrFail(parent)) return nullptr;
  int x = DluToPixelX(t.x), y = DluToPixelY(t.y);
  if (!(t.style & WS_CHILD) && parent && !(t.style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    x += origin.x;
    y += origin.y;
  }
  LPCWSTR cls = t.className.empty() ? WC_DIALOG : t.className.c_str();
  HWND dlg = CreateWindowExW(t.exStyle, cls, t.caption.c_str(), t.style & ~WS_VISIBLE, x, y, DluToPixelX(t.cx),
                             DluToPixelY(t.cy), parent, nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  auto w = Find(dlg);
  w->isDialog = true;
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, (LONG_PTR)proc);
  HFONT font = nullptr;
  if (t.hasFont) {
    LOGFONTW lf{};
    lf.lfHeight = -(LONG)((t.pointSize * 96 + 36) / 72);
    lf.lfWeight = t.weight;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.charset;
    size_t n = std::min<size_t>(t.face.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, t.face.data(), n * sizeof(char16_t));
    font = CreateFontIndirectW(&lf);
    w->ownedFont = font;
    SendMessageW(dlg, WM_SETFONT, (WPARAM)font, FALSE);
  }
  HWND firstTab = nullptr;
  for (const auto& it : t.items) {
    HWND c = CreateWindowExW(it.exStyle, it.className.c_str(), it.text.c_str(), it.style | WS_CHILD,
                             DluToPixelX(it.x), DluToPixelY(it.y), DluToPixelX(it.cx), DluToPixelY(it.cy), dlg,
                             (HMENU)(uintptr_t)it.id, instance, (LPVOID)it.creationData);
    if (!c) {
      if (t.style & DS_NOFAILCREATE) continue;
      DWORD error = GetLastError();
      DestroyWindow(dlg);
      SetLastError(error);
      return nullptr;
    }
    if (font) SendMessageW(c, WM_SETFONT, (WPARAM)font, FALSE);
    if (!firstTab && (it.style & WS_TABSTOP) && !(it.style & WS_DISABLED) && (it.style & WS_VISIBLE)) firstTab = c;
    if (!w->defaultId && EqualsNoCase(it.className, u"Button") && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      w->defaultId = (int)it.id;
  }
  if (SendMessageW(dlg, WM_INITDIALOG, (WPARAM)firstTab, init) && firstTab && IsWindow(firstTab)) SetFocus(firstTab);
  if (IsWindow(dlg) && (t.style & WS_VISIBLE) && !w->dialogEnded) ShowWindow(dlg, SW_SHOWNORMAL);
  return IsWindow(dlg) ? dlg : nullptr;
}

// The modal loop of dialogs and message boxes. Each time the queue runs dry
// the idle steps run (painting hooks in there), then the scripted user acts;
// when the script has nothing more to do the unscripted-UI policy ends the
// window: the Close box (WM_CLOSE) or, under the default policy, the default
// push button, and failing that IDCANCEL. A posted WM_QUIT ends the loop and
// is posted again for the loop outside.
}  // namespace

INT_PTR RunModal(HWND dlg, platform::ui::Kind kind, platform::ui::JournalEntry entry, const FirstIdleFn& firstIdle) {
  namespace ui = platform::ui;
  auto w = Find(dlg);
  if (!w) return -1;
  HWND owner = w->owner;
  bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  entry.caption = w->text;
  // A picker is known to the script by its own class ("IFileOpenDialog").
  if (entry.className.empty()) entry.className = w->cls->name;
  ui::ModalSession session(kind, dlg, std::move(entry));
  bool hookRan = false;
  if (!w->dialogEnded) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    ModalDialogHook hook;
    {
      std::lock_guard<std::mutex> lock(g_seamMutex);
      hook = g_modalHook;
    }
    if (hook && (kind == ui::Kind::Dialog || kind == ui::Kind::Sheet)) {
      hookRan = true;
      hook(dlg);
    }
  }
  std::string by;
  bool closeAsked = false, idleSeen = false;
  bool snapped = false;
  // Paint passes since the last message: a window whose painting keeps
  // invalidating windows does not keep the loop from ever being idle.
  int paintPasses = 0;
  constexpr int kMaxPaintPasses = 16;
  while (IsWindow(dlg) && !w->dialogEnded) {
    MSG m;
    // A timer that falls due again while its last tick is still handled (a
    // slow or busy machine) would keep the queue from ever running dry: the
    // dialog has come up once nothing but timers waits.
    const bool onlyTimers = !idleSeen && HIWORD(GetQueueStatus(QS_ALLINPUT)) == QS_TIMER;
    if (!onlyTimers && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      paintPasses = 0;
      if (m.message == WM_QUIT) {
        // The application is quitting: the dialog ends, the quit stays queued.
        PostQuitMessage((int)m.wParam);
        w->dialogEnded = true;
        w->dialogResult = IDCANCEL;
        by = "quit";
        break;
      }
      if (!session.Dispatched()) {
        w->dialogEnded = true;
        w->dialogResult = IDCANCEL;
        by = "watchdog";
        break;
      }
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    // Idle: windows that wait for it are painted before anything else.
    if (paintPasses < kMaxPaintPasses && platform::ui::PaintWhenIdle()) {
      ++paintPasses;
      continue;
    }
    ui::RunIdleSteps(dlg);
    if (!IsWindow(dlg) || w->dialogEnded) break;
    if (!snapped) {
      snapped = true;
      platform::ui::ModalSnapshot(dlg, "idle");
    }
    if (!idleSeen) {
      idleSeen = true;
      session.FirstIdle();
      if (firstIdle && firstIdle(dlg, session)) {
        hookRan = true;
        continue;
      }
    }
    ui::Step step = session.Next();
    if (step == ui::Step::Acted) continue;
    if (step == ui::Step::Waiting) {
      WaitForQueueInput(session.WaitBudgetMs());
      continue;
    }
    // Nothing left to do and nobody to wait for.
    if (!closeAsked) {
      closeAsked = true;
      if (kind == ui::Kind::Picker && session.scripted()) {
        // A picker's rule that runs out of files without one taken is the
        // person cancelling it, as with the pickers that are no windows.
        by = "script";
        SendMessageW(dlg, WM_CLOSE, 0, 0);
        continue;
      }
      by = session.scripted() ? "policy" : hookRan ? "hook" : "policy";
      if (session.scripted()) session.entry().notes.push_back("the script's actions ran out");
      if (kind == ui::Kind::MessageBox) {
        EndDialog(dlg, platform::DefaultMessageBoxAnswer(w->mbType));
        break;
      }
      LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
      HWND defButton = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dlg, LOWORD(def)) : nullptr;
      if (!hookRan && !session.scripted() && ui::CurrentPolicy() == ui::Policy::Default && defButton &&
          IsWindowEnabled(defButton))
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(LOWORD(def), BN_CLICKED), (LPARAM)defButton);
      else
        SendMessageW(dlg, WM_CLOSE, 0, 0);
      continue;
    }
    w->dialogEnded = true;
    w->dialogResult = IDCANCEL;
  }
  INT_PTR result = w->dialogEnded ? w->dialogResult : IDCANCEL;
  if (IsWindow(dlg)) {
    // A dialog whose work ended it before its queue ever ran dry (a quick
    // worker on a busy machine) is still pictured as it came up.
    if (!snapped) platform::ui::ModalSnapshot(dlg, "idle");
    platform::ui::ModalSnapshot(dlg, "end");
  }
  if (by.empty()) by = session.scripted() ? "script" : hookRan ? "hook" : "program";
  session.Finish(result, by);
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

namespace {

// The journal's entry for a template of a module.
platform::ui::JournalEntry TemplateEntry(HINSTANCE instance, LPCWSTR name) {
  platform::ui::JournalEntry e;
  if (instance) e.module = platform::ModuleWindowsPath(instance);
  size_t slash = e.module.find_last_of(u"\\/");
  if (slash != std::u16string::npos) e.module = e.module.substr(slash + 1);
  if (name && IS_INTRESOURCE(name))
    e.id = (long long)(uintptr_t)name;
  else if (name)
    e.text = name;
  return e;
}

// A process playing the spooler's host shows no modal UI.
bool RefusedHere(platform::ui::Kind kind, platform::ui::JournalEntry entry) {
  if (!platform::ui::IsSpoolerHost()) return false;
  entry.kind = kind;
  entry.by = "refused";
  entry.notes.push_back("modal UI in the spooler's host");
  platform::ui::Record(entry);
  SetLastError(ERROR_NOT_SUPPORTED);
  return true;
}

bool ResourceTemplate(HINSTANCE instance, LPCWSTR name, const uint8_t** data, size_t* size) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL loaded = LoadResource(instance, res);
  if (!loaded) return false;
  *data = static_cast<const uint8_t*>(LockResource(loaded));
  *size = SizeofResource(instance, res);
  return *data != nullptr;
}

// A template handed in memory carries no size; it is read as far as it goes.
constexpr size_t kUnboundedTemplate = 1u << 20;

LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcW(h, m, w, l); }

}  // namespace

INT_PTR RunModalDialog(HWND dlg) {
  // Property sheets go through the same loop; the scripted user knows them as sheets.
  platform::ui::JournalEntry entry;
  entry.kind = platform::ui::Kind::Sheet;
  char16_t caption[256] = {};
  GetWindowTextW(dlg, caption, 256);
  entry.caption = caption;
  return RunModal(dlg, platform::ui::Kind::Sheet, entry, nullptr);
}

bool ReadTemplateHeader(HINSTANCE instance, LPCWSTR name, const void* indirect, TemplateHeader* out) {
  const uint8_t* data = static_cast<const uint8_t*>(indirect);
  size_t size = kUnboundedTemplate;
  if (!data && !ResourceTemplate(instance, name, &data, &size)) return false;
  auto t = ParseTemplate(data, size);
  if (!t) return false;
  out->style = t->style;
  out->caption = t->caption;
  out->cx = DluToPixelX(t->cx);
  out->cy = DluToPixelY(t->cy);
  return true;
}

void RegisterDialogClass() { RegisterSystemClass(u"#32770", DialogClassProc, DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS, 0x8002); }

}  // namespace platform::user

using namespace platform::user;

WINBASEAPI LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = FindOrFail(dlg);
  if (!w) return 0;
  auto proc = (DLGPROC)GetWindowLongPtrW(dlg, DWLP_DLGPROC);
  if (proc) {
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
    INT_PTR r = 0;
    try {
      r = proc(dlg, msg, wp, lp);
    } catch (...) {
      r = 0;
    }
    if (!IsWindow(dlg)) return r;
    if (r) {
      switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: return r;
        default: return GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
      }
    }
  }
  switch (msg) {
    case WM_CLOSE: {
      // As a click on Cancel, unless Cancel is there and disabled.
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
      return 0;
    }
    case DM_GETDEFID: return w->defaultId ? MAKELRESULT(w->defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID: w->defaultId = (int)wp; return TRUE;
    case WM_INITDIALOG: return FALSE;
    default: return DefWindowProcW(dlg, msg, wp, lp);
  }
}

WINBASEAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent,
                                                  DLGPROC proc, LPARAM init) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return CreateFromTemplate(instance, reinterpret_cast<const uint8_t*>(tmpl), kUnboundedTemplate, parent, proc,
                              init);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINBASEAPI HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM init) {
  const uint8_t* data;
  size_t size;
  if (!ResourceTemplate(instance, name, &data, &size)) return nullptr;
  try {
    return CreateFromTemplate(instance, data, size, parent, proc, init);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent,
                                                  DLGPROC proc, LPARAM init) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  try {
    if (RefusedHere(platform::ui::Kind::Dialog, TemplateEntry(instance, nullptr))) return -1;
    HWND dlg = CreateFromTemplate(instance, reinterpret_cast<const uint8_t*>(tmpl), kUnboundedTemplate, parent, proc,
                                  init);
    if (!dlg) return -1;
    return RunModal(dlg, platform::ui::Kind::Dialog, TemplateEntry(instance, nullptr), nullptr);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

WINBASEAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                                          LPARAM init) {
  const uint8_t* data;
  size_t size;
  if (!ResourceTemplate(instance, name, &data, &size)) return -1;
  try {
    if (RefusedHere(platform::ui::Kind::Dialog, TemplateEntry(instance, name))) return -1;
    HWND dlg = CreateFromTemplate(instance, data, size, parent, proc, init);
    if (!dlg) return -1;
    return RunModal(dlg, platform::ui::Kind::Dialog, TemplateEntry(instance, name), nullptr);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

WINBASEAPI BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  auto w = FindOrFail(dlg);
  if (!w) return FALSE;
  if (!w->isDialog) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  w->dialogEnded = true;
  w->dialogResult = result;
  ShowWindow(dlg, SW_HIDE);
  // Wakes a modal loop waiting in the queue.
  PostMessageW(dlg, WM_NULL, 0, 0);
  return TRUE;
}

WINBASEAPI LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

WINBASEAPI BOOL WINAPI MapDialogRect(HWND dlg, LPRECT rect) {
  auto w = FindOrFail(dlg);
  if (!w || !rect) return FALSE;
  if (!w->isDialog) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  rect->left = DluToPixelX(rect->left);
  rect->right = DluToPixelX(rect->right);
  rect->top = DluToPixelY(rect->top);
  rect->bottom = DluToPixelY(rect->bottom);
  return TRUE;
}

namespace {
std::vector<HWND> TabCandidates(HWND dlg) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}
bool Usable(HWND c) { return IsWindowVisible(c) && IsWindowEnabled(c); }
}  // namespace

WINBASEAPI HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!FindOrFail(dlg)) return nullptr;
  auto all = TabCandidates(dlg);
  size_t n = all.size();
  if (n == 0) return nullptr;
  // Without a control, the search starts so that the first candidate is the
  // first (or, backwards, the last) control.
  size_t start = previous ? 0 : n - 1;
  for (size_t i = 0; i < n; ++i)
    if (all[i] == ctl) start = i;
  for (size_t k = 1; k <= n; ++k) {
    HWND c = all[previous ? (start + n - k) % n : (start + k) % n];
    if (Usable(c) && (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP)) return c;
  }
  return ctl;
}

WINBASEAPI HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!FindOrFail(dlg)) return nullptr;
  auto all = TabCandidates(dlg);
  size_t n = all.size();
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (all[i] == ctl) at = i;
  if (at == n) return n ? all[0] : nullptr;
  // The group runs from the control with WS_GROUP up to the next one.
  size_t first = at;
  while (first > 0 && !(GetWindowLongW(all[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = at;
  while (last + 1 < n && !(GetWindowLongW(all[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
  size_t size = last - first + 1;
  for (size_t k = 1; k <= size; ++k) {
    size_t off = previous ? (at - first + size - k) % size : (at - first + k) % size;
    HWND c = all[first + off];
    if (Usable(c)) return c;
  }
  return ctl;
}

WINBASEAPI BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg) {
  if (!msg || !IsWindow(dlg)) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  // Only keys are the dialog manager's business; it asks the control which
  // of them it wants for itself.
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  LRESULT code = key && msg->hwnd ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg) : 0;
  // A control that wants the message (a dropped-down list, an edit taking
  // Return) gets it before the dialog manager.
  if (code & DLGC_WANTMESSAGE) {
    DispatchMessageW(msg);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
    int id = IDCANCEL;
    if (msg->wParam == VK_RETURN) {
      LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
      id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    }
    HWND ctl = GetDlgItem(dlg, id);
    if (ctl && !IsWindowEnabled(ctl)) return TRUE;
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)ctl);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
    HWND next = GetNextDlgTabItem(dlg, GetFocus(), GetKeyState(VK_SHIFT) < 0);
    if (next) {
      SetFocus(next);
      // An edit field reached by Tab has its whole text selected.
      if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
    }
    return TRUE;
  }
  bool arrow = msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT || msg->wParam == VK_UP || msg->wParam == VK_DOWN;
  if (msg->message == WM_KEYDOWN && arrow && !(code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))) {
    // Arrows move within the group; a radio button reached so is checked.
    HWND next = GetNextDlgGroupItem(dlg, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP);
    if (next && next != GetFocus()) {
      SetFocus(next);
      DWORD type = (DWORD)GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK;
      char16_t cls[16] = {};
      GetClassNameW(next, cls, 16);
      if (platform::EqualsNoCase(cls, u"Button") && type == BS_AUTORADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
    }
    return TRUE;
  }
  DispatchMessageW(msg);
  return TRUE;
}

// ---- Message boxes ----
namespace platform {

void SetMessageBoxResponder(MessageBoxResponder responder) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_responder = std::move(responder);
}

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  return g_boxes;
}

void ClearMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_boxes.clear();
}

int DefaultMessageBoxAnswer(UINT type) {
  static const std::vector<int> kButtons[] = {
      {IDOK},                          // MB_OK
      {IDOK, IDCANCEL},                // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
      {IDYES, IDNO},                   // MB_YESNO
      {IDRETRY, IDCANCEL},             // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind >= sizeof(kButtons) / sizeof(kButtons[0])) kind = 0;
  const auto& buttons = kButtons[kind];
  size_t def = (type & MB_DEFMASK) >> 8;
  return def < buttons.size() ? buttons[def] : buttons[0];
}

void SetModalDialogHook(ModalDialogHook hook) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_modalHook = std::move(hook);
}

}  // namespace platform

namespace {

struct BoxButton {
  int id;
  const char16_t* text;
};

std::vector<BoxButton> BoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default: return {{IDOK, u"OK"}};
  }
}

// A message box's procedure: a button ends the box with its id; Escape and
// the Close box (IDCANCEL) do so only where the box can be cancelled (a
// Cancel button, or a lone OK).
INT_PTR CALLBACK MessageBoxProc(HWND box, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp);
  if (GetDlgItem(box, id)) {
    EndDialog(box, id);
    return TRUE;
  }
  if (id == IDCANCEL) {
    auto w = Find(box);
    if (w && (w->mbType & MB_TYPEMASK) == MB_OK) EndDialog(box, IDOK);
  }
  return TRUE;
}

}  // namespace

WINBASEAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  try {
    platform::MessageBoxRecord rec;
    rec.owner = owner;
    rec.text = text ? std::u16string(text) : std::u16string();
    rec.caption = caption ? std::u16string(caption) : std::u16string(u"Error");
    rec.type = type;
    platform::MessageBoxResponder responder;
    {
      std::lock_guard<std::mutex> lock(g_seamMutex);
      g_boxes.push_back(rec);
      responder = g_responder;
    }
    platform::ui::JournalEntry entry;
    entry.text = rec.text;
    entry.flags = type;
    if (RefusedHere(platform::ui::Kind::MessageBox, entry)) return 0;
    // The box is a real dialog of the dialog class, so event hooks and
    // enumerations see it as they would on the desktop.
    if (owner && !IsWindow(owner)) owner = nullptr;
    auto buttons = BoxButtons(type);
    size_t def = (type & MB_DEFMASK) >> 8;
    if (def >= buttons.size()) def = 0;
    int width = std::max<int>(240, 90 * (int)buttons.size() + 20);
    RECT work{0, 0, 1024, 768};
    HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME | ((type & MB_RTLREADING) ? WS_EX_RTLREADING : 0) |
                                   ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0),
                               WC_DIALOG, rec.caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                               (work.right - width) / 2, 300, width, 120, owner, nullptr, nullptr, nullptr);
    if (!box) return 0;
    auto w = Find(box);
    w->isDialog = true;
    w->mbType = type;
    SetWindowLongPtrW(box, DWLP_DLGPROC, (LONG_PTR)MessageBoxProc);
    CreateWindowExW(0, u"Static", rec.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 10, 10, width - 20,
                    50, box, (HMENU)(uintptr_t)0xFFFF, nullptr, nullptr);
    HWND first = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
      DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                    (i == 0 ? WS_GROUP : 0);
      HWND b = CreateWindowExW(0, u"Button", buttons[i].text, style, 10 + 90 * (int)i, 80, 80, 24, box,
                               (HMENU)(uintptr_t)buttons[i].id, nullptr, nullptr);
      if (i == def) first = b;
    }
    if (type & MB_HELP)
      CreateWindowExW(0, u"Button", u"Help", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10 + 90 * (int)buttons.size(), 80, 80,
                      24, box, (HMENU)(uintptr_t)IDHELP, nullptr, nullptr);
    w->defaultId = buttons[def].id;
    if (!w->dialogEnded && IsWindow(box)) SendMessageW(box, WM_INITDIALOG, (WPARAM)first, 0);
    if (first && IsWindow(first)) SetFocus(first);
    FirstIdleFn answer;
    if (responder)
      answer = [responder, rec](HWND b, platform::ui::ModalSession&) {
        EndDialog(b, responder(rec));
        return true;
      };
    return (int)RunModal(box, platform::ui::Kind::MessageBox, entry, answer);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

WINBASEAPI int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  return MessageBoxW(owner, text, caption, type);
}

WINBASEAPI int WINAPI MessageBoxIndirectW(const MSGBOXPARAMSW* p) {
  if (!p || p->cbSize != sizeof(MSGBOXPARAMSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return MessageBoxW(p->hwndOwner, p->lpszText, p->lpszCaption, p->dwStyle);
}

WINBASEAPI BOOL WINAPI MessageBeep(UINT) { return TRUE; }

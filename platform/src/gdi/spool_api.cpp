// The spool-file API print processors play EMF jobs with: a checked spool
// file, its pages and devmodes, and the job's printer DC that the pages are
// played onto, each placement queued until its page ends.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/emf_spool.h"
#include "platform/gdi_trace.h"
#include "platform/handles.h"
#include "platform/spool_data.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace {

// One GdiPlayPageEMF request, held until GdiEndPageEMF or GdiEndDocEMF passes it to Play. The
// transform and pen are the DC's at the time of the request, so a processor can change both
// between two placements on the same sheet and each keeps its own. The defaults, an identity
// transform and a solid pen, stand when the DC yields nothing.
struct Placement {
  size_t page = 0;
  RECT document{};
  std::optional<RECT> border, clip;
  XFORM world{1, 0, 0, 1, 0, 0};
  LOGPEN pen{PS_SOLID, POINT{1, 0}, 0};
};

// The state behind one spool handle. The mutex guards the fields below it; Get takes it and the
// caller holds it while it works. The handle moves through stages: GdiGetDC makes the DC,
// GdiStartDocEMF needs the DC, and GdiStartPageEMF needs the document.
class SpoolHandle : public platform::KernelObject {
 public:
  std::mutex mutex;
  std::unique_ptr<platform::emf::SpoolFile> file;
  std::u16string printer;
  std::vector<BYTE> devmode;                    // the caller's, else the file's first
  // GdiGetDevmodeForPage hands out pointers into these buffers, so they must not be resized or
  // replaced while the handle lives. The order must match the file's records, because a page names
  // its devmode by index. The 64-bit elements align the bytes for a DEVMODEW.
  std::vector<std::vector<uint64_t>> devmodes;  // writable copies, one per devmode record
  std::vector<HANDLE> pages;                    // page handles given out, by page
  HDC dc = nullptr;
  // An open page implies an open document. Once set, cancelled stays set.
  bool inDoc = false, inPage = false, cancelled = false;
  std::vector<Placement> queued;
};

class PageHandle : public platform::KernelObject {
 public:
  // Compared with the spool a page is played on, to refuse pages of another one; it does not keep
  // the owner alive.
  SpoolHandle* owner = nullptr;
  size_t page = 0;  // 0-based
};

std::mutex gSpoolsMutex;
// Weak, so that the list does not keep a deleted spool alive; CancelDC drops the expired entries
// as it walks.
std::vector<std::weak_ptr<SpoolHandle>> gSpools;  // for CancelDC

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

// The spool handle, and its lock; null with the error set when the handle is
// not one, or its DC was cancelled.
std::shared_ptr<SpoolHandle> Get(HANDLE h, std::unique_lock<std::mutex>* lock, bool allowCancelled = false) {
  auto s = platform::LookupHandleAs<SpoolHandle>(h);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  *lock = std::unique_lock<std::mutex>(s->mutex);
  // Tested under the lock, since CancelDC sets the flag under the same mutex.
  if (s->cancelled && !allowCancelled) {
    lock->unlock();
    SetLastError(ERROR_PRINT_CANCELLED);
    return nullptr;
  }
  return s;
}

std::vector<BYTE> DevmodeCopy(const DEVMODEW* dm) {
  // An empty result means no usable devmode, and callers test for that. The driver's private bytes
  // follow the public part and are copied too: dmSize 220 with dmDriverExtra 100 gives 320 bytes,
  // all of which the caller's memory must hold.
  if (!dm || dm->dmSize < 68) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

// Plays one queued placement onto the DC and draws its border.
void Play(SpoolHandle& s, const Placement& p) {
  HDC hdc = s.dc;
  // The save and restore keep this placement's clip, transform and graphics mode from reaching the
  // next one. World transforms can be set only in GM_ADVANCED, so the mode comes first.
  int saved = SaveDC(hdc);
  SetGraphicsMode(hdc, GM_ADVANCED);
  ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY);
  // Sheet pixels: taken before the placement's transform applies.
  if (p.clip) IntersectClipRect(hdc, p.clip->left, p.clip->top, p.clip->right, p.clip->bottom);
  SetWorldTransform(hdc, &p.world);
  platform::emf::PlayPage(hdc, *s.file, p.page, &p.document, nullptr);
  RestoreDC(hdc, saved);
  if (!p.border) return;
  // The border gets a state of its own, after the restore: the page's clip no longer cuts it, and
  // under the identity transform its rectangle is in sheet pixels, like the clip.
  saved = SaveDC(hdc);
  SetGraphicsMode(hdc, GM_ADVANCED);
  ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY);
  // Style and colour come from the pen recorded with the request; the width is always 1. The null
  // brush below keeps Rectangle from painting over the page just played.
  HPEN pen = CreatePen(static_cast<int>(p.pen.lopnStyle), 1, p.pen.lopnColor);
  SelectObject(hdc, pen);
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  Rectangle(hdc, p.border->left, p.border->top, p.border->right, p.border->bottom);
  // Restoring also deselects the pen, which has to happen before it can be deleted.
  RestoreDC(hdc, saved);
  DeleteObject(pen);
}

// Keeps C++ exceptions from leaving the exported functions. Whatever was thrown is reported as
// ERROR_NOT_ENOUGH_MEMORY, and locks held in the callable are released by the unwinding.
template <class F>
auto Guard(F&& f, decltype(f()) failure) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}

// The bytes the spooler counts for the job a document name ("Queue, Job 12")
// opened as `job`; 0 when it cannot tell.
size_t SpooledSize(HANDLE job, const char16_t* name) {
  const std::u16string text(name);
  // The last "Job " counts, so a queue whose own name contains it does no harm.
  const size_t mark = text.rfind(u"Job ");
  if (mark == std::u16string::npos) return 0;
  DWORD id = 0;
  // Reads at most nine digits, which cannot overflow a DWORD. For "Queue, Job 12" id goes 0, 1,
  // 12. A character that is not a digit among them makes the size unknown.
  for (size_t i = mark + 4; i < text.size() && i < mark + 13; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    id = id * 10 + static_cast<DWORD>(text[i] - u'0');
  }
  DWORD needed = 0;
  // The first call has no buffer and only asks for the size; needed stays 0 if the job cannot be
  // found.
  GetJobW(job, id, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return 0;
  // Whole 64-bit units align the record for JOB_INFO_2W: 500 bytes needed become 63 units, or 504
  // bytes.
  std::vector<uint64_t> record((needed + 7) / 8);
  if (!GetJobW(job, id, 2, reinterpret_cast<LPBYTE>(record.data()), needed, &needed)) return 0;
  return reinterpret_cast<const JOB_INFO_2W*>(record.data())->Size;
}

}  // namespace

HANDLE WINAPI GdiGetSpoolFileHandle(LPWSTR pwszPrinterName, LPDEVMODEW pDevmode, LPWSTR pwszDocName) {
  return Guard(
      [&]() -> HANDLE {
        if (!pwszPrinterName || !pwszDocName) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        HANDLE job = nullptr;
        // The document name is opened as if it were a printer; the handle that results reads the
        // job's data.
        if (!OpenPrinterW(pwszDocName, &job, nullptr)) return nullptr;
        DWORD error = 0;
        std::unique_ptr<platform::emf::SpoolFile> file;
        // Nothing of a file is used before all of it was checked.
        const std::string path = platform::JobDataPath(job);
        if (!path.empty()) {
          // Played where it lies: a page's picture is a hundred megabytes,
          // and a copy of the file in memory doubled the job's peak.
          ClosePrinter(job);
          file = platform::emf::SpoolFile::Map(path, platform::emf::SpoolLimits::FromSettings(), &error);
        } else {
          // Read straight into a buffer of its size (the job's size, as the
          // spooler counts it), growing should the file have grown past it.
          std::vector<BYTE> bytes(SpooledSize(job, pwszDocName) + 1);
          size_t used = 0;
          for (DWORD got = 0;;) {
            // The buffer starts one byte larger than the counted size, so a job of 5000 bytes
            // fills 5000 of 5001 and the next read finds the end without growing. With an unknown
            // size it starts at 1 byte, grows to 1 MiB, then doubles each time it is full.
            if (bytes.size() == used) bytes.resize(std::max<size_t>(used * 2, size_t{1} << 20));
            // ReadPrinter counts in a DWORD, so one read asks for at most 1 GiB.
            const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - used, DWORD{1} << 30));
            // A failed read ends the loop just as the end of the data does; Parse then judges what
            // arrived.
            if (!ReadPrinter(job, bytes.data() + used, want, &got) || !got) break;
            used += got;
          }
          bytes.resize(used);
          ClosePrinter(job);
          file = platform::emf::SpoolFile::Parse(std::move(bytes), &error);
        }
        if (!file) {
          SetLastError(error ? error : ERROR_INVALID_DATA);
          return nullptr;
        }
        auto s = std::make_shared<SpoolHandle>();
        s->printer = pwszPrinterName;
        s->devmode = DevmodeCopy(pDevmode);
        // The caller's devmode wins over the file's first. With neither it stays empty, and
        // GdiGetDC passes a null devmode.
        if (s->devmode.empty() && !file->Devmodes().empty()) s->devmode = file->Devmodes().front();
        for (const auto& dm : file->Devmodes()) {
          // Rounded up and zero-padded: a record of 220 bytes takes 28 units, or 224 bytes.
          std::vector<uint64_t> copy((dm.size() + 7) / 8, 0);
          std::memcpy(copy.data(), dm.data(), dm.size());
          s->devmodes.push_back(std::move(copy));
        }
        s->pages.assign(file->PageCount(), nullptr);
        s->file = std::move(file);
        {
          std::lock_guard<std::mutex> lock(gSpoolsMutex);
          gSpools.push_back(s);
        }
        SetLastError(ERROR_SUCCESS);
        return platform::RegisterHandle(s);
      },
      static_cast<HANDLE>(nullptr));
}

BOOL WINAPI GdiDeleteSpoolFileHandle(HANDLE SpoolFileHandle) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        // A cancelled spool is accepted here, as otherwise its DC and page handles could not be
        // released.
        auto s = Get(SpoolFileHandle, &lock, true);
        if (!s) return FALSE;
        // A document still open ends without its unfinished page.
        if (s->dc) {
          if (s->inDoc) AbortDoc(s->dc);
          DeleteDC(s->dc);
          s->dc = nullptr;
        }
        s->inDoc = s->inPage = false;
        s->queued.clear();
        // Page handles must go with their spool: a surviving one would hold a dangling owner,
        // which could match a later spool at the same address.
        for (HANDLE p : s->pages)
          if (p) platform::UnregisterHandle(p);
        s->pages.clear();
        // Unlocked before the spool is unregistered. On return s is destroyed before lock, and if
        // it held the last reference, lock would release a mutex that no longer exists.
        lock.unlock();
        platform::UnregisterHandle(SpoolFileHandle);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

DWORD WINAPI GdiGetPageCount(HANDLE SpoolFileHandle) {
  std::unique_lock<std::mutex> lock;
  auto s = Get(SpoolFileHandle, &lock);
  return s ? static_cast<DWORD>(s->file->PageCount()) : 0;
}

HDC WINAPI GdiGetDC(HANDLE SpoolFileHandle) {
  return Guard(
      [&]() -> HDC {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return nullptr;
        // Created on the first call and returned again by later ones. The spool owns the DC and
        // deletes it in GdiDeleteSpoolFileHandle. If creation fails the field stays null, so the
        // next call tries again.
        if (!s->dc) {
          const DEVMODEW* dm = s->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(s->devmode.data());
          s->dc = CreateDCW(nullptr, s->printer.c_str(), nullptr, dm);
        }
        return s->dc;
      },
      static_cast<HDC>(nullptr));
}

HANDLE WINAPI GdiGetPageHandle(HANDLE SpoolFileHandle, DWORD Page, LPDWORD pdwPageType) {
  return Guard(
      [&]() -> HANDLE {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return nullptr;
        if (Page == 0) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        // A number past the end has an error of its own, so a caller can ask for pages 1, 2, 3 and
        // so on until ERROR_NO_MORE_ITEMS.
        if (Page > s->file->PageCount()) {
          SetLastError(ERROR_NO_MORE_ITEMS);
          return nullptr;
        }
        // A reference into the table, so a new handle is remembered and asking for the page again
        // returns the same one. Page 3 uses slot 2.
        HANDLE& h = s->pages[Page - 1];
        if (!h) {
          auto p = std::make_shared<PageHandle>();
          p->owner = s.get();
          p->page = Page - 1;
          h = platform::RegisterHandle(p);
        }
        if (pdwPageType) *pdwPageType = EMF_PP_NORMAL;
        SetLastError(ERROR_SUCCESS);
        return h;
      },
      static_cast<HANDLE>(nullptr));
}

BOOL WINAPI GdiStartDocEMF(HANDLE SpoolFileHandle, DOCINFOW* pDocInfo) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return FALSE;
        // GdiGetDC must have been called first; the document is not given a DC here.
        if (!s->dc) return Fail(ERROR_INVALID_HANDLE);
        if (s->inDoc) return Fail(ERROR_INVALID_PRINTER_STATE);
        DOCINFOW di{sizeof(DOCINFOW), nullptr, nullptr, nullptr, 0};
        if (pDocInfo) di = *pDocInfo;
        // The caller's title, else the one in the file. The local string keeps the characters
        // alive through StartDocW, and the caller's DOCINFOW is left unchanged.
        std::u16string doc = di.lpszDocName ? di.lpszDocName : s->file->DocumentName();
        di.lpszDocName = doc.c_str();
        if (StartDocW(s->dc, &di) <= 0) return FALSE;
        s->inDoc = true;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

BOOL WINAPI GdiStartPageEMF(HANDLE SpoolFileHandle) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return FALSE;
        if (!s->inDoc || s->inPage) return Fail(ERROR_INVALID_PRINTER_STATE);
        if (StartPage(s->dc) <= 0) return FALSE;
        s->inPage = true;
        s->queued.clear();
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

// Draws nothing: it checks the request, records it with the DC's present transform and pen, and
// emits a trace entry. Success therefore means queued, not drawn.
BOOL WINAPI GdiPlayPageEMF(HANDLE SpoolFileHandle, HANDLE hemf, RECT* prectDocument, RECT* prectBorder,
                           RECT* prectClip) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return FALSE;
        auto page = platform::LookupHandleAs<PageHandle>(hemf);
        if (!page || page->owner != s.get()) return Fail(ERROR_INVALID_HANDLE);
        if (!prectDocument) return Fail(ERROR_INVALID_PARAMETER);
        if (!s->inPage) return Fail(ERROR_INVALID_PARAMETER);
        Placement p;
        p.page = page->page;
        p.document = *prectDocument;
        // (-1, -1, -1, -1) is no rectangle at all.
        auto given = [](const RECT* r) -> std::optional<RECT> {
          if (!r || (r->left == -1 && r->top == -1 && r->right == -1 && r->bottom == -1)) return std::nullopt;
          return *r;
        };
        // Only a null pointer or four values of -1 count as absent; (-1, -1, 100, 100) is a real
        // rectangle.
        p.border = given(prectBorder);
        p.clip = given(prectClip);
        GetWorldTransform(s->dc, &p.world);
        if (HGDIOBJ pen = GetCurrentObject(s->dc, OBJ_PEN)) GetObjectW(pen, sizeof p.pen, &p.pen);
        s->queued.push_back(p);
        platform::GdiTraceEntry e;
        e.kind = platform::GdiTraceEntry::PlayPage;
        e.dc = s->dc;
        e.page = static_cast<DWORD>(p.page + 1);
        e.document = p.document;
        if (p.border) e.border = *p.border;
        if (p.clip) e.clip = *p.clip;
        e.world = p.world;
        platform::EmitGdiTrace(e);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

BOOL WINAPI GdiEndPageEMF(HANDLE SpoolFileHandle, DWORD) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return FALSE;
        if (!s->inPage) return Fail(ERROR_INVALID_PRINTER_STATE);
        // What the processor drew while the page was open is already on it;
        // the placements follow, in the order they were asked.
        std::vector<Placement> queued = std::move(s->queued);
        s->queued.clear();
        for (const Placement& p : queued) Play(*s, p);
        // Cleared before EndPage, so the page counts as closed even when EndPage fails.
        s->inPage = false;
        if (EndPage(s->dc) <= 0) return FALSE;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

BOOL WINAPI GdiEndDocEMF(HANDLE SpoolFileHandle) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return FALSE;
        if (!s->inDoc) return Fail(ERROR_INVALID_PRINTER_STATE);
        // A page still open is finished here, with its placements played, whereas deleting the
        // handle aborts the document.
        if (s->inPage) {
          std::vector<Placement> queued = std::move(s->queued);
          s->queued.clear();
          for (const Placement& p : queued) Play(*s, p);
          s->inPage = false;
          EndPage(s->dc);
        }
        s->inDoc = false;
        if (EndDoc(s->dc) <= 0) return FALSE;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

// Gives the devmode of a page and of the one before it: page 3 reads entries 2 and 1, and page 1
// has no predecessor, so *pLastDM becomes null. The pointers belong to the spool and must not be
// freed. Pages that share a record get the same pointer, so a change made through it shows for all
// of them.
BOOL WINAPI GdiGetDevmodeForPage(HANDLE SpoolFileHandle, DWORD dwPageNumber, PDEVMODEW* pCurrDM, PDEVMODEW* pLastDM) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return FALSE;
        if (!pCurrDM) return Fail(ERROR_INVALID_PARAMETER);
        if (dwPageNumber == 0 || dwPageNumber > s->file->PageCount()) return Fail(ERROR_NO_MORE_ITEMS);
        auto of = [&](size_t page) -> PDEVMODEW {
          size_t index = s->file->Pages()[page].devmode;
          return index < s->devmodes.size() ? reinterpret_cast<PDEVMODEW>(s->devmodes[index].data()) : nullptr;
        };
        *pCurrDM = of(dwPageNumber - 1);
        if (pLastDM) *pLastDM = dwPageNumber > 1 ? of(dwPageNumber - 2) : nullptr;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

BOOL WINAPI GdiResetDCEMF(HANDLE SpoolFileHandle, PDEVMODEW pCurrDM) {
  return Guard(
      [&]() -> BOOL {
        std::unique_lock<std::mutex> lock;
        auto s = Get(SpoolFileHandle, &lock);
        if (!s) return FALSE;
        if (!pCurrDM || !s->dc) return Fail(ERROR_INVALID_PARAMETER);
        // Only between pages, as a DC cannot be reset while one is open.
        if (s->inPage) return Fail(ERROR_INVALID_PARAMETER);
        if (!ResetDCW(s->dc, pCurrDM)) return FALSE;
        platform::GdiTraceEntry e;
        e.kind = platform::GdiTraceEntry::ResetDc;
        e.dc = s->dc;
        e.devmode = DevmodeCopy(pCurrDM);
        platform::EmitGdiTrace(e);
        // A reset DC starts over: compatible mode, no transform.
        SetGraphicsMode(s->dc, GM_ADVANCED);
        ModifyWorldTransform(s->dc, nullptr, MWT_IDENTITY);
        // Comes last because GDI refuses to return to GM_COMPATIBLE while the world transform is
        // not the identity, and the identity can be set only in GM_ADVANCED.
        SetGraphicsMode(s->dc, GM_COMPATIBLE);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      },
      FALSE);
}

BOOL WINAPI CancelDC(HDC hdc) {
  if (!hdc) return Fail(ERROR_INVALID_HANDLE);
  std::vector<std::shared_ptr<SpoolHandle>> spools;
  {
    std::lock_guard<std::mutex> lock(gSpoolsMutex);
    // Strong references are gathered under the list's lock, which is released before any spool's
    // mutex is taken, so the two are not held together here.
    for (auto it = gSpools.begin(); it != gSpools.end();) {
      if (auto s = it->lock()) {
        spools.push_back(s);
        ++it;
      } else {
        it = gSpools.erase(it);
      }
    }
  }
  // Called from the control thread while the job thread plays: only a flag.
  for (auto& s : spools) {
    std::lock_guard<std::mutex> lock(s->mutex);
    // From now on Get refuses this spool with ERROR_PRINT_CANCELLED, except for its deletion. A DC
    // that belongs to no spool changes nothing, and the call still succeeds.
    if (s->dc == hdc) s->cancelled = true;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

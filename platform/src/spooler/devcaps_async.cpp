// Device capabilities and device modes of a queue, the asynchronous UI
// notification channel, and the package monitor's transfer commands.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/despooler.h"
#include "platform/gpd_devcaps.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "spooler_internal.h"
#include "win32/files.h"
#include "win32/modules.h"

using namespace platform::spooler;

namespace {

std::mutex gFallbackMutex;
platform::DeviceCapabilitiesFallback gFallback;

typedef DWORD (*DrvDeviceCapabilitiesFn)(HANDLE, PWSTR, WORD, VOID*, PDEVMODEW);

// Deliveries on their way: a module is not unloaded under a callback that is
// still running.
std::mutex gDeliveryMutex;
std::condition_variable gDeliveryDone;
int gDeliveries = 0;
thread_local bool tDelivering = false;

}  // namespace

namespace platform {
void WaitForAsyncDeliveries() {
  if (tDelivering) return;
  std::unique_lock<std::mutex> lock(gDeliveryMutex);
  gDeliveryDone.wait_for(lock, std::chrono::seconds(5), [] { return gDeliveries == 0; });
}
}  // namespace platform

namespace platform {
void SetDeviceCapabilitiesFallback(DeviceCapabilitiesFallback fallback) {
  std::lock_guard<std::mutex> lock(gFallbackMutex);
  gFallback = std::move(fallback);
}
}  // namespace platform

WINBASEAPI int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode) {
  try {
    HANDLE h = nullptr;
    if (!pDevice || !OpenPrinterW(pDevice, &h, nullptr)) return -1;
    DWORD answer = 0xFFFFFFFFu;
    bool answered = false;
    DWORD need = 0;
    GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 1);
    if (need && GetPrinterDriverW(h, nullptr, 3, buf.data(), need, &need)) {
      auto* di = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
      HMODULE m = LoadConfigModule(di->pConfigFile);
      if (m) {
        auto fn = reinterpret_cast<DrvDeviceCapabilitiesFn>(reinterpret_cast<void*>(GetProcAddress(m, "DrvDeviceCapabilities")));
        if (fn) {
          std::u16string name = pDevice;
          SetLastError(ERROR_SUCCESS);
          answer = fn(h, name.data(), fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode));
          answered = answer != 0 || !ConfigModuleCannotAnswer();
        }
        FreeLibrary(m);
      }
    }
    if (!answered) {
      platform::DeviceCapabilitiesFallback fb;
      {
        std::lock_guard<std::mutex> lock(gFallbackMutex);
        fb = gFallback;
      }
      if (fb) {
        answer = fb(h, pDevice, fwCapability, pOutput, pDevMode);
        answered = true;
      }
    }
    if (!answered && need) {
      // The generic driver answers from the queue's description file.
      auto* di = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
      if (di->pDataFile && *di->pDataFile) {
        if (auto file = platform::MapWindowsPath(di->pDataFile)) {
          std::string error;
          if (auto gpd = platform::GpdFile::Load(*file, &error)) {
            answer = platform::GpdDeviceCapabilities(*gpd, fwCapability, pOutput);
            answered = answer != 0xFFFFFFFFu;
          }
        }
      }
    }
    ClosePrinter(h);
    if (!answered) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return -1;
    }
    return static_cast<int>(answer);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

WINBASEAPI LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPCWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                           PDEVMODEW pDevModeInput, DWORD fMode) {
  try {
    HANDLE own = nullptr;
    if (!hPrinter) {
      if (!pDeviceName || !OpenPrinterW(pDeviceName, &own, nullptr)) return -1;
      hPrinter = own;
    }
    auto close = [&] {
      if (own) ClosePrinter(own);
    };
    LONG answer = 0;
    if (DocumentPropertiesByModule(hWnd, hPrinter, pDevModeOutput, pDevModeInput, fMode, &answer)) {
      close();
      return answer;
    }
    DWORD need = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    if (!need) return close(), -1;
    std::vector<BYTE> buf(need);
    if (!GetPrinterW(hPrinter, 2, buf.data(), need, &need)) return close(), -1;
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    if (!pi->pDevMode) return close(), -1;
    LONG size = pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra;
    if (fMode == 0) return close(), size;
    if (fMode & DM_OUT_BUFFER) {
      if (!pDevModeOutput) return close(), -1;
      std::vector<BYTE> out(reinterpret_cast<BYTE*>(pi->pDevMode), reinterpret_cast<BYTE*>(pi->pDevMode) + size);
      auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
      if ((fMode & DM_IN_BUFFER) && pDevModeInput && pDevModeInput->dmSize >= 76) {
        // The public fields the input names replace the queue's, each only
        // where both DEVMODEs are long enough to hold it: either may be an
        // older, shorter one.
        const DEVMODEW& in = *pDevModeInput;
        const DWORD f = in.dmFields;
        const size_t common = std::min<size_t>(in.dmSize, dm->dmSize);
#define TOV_COPY_FIELD(bit, field)                                                    \
  if ((f & (bit)) && offsetof(DEVMODEW, field) + sizeof(dm->field) <= common)        \
    std::memcpy(&dm->field, &in.field, sizeof(dm->field));
        TOV_COPY_FIELD(DM_ORIENTATION, dmOrientation)
        TOV_COPY_FIELD(DM_PAPERSIZE, dmPaperSize)
        TOV_COPY_FIELD(DM_PAPERLENGTH, dmPaperLength)
        TOV_COPY_FIELD(DM_PAPERWIDTH, dmPaperWidth)
        TOV_COPY_FIELD(DM_SCALE, dmScale)
        TOV_COPY_FIELD(DM_COPIES, dmCopies)
        TOV_COPY_FIELD(DM_DEFAULTSOURCE, dmDefaultSource)
        TOV_COPY_FIELD(DM_PRINTQUALITY, dmPrintQuality)
        TOV_COPY_FIELD(DM_COLOR, dmColor)
        TOV_COPY_FIELD(DM_DUPLEX, dmDuplex)
        TOV_COPY_FIELD(DM_YRESOLUTION, dmYResolution)
        TOV_COPY_FIELD(DM_COLLATE, dmCollate)
        TOV_COPY_FIELD(DM_FORMNAME, dmFormName)
        TOV_COPY_FIELD(DM_MEDIATYPE, dmMediaType)
#undef TOV_COPY_FIELD
      }
      std::memcpy(pDevModeOutput, out.data(), out.size());
    }
    close();
    return 1;  // IDOK
  } catch (...) {
    return -1;
  }
}

// ---- Asynchronous UI notification channel ----
namespace {

struct Listener {
  uint32_t id;
  std::u16string printer;  // empty: every printer
  GUID type;
  std::u16string sid;  // the session's user
  bool allUsers;
  IPrintAsyncNotifyCallback* callback;
};

std::mutex gListenersMutex;
std::vector<Listener> gListeners;
std::atomic<uint32_t> gNextListener{1};

class ChannelEnd;

struct ChannelState {
  std::mutex mutex;
  bool closed = false;
  IPrintAsyncNotifyCallback* sender = nullptr;
  IPrintAsyncNotifyCallback* session = nullptr;
  ChannelEnd* senderEnd = nullptr;
  ChannelEnd* sessionEnd = nullptr;
  ~ChannelState() {
    if (sender) sender->Release();
    if (session) session->Release();
  }
};

// One side of a channel: what one side sends reaches the other side's callback.
class ChannelEnd : public IPrintAsyncNotifyChannel {
 public:
  ChannelEnd(std::shared_ptr<ChannelState> s, bool senderSide) : state_(std::move(s)), senderSide_(senderSide) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintAsyncNotifyChannel) {
      AddRef();
      *out = static_cast<IPrintAsyncNotifyChannel*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  virtual ~ChannelEnd() {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (senderSide_) {
        state_->senderEnd = nullptr;
        state_->closed = true;
      } else {
        state_->sessionEnd = nullptr;
      }
    }
    if (peer_) peer_->Release();
  }
  // The sender's end keeps the session's end alive.
  void HoldPeer(ChannelEnd* peer) { peer_ = peer; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  // A reference for a delivery, unless the end is already going away.
  bool TryAddRef() {
    ULONG n = refs_.load();
    while (n && !refs_.compare_exchange_weak(n, n + 1)) {
    }
    return n != 0;
  }
  HRESULT STDMETHODCALLTYPE SendNotification(IPrintAsyncNotifyDataObject* data) override {
    if (!data) return E_INVALIDARG;
    return Deliver(data, false);
  }
  HRESULT STDMETHODCALLTYPE CloseChannel(IPrintAsyncNotifyDataObject* data) override {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return Deliver(data, true);
  }

 private:
  // Calls the other side's callback on a thread of its own, so that a sender
  // waiting for the answer never blocks the side that answers.
  HRESULT Deliver(IPrintAsyncNotifyDataObject* data, bool close) {
    IPrintAsyncNotifyCallback* target;
    ChannelEnd* targetEnd;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
      if (close) state_->closed = true;
      target = senderSide_ ? state_->session : state_->sender;
      targetEnd = senderSide_ ? state_->sessionEnd : state_->senderEnd;
      if (!target || !targetEnd || !targetEnd->TryAddRef()) return E_FAIL;
      if (data) data->AddRef();
      target->AddRef();
    }
    {
      std::lock_guard<std::mutex> lock(gDeliveryMutex);
      ++gDeliveries;
    }
    std::thread([target, targetEnd, data, close] {
      tDelivering = true;
      if (close)
        target->ChannelClosed(targetEnd, data);
      else
        target->OnEventNotify(targetEnd, data);
      if (data) data->Release();
      targetEnd->Release();
      target->Release();
      std::lock_guard<std::mutex> lock(gDeliveryMutex);
      if (--gDeliveries == 0) gDeliveryDone.notify_all();
    }).detach();
    return S_OK;
  }

  std::shared_ptr<ChannelState> state_;
  bool senderSide_;
  ChannelEnd* peer_ = nullptr;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

WINBASEAPI HRESULT WINAPI RegisterForPrintAsyncNotifications(PCWSTR pszName,
                                                             PrintAsyncNotificationType* pNotificationType,
                                                             PrintAsyncNotifyUserFilter eUserFilter,
                                                             PrintAsyncNotifyConversationStyle,
                                                             IPrintAsyncNotifyCallback* pCallback, HANDLE* phNotify) {
  try {
    if (!pNotificationType || !pCallback || !phNotify) return E_INVALIDARG;
    pCallback->AddRef();
    Listener l{gNextListener++, Str(pszName), *pNotificationType, platform::CurrentUser().sid,
               eUserFilter == kAllUsers, pCallback};
    {
      std::lock_guard<std::mutex> lock(gListenersMutex);
      gListeners.push_back(l);
    }
    // Senders of other processes (the despooler) reach it too.
    PublishListener(l.id, l.printer, l.type, l.sid, l.allUsers);
    *phNotify = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(l.id));
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

WINBASEAPI HRESULT WINAPI UnRegisterForPrintAsyncNotifications(HANDLE hNotify) {
  IPrintAsyncNotifyCallback* cb = nullptr;
  {
    std::lock_guard<std::mutex> lock(gListenersMutex);
    uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hNotify));
    for (auto it = gListeners.begin(); it != gListeners.end(); ++it) {
      if (it->id == id) {
        cb = it->callback;
        gListeners.erase(it);
        break;
      }
    }
  }
  if (!cb) return E_INVALIDARG;
  WithdrawListener(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hNotify)));
  cb->Release();
  return S_OK;
}

namespace platform::spooler {

IPrintAsyncNotifyCallback* ListenerCallback(uint32_t id) {
  std::lock_guard<std::mutex> lock(gListenersMutex);
  for (auto& l : gListeners) {
    if (l.id == id) {
      l.callback->AddRef();
      return l.callback;
    }
  }
  return nullptr;
}

std::u16string ChannelUserSid() {
  auto ctx = CurrentDespoolContext();
  return ctx && !ctx->sid.empty() ? ctx->sid : platform::CurrentUser().sid;
}

}  // namespace platform::spooler

WINBASEAPI HRESULT WINAPI CreatePrintAsyncNotifyChannel(PCWSTR pszName, PrintAsyncNotificationType* pNotificationType,
                                                        PrintAsyncNotifyUserFilter eUserFilter,
                                                        PrintAsyncNotifyConversationStyle eConversationStyle,
                                                        IPrintAsyncNotifyCallback* pCallback,
                                                        IPrintAsyncNotifyChannel** ppIAsynchNotification) {
  try {
    if (!pNotificationType || !ppIAsynchNotification) return E_INVALIDARG;
    *ppIAsynchNotification = nullptr;
    if (eConversationStyle == kBiDirectional && !pCallback) return E_INVALIDARG;
    std::u16string printer = Str(pszName);
    std::u16string sid = ChannelUserSid();
    IPrintAsyncNotifyCallback* session = nullptr;
    {
      std::lock_guard<std::mutex> lock(gListenersMutex);
      for (auto& l : gListeners) {
        if (l.type != *pNotificationType) continue;
        if (!l.printer.empty() && !platform::EqualsNoCase(l.printer, printer)) continue;
        // A per-user channel reaches only the session of the user who prints.
        if (eUserFilter == kPerUser && !l.allUsers && l.sid != sid) continue;
        session = l.callback;
        session->AddRef();
        break;
      }
    }
    if (!session) {
      IPrintAsyncNotifyCallback* replies = eConversationStyle == kBiDirectional ? pCallback : nullptr;
      return OpenRemoteChannel(printer, *pNotificationType, eUserFilter == kPerUser, sid, replies,
                               ppIAsynchNotification);
    }
    auto state = std::make_shared<ChannelState>();
    state->session = session;
    if (pCallback && eConversationStyle == kBiDirectional) {
      pCallback->AddRef();
      state->sender = pCallback;
    }
    auto* senderEnd = new ChannelEnd(state, true);
    auto* sessionEnd = new ChannelEnd(state, false);
    state->senderEnd = senderEnd;
    state->sessionEnd = sessionEnd;
    senderEnd->HoldPeer(sessionEnd);
    *ppIAsynchNotification = senderEnd;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// ---- The package monitor's transfer commands ----
namespace platform::spooler {

// "UpgradePrintMonitor": the monitor takes a new implementation file. Only
// an administrator's handle, and only a file of the driver folder named as
// the implementation is: a caller never makes the monitor load a file of
// its own choosing.
static DWORD UpgradePackageMonitor(const PrinterHandle& h, PBYTE in, DWORD cbIn) {
  if (!(h.access & SERVER_ACCESS_ADMINISTER) || !CallerIsAdmin()) return ERROR_ACCESS_DENIED;
  if (!in || cbIn < 2) return ERROR_INVALID_PARAMETER;
  std::u16string path(reinterpret_cast<const char16_t*>(in), cbIn / 2);
  path = path.substr(0, path.find(u'\0'));
  auto lower = [](std::u16string t) {
    for (auto& c : t)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return t;
  };
  const std::u16string folder = lower(platform::DriverDirectory());
  const std::u16string asked = lower(path);
  if (folder.empty() || asked.compare(0, folder.size() + 1, folder + u"\\") != 0 ||
      asked.find(u"..") != std::u16string::npos || asked.substr(asked.find_last_of(u'\\') + 1) != u"tovsib34.dll")
    return ERROR_ACCESS_DENIED;
  const std::u16string target = platform::SystemDir() + u"\\TOVSIB34.DLL";
  if (!CopyFileW(path.c_str(), target.c_str(), FALSE)) return GetLastError();
  return ERROR_SUCCESS;
}

BOOL XcvPackageMonitor(PrinterHandle& h, const std::u16string& command, PBYTE in, DWORD cbIn, PBYTE out,
                       DWORD cbOut, PDWORD pcbNeeded, PDWORD pdwStatus) {
  if (pdwStatus && AnswerJobInformation(command, in, cbIn, out, cbOut, pcbNeeded, pdwStatus)) return TRUE;
  if (command == u"UpgradePrintMonitor" && pdwStatus) {
    if (pcbNeeded) *pcbNeeded = 0;
    *pdwStatus = UpgradePackageMonitor(h, in, cbIn);
    return TRUE;
  }
  if (pdwStatus && AnswerPackagePortCommand(h.target, command, h.access, in, cbIn, out, cbOut, pcbNeeded, pdwStatus))
    return TRUE;
  // The monitor's own commands are answered by its module; without it the
  // spooler reports the command as unknown.
  if (pcbNeeded) *pcbNeeded = 0;
  if (pdwStatus) *pdwStatus = ERROR_INVALID_FUNCTION;
  return TRUE;
}

}  // namespace platform::spooler

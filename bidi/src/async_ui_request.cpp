#include "bidi/async_ui_request.h"

#include <cstring>
#include <string_view>

#include "platform/handles.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/system.h"
#include "win32/threads.h"

const GUID AsyncUIChannelType = {0xF6853F92, 0xEB31, 0x4E23, {0xB6, 0xE7, 0xFD, 0x69, 0x05, 0x61, 0x53, 0xF0}};

namespace {

bool SameGuid(REFIID a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

using CreateChannelFn = HRESULT(WINAPI*)(PCWSTR, PrintAsyncNotificationType*, PrintAsyncNotifyUserFilter,
                                         PrintAsyncNotifyConversationStyle, IPrintAsyncNotifyCallback*,
                                         IPrintAsyncNotifyChannel**);

// Sets the reply result from a data object's text; false when the text is null.
bool ReadReply(BYTE* data, ULONG size, int& result) {
  if (data == nullptr) return false;
  result = JudgeAsyncUIReply(reinterpret_cast<const char16_t*>(data), size / sizeof(char16_t));
  return true;
}

}  // namespace

int JudgeAsyncUIReply(const char16_t* text, size_t chars) {
  if (text == nullptr) return kAsyncReplyOther;
  std::u16string_view reply(text, chars);
  size_t nul = reply.find(u'\0');
  if (nul != std::u16string_view::npos) reply = reply.substr(0, nul);
  size_t custom = reply.find(u"CustomUI");
  if (custom == std::u16string_view::npos) custom = reply.find(u"CustomData");
  if (custom != std::u16string_view::npos)
    return reply.find(u"OK", custom) != std::u16string_view::npos ? kAsyncReplyConfirmed : kAsyncReplyOther;
  size_t box = reply.find(u"messageBoxUI");
  if (box != std::u16string_view::npos)
    return reply.find(u"<buttonID>1</buttonID>", box) != std::u16string_view::npos ? kAsyncReplyConfirmed
                                                                                   : kAsyncReplyOther;
  return kAsyncReplyOther;
}

// ---- Callback ----

CPrintOEMAsyncNotifyCallback::CPrintOEMAsyncNotifyCallback(HANDLE waitEvent) : waitEvent_(waitEvent) {}

HRESULT STDMETHODCALLTYPE CPrintOEMAsyncNotifyCallback::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (SameGuid(iid, IID_IPrintAsyncNotifyCallback) || SameGuid(iid, IID_IUnknown)) {
    AddRef();
    *out = static_cast<IPrintAsyncNotifyCallback*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CPrintOEMAsyncNotifyCallback::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG STDMETHODCALLTYPE CPrintOEMAsyncNotifyCallback::Release() {
  LONG count = InterlockedDecrement(&refCount_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

int CPrintOEMAsyncNotifyCallback::ReplyResult() const {
  return static_cast<int>(InterlockedCompareExchange(const_cast<volatile LONG*>(&replyResult_), 0, 0));
}

void CPrintOEMAsyncNotifyCallback::DetachEvent() {
  std::lock_guard<std::mutex> lock(eventMutex_);
  waitEvent_ = nullptr;
}

void CPrintOEMAsyncNotifyCallback::Signal() {
  std::lock_guard<std::mutex> lock(eventMutex_);
  if (waitEvent_ != nullptr && !SetEvent(waitEvent_)) OutputDebugStringA("OnEventNotify: SetEvent failed !!!\n");
}

void CPrintOEMAsyncNotifyCallback::KeepReplyText(const BYTE* bytes, ULONG size) {
  std::u16string text;
  for (ULONG i = 0; bytes && i + 1 < size; i += 2) {
    const char16_t c = char16_t(bytes[i] | bytes[i + 1] << 8);
    if (!c) break;
    text.push_back(c);
  }
  std::lock_guard<std::mutex> lock(eventMutex_);
  replyText_ = std::move(text);
}

std::u16string CPrintOEMAsyncNotifyCallback::ReplyText() {
  std::lock_guard<std::mutex> lock(eventMutex_);
  return replyText_;
}

HRESULT STDMETHODCALLTYPE CPrintOEMAsyncNotifyCallback::OnEventNotify(IPrintAsyncNotifyChannel*,
                                                                      IPrintAsyncNotifyDataObject* data) {
  if (data == nullptr) return E_FAIL;
  BYTE* bytes = nullptr;
  ULONG size = 0;
  PrintAsyncNotificationType* type = nullptr;
  HRESULT hr = data->AcquireData(&bytes, &size, &type);
  if (FAILED(hr)) return hr;
  int result = kAsyncReplyNone;
  if (ReadReply(bytes, size, result)) {
    InterlockedExchange(&replyResult_, result);
    KeepReplyText(bytes, size);
  }
  data->ReleaseData();
  Signal();
  return hr;
}

HRESULT STDMETHODCALLTYPE CPrintOEMAsyncNotifyCallback::ChannelClosed(IPrintAsyncNotifyChannel* channel,
                                                                      IPrintAsyncNotifyDataObject* data) {
  if (channel == nullptr) return E_FAIL;
  if (data == nullptr) {
    // A channel that closes without a reply still ends the sender's wait.
    Signal();
    return S_OK;
  }
  BYTE* bytes = nullptr;
  ULONG size = 0;
  PrintAsyncNotificationType* type = nullptr;
  HRESULT hr = data->AcquireData(&bytes, &size, &type);
  if (FAILED(hr)) {
    Signal();
    return hr;
  }
  int result = kAsyncReplyNone;
  // A confirmation that already arrived is not undone by the closing data.
  if (ReadReply(bytes, size, result) && ReplyResult() != kAsyncReplyConfirmed) {
    InterlockedExchange(&replyResult_, result);
    KeepReplyText(bytes, size);
  }
  Signal();
  data->ReleaseData();
  return hr;
}

// ---- Data object ----

CPrintOEMAsyncNotifyDataObject::CPrintOEMAsyncNotifyDataObject(const BYTE* request, ULONG size) {
  if (request != nullptr && size != 0) {
    data_ = static_cast<BYTE*>(LocalAlloc(LPTR, size));
    if (data_ != nullptr) {
      std::memcpy(data_, request, size);
      size_ = size;
    }
  }
  type_ = static_cast<GUID*>(LocalAlloc(LPTR, sizeof(GUID)));
  if (type_ != nullptr) *type_ = AsyncUIChannelType;
  status_ = S_OK;
}

CPrintOEMAsyncNotifyDataObject::~CPrintOEMAsyncNotifyDataObject() {
  if (data_ != nullptr) LocalFree(data_);
  if (type_ != nullptr) LocalFree(type_);
}

HRESULT STDMETHODCALLTYPE CPrintOEMAsyncNotifyDataObject::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (SameGuid(iid, IID_IPrintAsyncNotifyDataObject) || SameGuid(iid, IID_IUnknown)) {
    AddRef();
    *out = static_cast<IPrintAsyncNotifyDataObject*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CPrintOEMAsyncNotifyDataObject::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG STDMETHODCALLTYPE CPrintOEMAsyncNotifyDataObject::Release() {
  LONG count = InterlockedDecrement(&refCount_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CPrintOEMAsyncNotifyDataObject::AcquireData(BYTE** data, ULONG* size,
                                                                      PrintAsyncNotificationType** type) {
  if (FAILED(status_)) return status_;
  if (data == nullptr || size == nullptr || type == nullptr) return E_INVALIDARG;
  *data = data_;
  *size = size_;
  *type = type_;
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CPrintOEMAsyncNotifyDataObject::ReleaseData() {
  HRESULT status = status_;
  Release();
  return status;
}

// ---- Senders ----

int SendAsyncPrintUiRequest(const char16_t* printerName, const BYTE* request, DWORD size, HANDLE event,
                            DWORD timeoutMs, AsyncUIOutcome* outcome, std::u16string* replyText) {
  if (outcome) *outcome = AsyncUIOutcome::NotSent;
  if (replyText) replyText->clear();
  auto* callback = new (std::nothrow) CPrintOEMAsyncNotifyCallback(event);
  if (callback == nullptr) {
    if (event != nullptr) CloseHandle(event);
    return 0;
  }
  HMODULE winspool = LoadLibraryW(u"winspool.drv");
  auto create = winspool != nullptr
                    ? reinterpret_cast<CreateChannelFn>(GetProcAddress(winspool, "CreatePrintAsyncNotifyChannel"))
                    : nullptr;
  bool confirmed = false;
  if (create != nullptr) {
    GUID type = AsyncUIChannelType;
    IPrintAsyncNotifyChannel* channel = nullptr;
    HRESULT hr = create(printerName, &type, kPerUser, kBiDirectional, callback, &channel);
    if (SUCCEEDED(hr) && channel != nullptr) {
      auto* data = new (std::nothrow) CPrintOEMAsyncNotifyDataObject(request, size);
      bool sent = false;
      if (data != nullptr) {
        sent = SUCCEEDED(channel->SendNotification(data));
        if (!sent) OutputDebugStringA("##########  SndNotification failed !!!!!! \n");
        data->Release();
      }
      // Only a reply that arrived within the wait counts.
      const bool replied = sent && WaitForSingleObject(event, timeoutMs) == WAIT_OBJECT_0;
      confirmed = replied && callback->ReplyResult() == kAsyncReplyConfirmed;
      if (replied && replyText) *replyText = callback->ReplyText();
      if (outcome && sent)
        *outcome = confirmed                                         ? AsyncUIOutcome::Confirmed
                   : replied && callback->ReplyResult() == kAsyncReplyOther ? AsyncUIOutcome::Refused
                                                                            : AsyncUIOutcome::NoReply;
      channel->Release();
    }
  }
  callback->DetachEvent();
  if (event != nullptr) CloseHandle(event);
  if (winspool != nullptr) FreeLibrary(winspool);
  callback->Release();
  return confirmed ? 1 : 0;
}

int SendAsyncPrintUIRequest(const char16_t* printerName, const BYTE* request, DWORD size, DWORD timeoutMs,
                            AsyncUIOutcome* outcome, std::u16string* replyText) {
  if (outcome) *outcome = AsyncUIOutcome::NotSent;
  if (replyText) replyText->clear();
  // Nothing sent is nothing confirmed.
  if (printerName == nullptr || request == nullptr) return 0;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return 0;
  return SendAsyncPrintUiRequest(printerName, request, size, event, timeoutMs, outcome, replyText);
}

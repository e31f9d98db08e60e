// The carrier of requests to the user's session over the spooler's
// asynchronous print notification channel: message boxes, and custom-data
// requests that a module in the session answers.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>

#include "win32/base.h"
#include "win32/spooler.h"

// The notification type of the channel and of every request.
// {F6853F92-EB31-4E23-B6E7-FD69056153F0}
extern const GUID AsyncUIChannelType;

// How long a sender waits for the reply before giving up (not confirmed).
inline constexpr DWORD kAsyncUIReplyTimeoutMs = 10 * 60 * 1000;

// Reply results.
inline constexpr int kAsyncReplyNone = 0;
inline constexpr int kAsyncReplyConfirmed = 1;
inline constexpr int kAsyncReplyOther = 2;

// Judges a reply of `chars` UTF-16 characters: 1 when it confirms (a
// custom-data reply with "OK" at or after "CustomUI"/"CustomData", or a
// message-box reply naming button 1), else 2. Case-sensitive.
int JudgeAsyncUIReply(const char16_t* text, size_t chars);

class CPrintOEMAsyncNotifyCallback : public IPrintAsyncNotifyCallback {
 public:
  explicit CPrintOEMAsyncNotifyCallback(HANDLE waitEvent);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* channel,
                                          IPrintAsyncNotifyDataObject* data) override;
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel* channel,
                                          IPrintAsyncNotifyDataObject* data) override;
  int ReplyResult() const;
  // The text of the reply that decided the result (empty before one came).
  std::u16string ReplyText();
  // Forgets the wait event, so a late reply cannot signal a closed handle.
  void DetachEvent();

 private:
  virtual ~CPrintOEMAsyncNotifyCallback() = default;
  void Signal();
  void KeepReplyText(const BYTE* bytes, ULONG size);
  volatile LONG refCount_ = 1;
  std::u16string replyText_;
  volatile LONG replyResult_ = kAsyncReplyNone;
  std::mutex eventMutex_;
  HANDLE waitEvent_;
};

class CPrintOEMAsyncNotifyDataObject : public IPrintAsyncNotifyDataObject {
 public:
  CPrintOEMAsyncNotifyDataObject(const BYTE* request, ULONG size);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** data, ULONG* size, PrintAsyncNotificationType** type) override;
  HRESULT STDMETHODCALLTYPE ReleaseData() override;
  virtual ~CPrintOEMAsyncNotifyDataObject();

 private:
  HRESULT status_ = E_FAIL;
  BYTE* data_ = nullptr;
  ULONG size_ = 0;
  GUID* type_ = nullptr;
  volatile LONG refCount_ = 1;
};

// What became of a request, for senders that must tell a refusal from a
// request nobody saw.
enum class AsyncUIOutcome { NotSent, Confirmed, Refused, NoReply };

// Sends the request (UTF-16 XML with its NUL, then any custom data) and waits
// until the session replies, the channel closes or the time-out passes.
// 1 when the reply confirms, 0 otherwise, also when nothing could be sent.
// Closes `event`. `replyText` receives the reply's text when one came.
int SendAsyncPrintUiRequest(const char16_t* printerName, const BYTE* request, DWORD size, HANDLE event,
                            DWORD timeoutMs = kAsyncUIReplyTimeoutMs, AsyncUIOutcome* outcome = nullptr,
                            std::u16string* replyText = nullptr);
// Creates the wait event and sends; 0 for a missing printer name or request
// or when no event can be made.
int SendAsyncPrintUIRequest(const char16_t* printerName, const BYTE* request, DWORD size,
                            DWORD timeoutMs = kAsyncUIReplyTimeoutMs, AsyncUIOutcome* outcome = nullptr,
                            std::u16string* replyText = nullptr);

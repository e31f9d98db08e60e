// The session agent: answers asynchronous UI requests with a message box or
// a module's entry point, in this process, and replies over the channel.
#include "platform/session_agent.h"

#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/text.h"
#include "async_data.h"
#include "spooler_internal.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/user.h"

namespace {

constexpr const char16_t* kReplyOpen =
    u"<?xml version=\"1.0\" ?><asyncPrintUIReply "
    u"xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\"><v1><replyClose>";
constexpr const char16_t* kReplyClose = u"</replyClose></v1></asyncPrintUIReply>";

// The text between <name> and </name> (or the empty text), entities resolved.
std::u16string Element(const std::u16string& xml, const std::u16string& name) {
  size_t open = xml.find(u"<" + name + u">");
  if (open == std::u16string::npos) return std::u16string();
  open += name.size() + 2;
  size_t close = xml.find(u"</" + name + u">", open);
  if (close == std::u16string::npos) return std::u16string();
  std::u16string raw = xml.substr(open, close - open), out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'&') {
      out.push_back(raw[i]);
      continue;
    }
    static const std::pair<const char16_t*, char16_t> kEntities[] = {
        {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    bool done = false;
    for (auto& [text, c] : kEntities) {
      std::u16string t = text;
      if (raw.compare(i, t.size(), t) == 0) {
        out.push_back(c);
        i += t.size() - 1;
        done = true;
        break;
      }
    }
    if (!done) out.push_back(raw[i]);
  }
  return out;
}

// The value of attribute `name` of the first <element ...>.
std::u16string Attribute(const std::u16string& xml, const std::u16string& element, const std::u16string& name) {
  size_t start = xml.find(u"<" + element);
  if (start == std::u16string::npos) return std::u16string();
  size_t end = xml.find(u'>', start);
  std::u16string tag = xml.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
  for (char16_t quote : {u'"', u'\''}) {
    std::u16string key = u" " + name + u"=" + quote;
    size_t p = tag.find(key);
    if (p == std::u16string::npos) continue;
    p += key.size();
    size_t q = tag.find(quote, p);
    if (q != std::u16string::npos) return tag.substr(p, q - p);
  }
  return std::u16string();
}

// A module the request may name: a file name, never a path.
bool PlainModuleName(const std::u16string& name) {
  if (name.empty() || name.size() > 64) return false;
  if (name.find_first_of(u"\\/:") != std::u16string::npos) return false;
  return name.find(u"..") == std::u16string::npos;
}

}  // namespace

namespace platform {

struct SessionAgent::Impl : public IPrintAsyncNotifyCallback {
  Trace trace;
  HANDLE registration = nullptr;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  size_t answered = 0;
  std::atomic<ULONG> refs{1};

  virtual ~Impl() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintAsyncNotifyCallback) {
      AddRef();
      *out = static_cast<IPrintAsyncNotifyCallback*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Channels that still deliver keep it alive after the agent has gone.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs;
    if (!r) delete this;
    return r;
  }

  void Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    if (trace) trace(line);
  }

  std::u16string Answer(const BYTE* data, ULONG size) {
    size_t chars = size / 2, xmlChars = 0;
    std::u16string xml;
    for (; xmlChars < chars; ++xmlChars) {
      char16_t c = char16_t(data[2 * xmlChars] | (data[2 * xmlChars + 1] << 8));
      if (!c) break;
      xml.push_back(c);
    }
    if (xml.find(u"<messageBoxUI") != std::u16string::npos) {
      std::u16string title = Element(xml, u"title"), body = Element(xml, u"body");
      UINT type = xml.find(u"IDCANCEL") != std::u16string::npos ? MB_OKCANCEL : MB_OK;
      Log("request messagebox title=" + ToUtf8(title) + " body=" + ToUtf8(body));
      int button = MessageBoxW(nullptr, body.c_str(), title.c_str(), type);
      Log("messagebox answer=" + std::to_string(button));
      return std::u16string(kReplyOpen) + u"<messageBoxUI><buttonID>" + FromUtf8(std::to_string(button)) +
             u"</buttonID></messageBoxUI>" + kReplyClose;
    }
    if (xml.find(u"<customData") != std::u16string::npos) {
      std::u16string dll = Attribute(xml, u"customData", u"dll");
      std::string entry = ToUtf8(Attribute(xml, u"customData", u"entrypoint"));
      size_t offset = (xmlChars + 1) * 2;
      size_t custom = offset < size ? size - offset : 0;
      Log("request customdata dll=" + ToUtf8(dll) + " entrypoint=" + entry + " bytes=" + std::to_string(custom));
      std::u16string text = u"Cancel";
      if (!PlainModuleName(dll)) {
        Log("refused module name");
      } else if (HMODULE m = LoadLibraryW(dll.c_str())) {
        using EntryFn = LPWSTR(WINAPI*)(PVOID);
        auto fn = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(m, entry.c_str())));
        if (fn) {
          // The entry point may keep or change its copy; it gets one of its
          // own, a local block of the data's exact size, so LocalSize tells
          // it how much it may read.
          struct LocalBlock {
            HLOCAL h;
            ~LocalBlock() {
              if (h) LocalFree(h);
            }
          } copy{LocalAlloc(LPTR, custom ? custom : 1)};
          if (copy.h && custom) std::memcpy(copy.h, data + offset, custom);
          LPWSTR reply = copy.h ? fn(copy.h) : nullptr;
          text = reply ? std::u16string(reply) : std::u16string();
          if (reply) LocalFree(reply);
        } else {
          Log("no entry point");
        }
        FreeLibrary(m);
      } else {
        Log("module not found");
      }
      return std::u16string(kReplyOpen) + u"<CustomData>" + text + u"</CustomData>" + kReplyClose;
    }
    Log("request unknown");
    return std::u16string(kReplyOpen) + kReplyClose;
  }

  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* channel, IPrintAsyncNotifyDataObject* d) override {
    if (!channel || !d) return E_INVALIDARG;
    BYTE* data = nullptr;
    ULONG size = 0;
    PrintAsyncNotificationType* type = nullptr;
    HRESULT hr = d->AcquireData(&data, &size, &type);
    if (FAILED(hr)) return hr;
    std::u16string reply;
    try {
      reply = data ? Answer(data, size) : std::u16string(kReplyOpen) + kReplyClose;
    } catch (...) {
      reply = std::u16string(kReplyOpen) + kReplyClose;
    }
    d->ReleaseData();
    Log("reply " + ToUtf8(reply));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(reply.c_str());
    auto* r = new platform::spooler::BytesDataObject(
        platform::kAsyncUiChannelType, std::vector<BYTE>(bytes, bytes + (reply.size() + 1) * sizeof(char16_t)));
    hr = channel->SendNotification(r);
    r->Release();
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++answered;
    }
    changed.notify_all();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel*, IPrintAsyncNotifyDataObject*) override {
    return S_OK;
  }
};

void SessionAgent::ImplDeleter::operator()(Impl* impl) const {
  if (impl->registration) UnRegisterForPrintAsyncNotifications(impl->registration);
  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->trace = nullptr;
  }
  impl->Release();
}

SessionAgent::SessionAgent(Trace trace, const std::u16string& printer) : impl_(new Impl) {
  impl_->trace = std::move(trace);
  GUID type = kAsyncUiChannelType;
  if (RegisterForPrintAsyncNotifications(printer.empty() ? nullptr : printer.c_str(), &type, kPerUser,
                                         kBiDirectional, impl_.get(), &impl_->registration) != S_OK)
    impl_->registration = nullptr;
}

SessionAgent::~SessionAgent() = default;

bool SessionAgent::listening() const { return impl_->registration != nullptr; }

size_t SessionAgent::answered() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->answered;
}

bool SessionAgent::WaitAnswered(size_t count, DWORD ms) const {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return impl_->answered >= count; });
}

}  // namespace platform

#include "bidi/async_ui_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/identity.h"
#include "test_root.h"

namespace {

std::vector<BYTE> Bytes(const std::u16string& text, const std::vector<BYTE>& custom = {}) {
  std::vector<BYTE> b((text.size() + 1) * 2);
  std::memcpy(b.data(), text.c_str(), b.size());
  b.insert(b.end(), custom.begin(), custom.end());
  return b;
}

// The user's session: answers each request as its script says.
class SessionAgent : public IPrintAsyncNotifyCallback {
 public:
  enum Mode { kReply, kCloseWithoutData, kCloseWithReply, kSilent };
  SessionAgent(Mode mode, std::u16string reply) : mode_(mode), reply_(std::move(reply)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* channel, IPrintAsyncNotifyDataObject* d) override {
    BYTE* data = nullptr;
    ULONG size = 0;
    PrintAsyncNotificationType* type = nullptr;
    EXPECT_EQ(d->AcquireData(&data, &size, &type), S_OK);
    {
      std::lock_guard<std::mutex> lock(m_);
      received_.assign(data, data + size);
      receivedType_ = *type;
    }
    d->ReleaseData();
    auto reply = Bytes(reply_);
    auto* answer = new CPrintOEMAsyncNotifyDataObject(reply.data(), (ULONG)reply.size());
    if (mode_ == kReply) channel->SendNotification(answer);
    if (mode_ == kCloseWithReply) channel->CloseChannel(answer);
    if (mode_ == kCloseWithoutData) channel->CloseChannel(nullptr);
    answer->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel*, IPrintAsyncNotifyDataObject*) override {
    return S_OK;
  }
  std::vector<BYTE> Received() {
    std::lock_guard<std::mutex> lock(m_);
    return received_;
  }
  GUID ReceivedType() {
    std::lock_guard<std::mutex> lock(m_);
    return receivedType_;
  }

 private:
  virtual ~SessionAgent() = default;
  Mode mode_;
  std::u16string reply_;
  std::mutex m_;
  std::vector<BYTE> received_;
  GUID receivedType_{};
  std::atomic<ULONG> refs_{1};
};

class AsyncUiRequest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true}); }
  void TearDown() override {
    if (registration_ != nullptr) UnRegisterForPrintAsyncNotifications(registration_);
    if (agent_ != nullptr) agent_->Release();
    // Let the channel's delivery threads end before the objects go.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void StartAgent(SessionAgent::Mode mode, const std::u16string& reply = u"") {
    agent_ = new SessionAgent(mode, reply);
    GUID type = AsyncUIChannelType;
    ASSERT_EQ(RegisterForPrintAsyncNotifications(u"Office", &type, kPerUser, kBiDirectional, agent_, &registration_),
              S_OK);
  }
  tovtest::TempRoot root_;
  SessionAgent* agent_ = nullptr;
  HANDLE registration_ = nullptr;
};

const std::u16string kMessageBox =
    u"<?xml version=\"1.0\" ?><asyncPrintUIRequest><v1><requestOpen><messageBoxUI><title>T</title><body>B</body>"
    u"<buttons><button buttonID=\"IDOK\"/><button buttonID=\"IDCANCEL\"/></buttons></messageBoxUI></requestOpen>"
    u"</v1></asyncPrintUIRequest>";

}  // namespace

TEST(AsyncUiReply, JudgedBySubstrings) {
  struct Case {
    const char16_t* reply;
    int result;
  } cases[] = {
      {u"<messageBoxUI><buttonID>1</buttonID></messageBoxUI>", 1},
      {u"<messageBoxUI><buttonID>2</buttonID></messageBoxUI>", 2},
      {u"<buttonID>1</buttonID><messageBoxUI/>", 2},  // the button must follow the word
      {u"<CustomData>OK</CustomData>", 1},
      {u"OK<CustomData>CANCEL</CustomData>", 2},
      {u"<CustomUI/>OK", 1},
      {u"<customdata>OK</customdata>", 2},  // case-sensitive
      {u"<other>OK</other>", 2},
      {u"", 2},
  };
  for (const Case& c : cases) {
    std::u16string text(c.reply);
    EXPECT_EQ(JudgeAsyncUIReply(text.c_str(), text.size() + 1), c.result) << std::string(text.begin(), text.end());
  }
}

TEST_F(AsyncUiRequest, MessageBoxConfirmedByButtonOne) {
  StartAgent(SessionAgent::kReply, u"<messageBoxUI><buttonID>1</buttonID></messageBoxUI>");
  auto request = Bytes(kMessageBox);
  EXPECT_EQ(SendAsyncPrintUIRequest(u"Office", request.data(), (DWORD)request.size()), 1);
  EXPECT_EQ(agent_->Received(), request) << "the session gets the request bytes as they were sent";
  GUID type = agent_->ReceivedType();
  EXPECT_EQ(std::memcmp(&type, &AsyncUIChannelType, sizeof(GUID)), 0);
}

TEST_F(AsyncUiRequest, OtherButtonOrClosedChannelIsNotConfirmed) {
  StartAgent(SessionAgent::kReply, u"<messageBoxUI><buttonID>2</buttonID></messageBoxUI>");
  auto request = Bytes(kMessageBox);
  EXPECT_EQ(SendAsyncPrintUIRequest(u"Office", request.data(), (DWORD)request.size()), 0);
  UnRegisterForPrintAsyncNotifications(registration_);
  agent_->Release();

  // Closing without a reply ends the wait at once.
  StartAgent(SessionAgent::kCloseWithoutData);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendAsyncPrintUIRequest(u"Office", request.data(), (DWORD)request.size()), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(AsyncUiRequest, CustomDataTravelsAfterTheXmlAndClosingReplyCounts) {
  StartAgent(SessionAgent::kCloseWithReply, u"<CustomData>OK</CustomData>");
  auto request = Bytes(u"<?xml version=\"1.0\" ?><asyncPrintUIRequest><v1><requestOpen><customData dll=\"tovevent.dll\" "
                       u"entrypoint=\"EvtDlgAsyncUIEntryPointJobStorage\" bidi=\"true\"/></requestOpen></v1>"
                       u"</asyncPrintUIRequest>",
                       {0x01, 0x00, 0xFE, 0x7F});
  EXPECT_EQ(SendAsyncPrintUIRequest(u"Office", request.data(), (DWORD)request.size()), 1);
  EXPECT_EQ(agent_->Received(), request);
}

TEST_F(AsyncUiRequest, NothingSentIsNotConfirmed) {
  auto request = Bytes(kMessageBox);
  EXPECT_EQ(SendAsyncPrintUIRequest(nullptr, request.data(), (DWORD)request.size()), 0);
  EXPECT_EQ(SendAsyncPrintUIRequest(u"Office", nullptr, 0), 0);
  // No session listens for this printer.
  EXPECT_EQ(SendAsyncPrintUIRequest(u"Office", request.data(), (DWORD)request.size()), 0);
  StartAgent(SessionAgent::kReply, u"<messageBoxUI><buttonID>1</buttonID></messageBoxUI>");
  EXPECT_EQ(SendAsyncPrintUIRequest(nullptr, request.data(), (DWORD)request.size()), 0);
  EXPECT_TRUE(agent_->Received().empty()) << "a missing printer name opens no channel";
}

TEST_F(AsyncUiRequest, SilentSessionEndsInATimeOut) {
  platform::clock::UseVirtualTime(true);
  StartAgent(SessionAgent::kSilent);
  auto request = Bytes(kMessageBox);
  uint64_t before = platform::clock::NowMs();
  EXPECT_EQ(SendAsyncPrintUIRequest(u"Office", request.data(), (DWORD)request.size()), 0);
  EXPECT_GE(platform::clock::NowMs() - before, (uint64_t)kAsyncUIReplyTimeoutMs);
  platform::clock::UseVirtualTime(false);
}

TEST(AsyncUiDataObject, InterfaceRulesAndAnEmptyRequest) {
  auto* object = new CPrintOEMAsyncNotifyDataObject(nullptr, 0);
  BYTE* data = reinterpret_cast<BYTE*>(1);
  ULONG size = 9;
  PrintAsyncNotificationType* type = nullptr;
  ASSERT_EQ(object->AcquireData(&data, &size, &type), S_OK);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(std::memcmp(type, &AsyncUIChannelType, sizeof(GUID)), 0);
  EXPECT_EQ(object->ReleaseData(), S_OK);
  EXPECT_EQ(object->AcquireData(nullptr, &size, &type), E_INVALIDARG);

  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IID_IPrintAsyncNotifyCallback, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IPrintAsyncNotifyDataObject, nullptr), E_POINTER);
  ASSERT_EQ(object->QueryInterface(IID_IPrintAsyncNotifyDataObject, &out), S_OK);
  EXPECT_EQ(out, static_cast<IPrintAsyncNotifyDataObject*>(object));
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);

  auto* callback = new CPrintOEMAsyncNotifyCallback(nullptr);
  EXPECT_EQ(callback->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(callback->OnEventNotify(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(callback->ChannelClosed(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(callback->Release(), 1u);
  EXPECT_EQ(callback->Release(), 0u);
}

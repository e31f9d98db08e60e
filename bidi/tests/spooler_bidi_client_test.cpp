/*
 * Checks the pen status query twice, through SpoolerBidiClient and through the COM request and
 * spooler objects of the bidi interface. The fixture plants the monitor's answers in the registry,
 * and a "Get" on the bound queue returns them as one reply. A device has to be bound before a
 * request is sent; without that the client gives its default and SendRecv fails with E_HANDLE.
 * Failures show up as default values plus an HRESULT in the last error.
 */
#include "bidi/spooler_bidi_client.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/bidispl.h"
#include "win32/com.h"
#include "win32/registry.h"

namespace {


class SpoolerBidi : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Gpd(u"tov.gpd").Port(u"USB001").NotOpened();
  }
  // What the monitor's bidi extension answers to a "Get" of the pen status.
  void Answer(const char16_t* schema, DWORD type, const void* data, DWORD size) {
    // The last key of the path is the requested schema; its forward slashes do not separate
    // registry keys. Each value below it is one answer of the reply, with the answer's schema as
    // the value name, so several calls build up one reply.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TovPlatform\\BidiSpl\\Office\\Get\\/Printer/PenStatus", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, schema, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void AnswerInt(const char16_t* schema, DWORD value) { Answer(schema, REG_DWORD, &value, 4); }
};

}  // namespace

// A single request for the pen status brings all four planted answers, and the client picks the
// duplex unit and the input bin from the same reply. The fourth, "/Printer/Other", has no effect
// on the values read here.
TEST_F(SpoolerBidi, PenStatusAndTheOtherAnswersOfTheReply) {
  AnswerInt(u"/Printer/PenStatus", 6);
  AnswerInt(u"/printer/installableoption/duplexunit", 1);  // schemas compare without case
  AnswerInt(u"/Printer/InputBin", 3);
  AnswerInt(u"/Printer/Other", 9);
  SpoolerBidiClient client;
  EXPECT_EQ(client.GetPenStatus(), 0) << "unbound: no request";
  // -1 means that no reply has told of a duplex unit yet, which keeps it apart from a reported 0.
  EXPECT_EQ(client.duplexUnit(), -1);
  ASSERT_TRUE(client.Bind(u"Office"));
  EXPECT_EQ(client.GetPenStatus(), 6);
  EXPECT_EQ(client.duplexUnit(), 1);
  EXPECT_EQ(client.inputBin(), 3);
  client.Unbind();
  EXPECT_FALSE(client.bound());
  // The planted 6 is still in the registry, so 0 shows that Unbind really stops requests.
  EXPECT_EQ(client.GetPenStatus(), 0);
}

TEST_F(SpoolerBidi, AnswersOfOtherTypesOrSchemasAreIgnored) {
  AnswerInt(u"/Printer/InputBin", 2);
  // The size is 4 bytes: one digit and the null, two bytes each. The schema matches but the type
  // is text, so the status stays 0 while the integer beside it is still taken.
  Answer(u"/Printer/PenStatus", REG_SZ, u"7", 4);
  SpoolerBidiClient client;
  ASSERT_TRUE(client.Bind(u"Office"));
  EXPECT_EQ(client.GetPenStatus(), 0);
  EXPECT_EQ(client.inputBin(), 2);
}

TEST_F(SpoolerBidi, FailuresLeaveTheDefaultsAndTheLastError) {
  SpoolerBidiClient client;
  EXPECT_FALSE(client.Bind(u"NoSuchQueue"));
  // The last error holds a full HRESULT, not the plain Win32 code: 1801 becomes 0x80070709. The
  // cast is needed because HRESULT is signed and GetLastError is not.
  EXPECT_EQ(GetLastError(), (DWORD)HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME));
  // Binding succeeds since the queue exists; only the request fails, because this test plants no
  // answer.
  SpoolerBidiClient unanswered;
  ASSERT_TRUE(unanswered.Bind(u"Office"));
  EXPECT_EQ(unanswered.GetPenStatus(), 0) << "the monitor does not know the schema";
  EXPECT_EQ(GetLastError(), (DWORD)HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
}

TEST_F(SpoolerBidi, RequestObjectRules) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IBidiRequest* request = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_BidiRequest, nullptr, CLSCTX_INPROC_SERVER, IID_IBidiRequest, (void**)&request),
            S_OK);
  EXPECT_EQ(request->SetSchema(u""), E_INVALIDARG);
  // Starts at 5 so that the 0 below must have been written by the call. It also shows that the
  // refused empty schema added no entry.
  DWORD count = 5;
  ASSERT_EQ(request->GetEnumCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  LPWSTR schema = nullptr;
  DWORD type = 0;
  BYTE* data = nullptr;
  ULONG size = 0;
  EXPECT_EQ(request->GetOutputData(0, &schema, &type, &data, &size), E_INVALIDARG);
  IBidiSpl* spl = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_BidiSpl, nullptr, CLSCTX_INPROC_SERVER, IID_IBidiSpl, (void**)&spl), S_OK);
  ASSERT_EQ(request->SetSchema(u"/Printer/PenStatus"), S_OK);
  // The same request is sent again after BindDevice and then succeeds, so a failed send does not
  // use it up.
  EXPECT_EQ(spl->SendRecv(BIDI_ACTION_GET, request), E_HANDLE) << "not bound";
  ASSERT_EQ(spl->BindDevice(u"Office", BIDI_ACCESS_USER), S_OK);
  // Planted after BindDevice and still found, so the answer is looked up when the request is sent.
  AnswerInt(u"/Printer/PenStatus", 4);
  ASSERT_EQ(spl->SendRecv(BIDI_ACTION_GET, request), S_OK);
  // Starts as a failure so that S_OK has to come from GetResult. The return of SendRecv and the
  // result kept in the request are separate and both are checked.
  HRESULT result = E_FAIL;
  ASSERT_EQ(request->GetResult(&result), S_OK);
  EXPECT_EQ(result, S_OK);
  ASSERT_EQ(request->GetOutputData(0, &schema, &type, &data, &size), S_OK);
  EXPECT_EQ(std::u16string(schema), u"/Printer/PenStatus");
  EXPECT_EQ(type, (DWORD)BIDI_INT);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(data), 4);
  // The caller owns the schema and the data that GetOutputData hands out and must free both with
  // the COM allocator. The interfaces are released before CoUninitialize, since COM objects must
  // not be used after it.
  CoTaskMemFree(schema);
  CoTaskMemFree(data);
  EXPECT_EQ(spl->UnbindDevice(), S_OK);
  spl->Release();
  request->Release();
  CoUninitialize();
}

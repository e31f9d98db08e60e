#include "bidi/spooler_bidi_client.h"

#include <cstring>
#include <string>

#include "foundation/com_init.h"
#include "win32/bidispl.h"
#include "win32/com.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace {

void FailWith(HRESULT hr) { SetLastError(static_cast<DWORD>(hr)); }

COMWrapper* ThreadCom() { return GetThreadComWrapper(GetCurrentThreadId()); }

}  // namespace

SpoolerBidiClient::~SpoolerBidiClient() {
  if (bidiSpl_ != nullptr || comInitialised_) Unbind();
}

bool SpoolerBidiClient::Bind(const char16_t* printerName) {
  if (bound_) return true;
  if (!comInitialised_) {
    COMWrapper* com = ThreadCom();
    if (com != nullptr) {
      com->Initialize(COINIT_APARTMENTTHREADED);
      comInitialised_ = true;
    }
  }
  IBidiSpl* spl = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_BidiSpl, nullptr, CLSCTX_INPROC_SERVER, IID_IBidiSpl,
                                reinterpret_cast<void**>(&spl));
  if (FAILED(hr) || spl == nullptr) {
    FailWith(FAILED(hr) ? hr : E_FAIL);
    return false;
  }
  bidiSpl_ = spl;
  hr = spl->BindDevice(printerName, BIDI_ACCESS_USER);
  if (FAILED(hr)) {
    FailWith(hr);
    return false;
  }
  bound_ = true;
  return true;
}

void SpoolerBidiClient::Unbind() {
  if (bidiSpl_ != nullptr) {
    if (bound_) bidiSpl_->UnbindDevice();
    bidiSpl_->Release();
    bidiSpl_ = nullptr;
  }
  bound_ = false;
  if (comInitialised_) {
    COMWrapper* com = ThreadCom();
    if (com != nullptr) com->Uninitialize();
    comInitialised_ = false;
  }
}

int32_t SpoolerBidiClient::GetPenStatus() {
  penStatus_ = 0;
  if (!bound_ || bidiSpl_ == nullptr) return 0;
  IBidiRequest* request = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_BidiRequest, nullptr, CLSCTX_INPROC_SERVER, IID_IBidiRequest,
                                reinterpret_cast<void**>(&request));
  if (FAILED(hr) || request == nullptr) {
    FailWith(FAILED(hr) ? hr : E_FAIL);
    return penStatus_;
  }
  hr = request->SetSchema(u"/Printer/PenStatus");
  if (SUCCEEDED(hr) && requestParameter_ != 0)
    hr = request->SetInputData(BIDI_INT, reinterpret_cast<const BYTE*>(&requestParameter_), 4);
  if (FAILED(hr)) {
    FailWith(hr);
    request->Release();
    return penStatus_;
  }
  hr = bidiSpl_->SendRecv(BIDI_ACTION_GET, request);
  if (FAILED(hr)) {
    FailWith(hr);
  } else {
    HRESULT result = E_FAIL;
    DWORD count = 0;
    if (SUCCEEDED(request->GetResult(&result)) && SUCCEEDED(result) && SUCCEEDED(request->GetEnumCount(&count))) {
      static constexpr struct {
        const char16_t* schema;
        int32_t SpoolerBidiClient::*member;
      } kAnswers[] = {{u"/Printer/PenStatus", &SpoolerBidiClient::penStatus_},
                      {u"/Printer/Installableoption/Duplexunit", &SpoolerBidiClient::duplexUnit_},
                      {u"/Printer/InputBin", &SpoolerBidiClient::inputBin_}};
      for (DWORD i = 0; i < count; ++i) {
        LPWSTR schema = nullptr;
        DWORD type = 0;
        BYTE* data = nullptr;
        ULONG size = 0;
        if (FAILED(request->GetOutputData(i, &schema, &type, &data, &size))) continue;
        if (type == BIDI_INT && schema != nullptr && data != nullptr && size >= 4) {
          for (const auto& answer : kAnswers) {
            if (lstrcmpiW(schema, answer.schema) == 0) {
              int32_t value = 0;
              std::memcpy(&value, data, 4);
              this->*answer.member = value;
            }
          }
        }
        CoTaskMemFree(schema);
        CoTaskMemFree(data);
      }
    } else if (FAILED(result)) {
      FailWith(result);
    }
  }
  request->Release();
  return penStatus_;
}

// The device's colour-usage log, read and reset through the device-I/O
// server, and the device-I/O test of a directly connected device.
#include <cstring>
#include <string>

#include "bidi/device_io.h"
#include "color_usage_log.h"
#include "foundation/printer_port.h"
#include "printer_services.h"
#include "settings/coreui/oem_cui_core_helper.h"

namespace {

constexpr const char16_t kColorUsageLogOid[] = u"1.1.6.5.28.32";
constexpr const char16_t kColorUsageLogValue[] = u"hrColorUsageLog";

bool Printable(BYTE b) { return b >= 0x20 && b < 0x7F; }

// The device-I/O server's session for the queue, set up as the page's
// requests need it: opened by the queue's name, then told the community
// (a secondary raw port's own, or the one published for the device).
// Null when the server is missing or cannot reach the device.
IDeviceIoSnmpSession* OpenSession(const char16_t* printerName) {
  IDeviceIoSnmpSession* channel = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, CLSCTX_ALL, IID_IDeviceIoSnmpSession,
                              reinterpret_cast<void**>(&channel))) ||
      !channel)
    return nullptr;
  if (FAILED(channel->Renew(printerName))) {
    channel->Release();
    return nullptr;
  }
  return channel;
}

HRESULT Configure(IDeviceIoSnmpSession* channel, const char16_t* printerName) {
  // Only a secondary raw port has a community of its own; otherwise the
  // server uses the one published for the device.
  std::u16string community;
  {
    PrinterPort port(printerName, nullptr);
    if (port.ResolvePortData() && port.IsSecondaryRawPort()) community = port.GetSnmpCommunity();
  }
  const DWORD keep = 0xFFFFFFFF;
  return channel->Configure(community.empty() ? nullptr : community.c_str(), 0, 1, keep, keep, keep, keep);
}

}  // namespace

bool DeviceAnswersThroughDeviceIo(const char16_t* printerName) {
  if (!printerName || !*printerName) return false;
  // The sheet's thread may not have COM yet; what this call starts, it ends.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IDeviceIoSnmpSession* channel = nullptr;
  bool answered = false;
  try {
    channel = OpenSession(printerName);
    if (channel) {
      answered = SUCCEEDED(Configure(channel, printerName));
      channel->Close();
      channel->Release();
    }
  } catch (...) {
    answered = false;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return answered;
}

int CPrinterServices::PrintColorUsageLog() {
  IDeviceIoSnmpSession* channel = nullptr;
  IDeviceIoVariableList* request = nullptr;
  try {
    channel = OpenSession(printerName_);
    if (!channel) return 0;
    Configure(channel, printerName_);
    if (FAILED(CoCreateInstance(CLSID_DeviceIoVariableList, nullptr, CLSCTX_ALL, IID_IDeviceIoVariableList,
                                reinterpret_cast<void**>(&request))) ||
        !request) {
      channel->Close();
      channel->Release();
      return 0;
    }
    request->Clear();
    request->SetOid(0, kColorUsageLogOid);
    HRESULT status = E_FAIL;
    if (SUCCEEDED(channel->Get(request)) && SUCCEEDED(request->GetStatus(0, &status)) && status == S_OK) {
      BYTE type = 0;
      BYTE* data = nullptr;
      DWORD length = 0;
      if (SUCCEEDED(request->GetValue(0, &type, &data, &length))) StoreColorUsageLog(type, data, length);
      if (data) CoTaskMemFree(data);
    }
    // The device starts a new log once it is told 2.
    request->Clear();
    request->SetOid(0, kColorUsageLogOid);
    const BYTE two[4] = {2, 0, 0, 0};
    request->SetValue(0, 2, two, sizeof two);
    channel->Set(request);
    request->GetStatus(0, &status);
    channel->Close();
    request->Clear();
    request->Release();
    channel->Release();
    return 1;
  } catch (...) {
    if (request) request->Release();
    if (channel) channel->Release();
    return 0;
  }
}

void CPrinterServices::StoreColorUsageLog(int type, const BYTE* data, DWORD length) {
  // The sheet's own handle of the queue carries the right to change its data.
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
  if (!printer) return;
  auto storeText = [&](const std::u16string& text) {
    SetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), DWORD(2 * (text.size() + 1)));
  };
  auto widened = [](const BYTE* from, DWORD n) {
    std::u16string text;
    for (DWORD i = 0; i < n; ++i) text.push_back(char16_t(from[i]));
    // A closing zero byte is the text's end, not a character of it.
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
  };
  if (type == 0 || type == 4 || type == 5) {
    BYTE old[100] = {};
    DWORD oldType = 0, needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), &oldType, old, sizeof old, &needed);
    auto printable = [&](DWORD from) {
      for (DWORD i = from; i < length; ++i)
        if (!Printable(data[i]) && !(data[i] == 0 && i + 1 == length)) return false;
      return true;
    };
    if (length == 0 || !data) {
      storeText(u"");
    } else if (length >= 2 && data[0] == 1 && (data[1] == 21 || data[1] == 11) && printable(2)) {
      storeText(widened(data + 2, length - 2));
    } else if (length >= 2 && data[0] == 2 && data[1] == 78) {
      std::u16string text;
      for (DWORD i = 2; i + 1 < length; i += 2) text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
      while (!text.empty() && text.back() == 0) text.pop_back();
      storeText(text);
    } else if (printable(0) || oldType == REG_SZ) {
      storeText(widened(data, length));
    } else {
      SetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), REG_BINARY, const_cast<BYTE*>(data), length);
    }
  } else if ((type == 1 || type == 2 || type == 8) && data && length == 4) {
    DWORD value = 0;
    std::memcpy(&value, data, 4);
    SetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                    sizeof value);
  }
}

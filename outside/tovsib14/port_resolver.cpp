// The device-I/O server's port resolver: a queue's port to a device address,
// from the port monitor's data.
#include <cstring>
#include <string>

#include "foundation/printer_port.h"
#include "variable_list.h"

namespace tovsib14 {
namespace {

LPWSTR CopyToTaskMem(const std::u16string& text) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return out;
}

class PortResolver final : public IDeviceIoPortResolver {
 public:
  PortResolver() { ++g_objects; }
  ~PortResolver() { --g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDeviceIoPortResolver) {
      *ppv = static_cast<IDeviceIoPortResolver*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Classify(LPCWSTR printerName, LPCWSTR portName, DWORD* transportFlags,
                                     DWORD* portData) override {
    if (!portName || !transportFlags || !portData) return E_POINTER;
    *transportFlags = 0;
    *portData = 0;
    classified_ = false;
    PrinterPort port(printerName ? printerName : u"", portName);
    if (!port.ResolvePortData() || port.hostAddress().empty()) return DEVIO_E_BADADDRESS;
    address_ = port.hostAddress();
    parameter_ = static_cast<DWORD>(port.portNumber());
    flags_ = port.kind() == PORT_KIND_HOST_NAME ? kDeviceIoHostName : kDeviceIoIpAddress;
    classified_ = true;
    *transportFlags = flags_;
    *portData = parameter_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAddress1(LPWSTR* address) override { return Address(kDeviceIoTransport1, address, nullptr); }
  HRESULT STDMETHODCALLTYPE GetAddress2(LPWSTR* address, DWORD* parameter) override {
    return Address(kDeviceIoIpAddress, address, parameter);
  }
  HRESULT STDMETHODCALLTYPE GetAddress4(LPWSTR* address, DWORD* parameter) override {
    return Address(kDeviceIoHostName, address, parameter);
  }
  HRESULT STDMETHODCALLTYPE GetAddress8(LPWSTR* address, DWORD* parameter) override {
    return Address(kDeviceIoTransport8, address, parameter);
  }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeviceId(LPWSTR* deviceId) override {
    if (!deviceId) return E_POINTER;
    *deviceId = nullptr;
    return DEVIO_E_BADADDRESS;  // direct connections are not served here
  }
  HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAddressDirect(LPWSTR* address, DWORD* parameter) override {
    return Address(kDeviceIoDirect, address, parameter);
  }

 private:
  HRESULT Address(DWORD kind, LPWSTR* address, DWORD* parameter) {
    if (!address) return E_POINTER;
    *address = nullptr;
    if (parameter) *parameter = 0;
    if (!classified_ || !(flags_ & kind)) return DEVIO_E_BADADDRESS;
    *address = CopyToTaskMem(address_);
    if (!*address) return E_OUTOFMEMORY;
    if (parameter) *parameter = parameter_;
    return S_OK;
  }

  std::atomic<ULONG> refs_{1};
  bool classified_ = false;
  std::u16string address_;
  DWORD parameter_ = 0;
  DWORD flags_ = 0;
};

}  // namespace

IUnknown* NewPortResolver() { return static_cast<IDeviceIoPortResolver*>(new PortResolver()); }

}  // namespace tovsib14

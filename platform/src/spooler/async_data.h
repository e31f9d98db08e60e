// A data object of the asynchronous UI channel over bytes it owns: what came
// from a peer, or a reply on its way to one.
#pragma once
#include <atomic>
#include <vector>

#include "win32/spooler.h"

namespace platform::spooler {

class BytesDataObject : public IPrintAsyncNotifyDataObject {
 public:
  BytesDataObject(GUID type, std::vector<BYTE> data) : type_(type), data_(std::move(data)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintAsyncNotifyDataObject) {
      AddRef();
      *out = static_cast<IPrintAsyncNotifyDataObject*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** data, ULONG* size, PrintAsyncNotificationType** type) override {
    if (!data || !size || !type) return E_INVALIDARG;
    *data = data_.empty() ? nullptr : data_.data();
    *size = static_cast<ULONG>(data_.size());
    *type = &type_;
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseData() override {
    Release();
    return S_OK;
  }

 private:
  virtual ~BytesDataObject() = default;
  GUID type_;
  std::vector<BYTE> data_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace platform::spooler

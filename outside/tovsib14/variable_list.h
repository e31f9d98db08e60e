// The device-I/O server's variable list: OIDs of one request and their answers.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "bidi/device_io.h"

namespace tovsib14 {

extern std::atomic<long> g_objects;

struct VariableEntry {
  std::u16string oid;
  BYTE type = 0;
  std::vector<BYTE> data;
  HRESULT status = DEVIO_E_FAILED;  // not asked yet
};

class VariableList final : public IDeviceIoVariableList {
 public:
  VariableList() { ++g_objects; }
  ~VariableList() { --g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override;
  HRESULT STDMETHODCALLTYPE AddOid(LPCWSTR oid) override;
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOid(LONG index, LPCWSTR oid) override;
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOid(LONG index, LPWSTR* oid) override;
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetValue(LONG index, BYTE type, const BYTE* data, DWORD length) override;
  HRESULT STDMETHODCALLTYPE GetValue(LONG index, BYTE* type, BYTE** data, DWORD* length) override;
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStatus(LONG index, HRESULT* status) override;

  std::vector<VariableEntry>& entries() { return entries_; }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<VariableEntry> entries_;
};

// The VariableList behind an interface pointer made by this module, or null.
VariableList* FromInterface(IDeviceIoVariableList* list);

}  // namespace tovsib14

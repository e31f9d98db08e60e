#include "variable_list.h"

#include <cstring>

namespace tovsib14 {

std::atomic<long> g_objects{0};

namespace {
constexpr LONG kMaxEntries = 4096;

LPWSTR CopyToTaskMem(const std::u16string& text) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (!out) return nullptr;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return out;
}
}  // namespace

HRESULT VariableList::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDeviceIoVariableList) {
    *ppv = static_cast<IDeviceIoVariableList*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG VariableList::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT VariableList::GetCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(entries_.size());
  return S_OK;
}

HRESULT VariableList::AddOid(LPCWSTR oid) {
  return SetOid(static_cast<LONG>(entries_.size()), oid);
}

HRESULT VariableList::SetOid(LONG index, LPCWSTR oid) {
  if (!oid) return E_POINTER;
  if (index < 0 || index >= kMaxEntries) return DEVIO_E_BADINDEX;
  if (static_cast<size_t>(index) >= entries_.size()) entries_.resize(index + 1);
  entries_[index] = VariableEntry{};
  entries_[index].oid = oid;
  return S_OK;
}

HRESULT VariableList::Clear() {
  entries_.clear();
  return S_OK;
}

HRESULT VariableList::GetOid(LONG index, LPWSTR* oid) {
  if (!oid) return E_POINTER;
  *oid = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return DEVIO_E_BADINDEX;
  *oid = CopyToTaskMem(entries_[index].oid);
  return *oid ? S_OK : E_OUTOFMEMORY;
}

HRESULT VariableList::SetValue(LONG index, BYTE type, const BYTE* data, DWORD length) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return DEVIO_E_BADINDEX;
  if (length && !data) return E_POINTER;
  VariableEntry& e = entries_[index];
  e.type = type;
  e.data.assign(data, data + length);
  return S_OK;
}

HRESULT VariableList::GetValue(LONG index, BYTE* type, BYTE** data, DWORD* length) {
  if (!type || !data || !length) return E_POINTER;
  *type = 0;
  *data = nullptr;
  *length = 0;
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return DEVIO_E_BADINDEX;
  const VariableEntry& e = entries_[index];
  if (e.status < 0) return e.status;
  *type = e.type;
  if (!e.data.empty()) {
    *data = static_cast<BYTE*>(CoTaskMemAlloc(e.data.size()));
    if (!*data) return E_OUTOFMEMORY;
    std::memcpy(*data, e.data.data(), e.data.size());
    *length = static_cast<DWORD>(e.data.size());
  }
  return S_OK;
}

HRESULT VariableList::GetStatus(LONG index, HRESULT* status) {
  if (!status) return E_POINTER;
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return DEVIO_E_BADINDEX;
  *status = entries_[index].status;
  return S_OK;
}

VariableList* FromInterface(IDeviceIoVariableList* list) {
  // Only lists of this module reach the session; a foreign list is refused.
  return dynamic_cast<VariableList*>(list);
}

}  // namespace tovsib14

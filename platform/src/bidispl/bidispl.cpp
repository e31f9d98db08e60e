// The spooler's bidi objects (CLSID_BidiSpl, CLSID_BidiRequest), served by
// the platform itself; answers come from the settings described in
// win32/bidispl.h.
#include "win32/bidispl.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 protected:
  virtual ~RefCounted() = default;
  HRESULT Query(REFIID riid, const GUID& own, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      AddRef();
      *ppv = static_cast<Interface*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

struct Answer {
  std::u16string schema;
  DWORD type = BIDI_NULL;
  std::vector<BYTE> data;
};

class BidiRequest final : public RefCounted<IBidiRequest> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Query(riid, IID_IBidiRequest, ppv);
  }
  HRESULT STDMETHODCALLTYPE SetSchema(LPCWSTR pszSchema) override {
    if (pszSchema == nullptr || pszSchema[0] == 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    schema_ = pszSchema;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetInputData(const DWORD dwType, const BYTE* pData, const UINT uSize) override {
    if (dwType > BIDI_BLOB || (uSize != 0 && pData == nullptr)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    inputType_ = dwType;
    input_.assign(pData, pData + uSize);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResult(HRESULT* phr) override {
    if (phr == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *phr = result_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOutputData(const DWORD dwIndex, LPWSTR* ppszSchema, DWORD* pdwType, BYTE** ppData,
                                          ULONG* uSize) override {
    if (ppszSchema == nullptr || pdwType == nullptr || ppData == nullptr || uSize == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    if (dwIndex >= answers_.size()) return E_INVALIDARG;
    const Answer& a = answers_[dwIndex];
    size_t schemaBytes = (a.schema.size() + 1) * sizeof(char16_t);
    auto* schema = static_cast<LPWSTR>(CoTaskMemAlloc(schemaBytes));
    auto* data = a.data.empty() ? nullptr : static_cast<BYTE*>(CoTaskMemAlloc(a.data.size()));
    if (schema == nullptr || (!a.data.empty() && data == nullptr)) {
      CoTaskMemFree(schema);
      CoTaskMemFree(data);
      return E_OUTOFMEMORY;
    }
    std::memcpy(schema, a.schema.c_str(), schemaBytes);
    if (data != nullptr) std::memcpy(data, a.data.data(), a.data.size());
    *ppszSchema = schema;
    *pdwType = a.type;
    *ppData = data;
    *uSize = static_cast<ULONG>(a.data.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEnumCount(DWORD* pdwTotal) override {
    if (pdwTotal == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *pdwTotal = static_cast<DWORD>(answers_.size());
    return S_OK;
  }

  std::u16string Schema() {
    std::lock_guard<std::mutex> lock(mutex_);
    return schema_;
  }
  void SetAnswers(HRESULT result, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    answers_ = std::move(answers);
  }

 private:
  std::mutex mutex_;
  std::u16string schema_;
  DWORD inputType_ = BIDI_NULL;
  std::vector<BYTE> input_;
  HRESULT result_ = E_PENDING;
  std::vector<Answer> answers_;
};

class BidiSpl final : public RefCounted<IBidiSpl> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return Query(riid, IID_IBidiSpl, ppv); }
  HRESULT STDMETHODCALLTYPE BindDevice(const LPCWSTR pszDeviceName, const DWORD dwAccess) override {
    if (pszDeviceName == nullptr || pszDeviceName[0] == 0) return E_INVALIDARG;
    if (dwAccess != BIDI_ACCESS_USER && dwAccess != BIDI_ACCESS_ADMINISTRATOR) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!printer_.empty()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess =
        static_cast<ACCESS_MASK>(dwAccess == BIDI_ACCESS_ADMINISTRATOR ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE);
    HANDLE handle = nullptr;
    if (!OpenPrinterW(pszDeviceName, &handle, &defaults)) return HRESULT_FROM_WIN32(GetLastError());
    ClosePrinter(handle);
    printer_ = pszDeviceName;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnbindDevice() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (printer_.empty()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    printer_.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendRecv(const LPCWSTR pszAction, IBidiRequest* pRequest) override {
    if (pszAction == nullptr || pRequest == nullptr) return E_INVALIDARG;
    auto* request = dynamic_cast<BidiRequest*>(pRequest);
    if (request == nullptr) return E_INVALIDARG;
    std::u16string printer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      printer = printer_;
    }
    if (printer.empty()) return E_HANDLE;
    std::u16string schema = request->Schema();
    if (schema.empty()) return E_INVALIDARG;
    std::u16string path = u"Software\\TovPlatform\\BidiSpl\\" + printer + u"\\" + pszAction + u"\\" + schema;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      request->SetAnswers(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), {});
      return S_OK;
    }
    std::vector<Answer> answers;
    for (DWORD index = 0;; ++index) {
      char16_t name[256];
      DWORD nameChars = 256, type = 0, size = 0;
      if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
      Answer a;
      a.schema.assign(name, nameChars);
      a.data.resize(size);
      nameChars = 256;
      if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type, a.data.data(), &size) != ERROR_SUCCESS) break;
      a.data.resize(size);
      if (type == REG_DWORD) {
        a.type = BIDI_INT;
      } else if (type == REG_SZ) {
        a.type = BIDI_STRING;
      } else if (type == REG_BINARY) {
        a.type = BIDI_BLOB;
      } else {
        continue;
      }
      answers.push_back(std::move(a));
    }
    RegCloseKey(key);
    request->SetAnswers(S_OK, std::move(answers));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MultiSendRecv(const LPCWSTR, IBidiRequestContainer*) override { return E_NOTIMPL; }

 private:
  std::mutex mutex_;
  std::u16string printer_;
};

template <class T>
HRESULT Create(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  auto* object = new (std::nothrow) T();
  if (object == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

struct RegisterClasses {
  RegisterClasses() {
    platform::RegisterBuiltinClass(CLSID_BidiSpl, Create<BidiSpl>);
    platform::RegisterBuiltinClass(CLSID_BidiRequest, Create<BidiRequest>);
  }
} g_registerClasses;

}  // namespace

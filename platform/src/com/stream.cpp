// A growable memory stream (CreateStreamOnHGlobal with a null handle).
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "win32/com.h"

namespace {

struct Buffer {
  std::mutex mutex;
  std::vector<uint8_t> bytes;
};

class MemoryStream final : public IStream {
 public:
  explicit MemoryStream(std::shared_ptr<Buffer> buffer) : buffer_(std::move(buffer)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    const auto& b = buffer_->bytes;
    ULONG n = 0;
    if (pos_ < b.size()) n = static_cast<ULONG>(std::min<uint64_t>(cb, b.size() - pos_));
    if (n) std::memcpy(pv, b.data() + pos_, n);
    pos_ += n;
    if (pcbRead) *pcbRead = n;
    return n < cb ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    try {
      std::lock_guard<std::mutex> lock(buffer_->mutex);
      auto& b = buffer_->bytes;
      if (pos_ + cb > b.size()) b.resize(pos_ + cb);
      if (cb) std::memcpy(b.data() + pos_, pv, cb);
      pos_ += cb;
    } catch (const std::bad_alloc&) {
      if (pcbWritten) *pcbWritten = 0;
      return STG_E_MEDIUMFULL;
    }
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(buffer_->bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<uint64_t>(target);
    if (newPos) newPos->QuadPart = pos_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    try {
      std::lock_guard<std::mutex> lock(buffer_->mutex);
      buffer_->bytes.resize(size.QuadPart);
    } catch (...) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (!target) return STG_E_INVALIDPOINTER;
    std::vector<uint8_t> chunk;
    {
      std::lock_guard<std::mutex> lock(buffer_->mutex);
      const auto& b = buffer_->bytes;
      uint64_t n = pos_ < b.size() ? std::min<uint64_t>(cb.QuadPart, b.size() - pos_) : 0;
      chunk.assign(b.begin() + static_cast<ptrdiff_t>(pos_), b.begin() + static_cast<ptrdiff_t>(pos_ + n));
      pos_ += n;
    }
    ULONG written = 0;
    HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &written);
    if (pcbRead) pcbRead->QuadPart = chunk.size();
    if (pcbWritten) pcbWritten->QuadPart = written;
    return FAILED(hr) ? hr : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    st->type = STGTY_STREAM;
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    st->cbSize.QuadPart = buffer_->bytes.size();
    st->grfMode = STGM_READWRITE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    auto* clone = new (std::nothrow) MemoryStream(buffer_);
    if (!clone) return E_OUTOFMEMORY;
    clone->pos_ = pos_;
    *out = clone;
    return S_OK;
  }

 private:
  std::shared_ptr<Buffer> buffer_;
  uint64_t pos_ = 0;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  if (hGlobal) return E_INVALIDARG;  // streams own their memory here
  try {
    *ppstm = new MemoryStream(std::make_shared<Buffer>());
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM, HGLOBAL* phglobal) {
  if (phglobal) *phglobal = nullptr;
  return E_NOTIMPL;
}

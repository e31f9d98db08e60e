// A memory stream over a global memory block (CreateStreamOnHGlobal): the
// block holds the bytes, grows with GlobalReAlloc, and is freed with the
// stream when the creator asked for it.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "win32/com.h"
#include "win32/memory.h"

namespace {

// The bytes of a stream and its clones.
struct Buffer {
  std::mutex mutex;
  HGLOBAL block = nullptr;
  uint64_t size = 0;  // the stream's size; the block may be larger
  bool deleteOnRelease = false;

  ~Buffer() {
    if (deleteOnRelease && block) GlobalFree(block);
  }
  // Makes room for at least n bytes; false when memory runs out.
  bool Reserve(uint64_t n) {
    SIZE_T have = GlobalSize(block);
    if (n <= have) return true;
    SIZE_T want = static_cast<SIZE_T>(std::max<uint64_t>(n, uint64_t(have) * 2));
    HGLOBAL grown = GlobalReAlloc(block, want, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return false;
    block = grown;
    return true;
  }
  // Runs f(bytes) with the block locked.
  template <class F>
  auto Locked(F f) {
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    struct Unlock {
      HGLOBAL h;
      ~Unlock() { GlobalUnlock(h); }
    } unlock{block};
    return f(p);
  }
};

class MemoryStream final : public IStream {
 public:
  explicit MemoryStream(std::shared_ptr<Buffer> buffer) : buffer_(std::move(buffer)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == kIID_Self) {  // not AddRef'd: lets GetHGlobalFromStream find its block
      *ppv = this;
      return S_OK;
    }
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
    ULONG n = 0;
    if (pos_ < buffer_->size) n = static_cast<ULONG>(std::min<uint64_t>(cb, buffer_->size - pos_));
    if (n) buffer_->Locked([&](uint8_t* p) { std::memcpy(pv, p + pos_, n); });
    pos_ += n;
    if (pcbRead) *pcbRead = n;
    return n < cb ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    {
      std::lock_guard<std::mutex> lock(buffer_->mutex);
      if (!buffer_->Reserve(pos_ + cb)) {
        if (pcbWritten) *pcbWritten = 0;
        return STG_E_MEDIUMFULL;
      }
      buffer_->Locked([&](uint8_t* p) {
        if (pos_ > buffer_->size) std::memset(p + buffer_->size, 0, pos_ - buffer_->size);  // a gap after a seek
        if (cb) std::memcpy(p + pos_, pv, cb);
      });
      pos_ += cb;
      buffer_->size = std::max(buffer_->size, pos_);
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
      case STREAM_SEEK_END: base = static_cast<int64_t>(buffer_->size); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<uint64_t>(target);
    if (newPos) newPos->QuadPart = pos_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    if (!buffer_->Reserve(size.QuadPart)) return STG_E_MEDIUMFULL;
    if (size.QuadPart > buffer_->size)
      buffer_->Locked([&](uint8_t* p) { std::memset(p + buffer_->size, 0, size.QuadPart - buffer_->size); });
    buffer_->size = size.QuadPart;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (!target) return STG_E_INVALIDPOINTER;
    std::vector<uint8_t> chunk;
    {
      std::lock_guard<std::mutex> lock(buffer_->mutex);
      uint64_t n = pos_ < buffer_->size ? std::min<uint64_t>(cb.QuadPart, buffer_->size - pos_) : 0;
      buffer_->Locked([&](uint8_t* p) { chunk.assign(p + pos_, p + pos_ + n); });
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
    st->cbSize.QuadPart = buffer_->size;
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

 HGLOBAL Block() {
    std::lock_guard<std::mutex> lock(buffer_->mutex);
    return buffer_->block;
  }
  static constexpr GUID kIID_Self = {0x2d0c9a51, 0x7f3e, 0x4b1a, {0x8c, 0x55, 0x19, 0xe2, 0x6a, 0x03, 0xd4, 0x7b}};

 private:
  std::shared_ptr<Buffer> buffer_;
  uint64_t pos_ = 0;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  try {
    auto buffer = std::make_shared<Buffer>();
    if (hGlobal) {
      SIZE_T size = GlobalSize(hGlobal);
      if (size == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
      buffer->block = hGlobal;
      buffer->size = size;  // the block's bytes are the stream's first contents
      buffer->deleteOnRelease = fDeleteOnRelease != FALSE;
    } else {
      buffer->block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
      if (!buffer->block) return E_OUTOFMEMORY;
      buffer->deleteOnRelease = fDeleteOnRelease != FALSE;
    }
    *ppstm = new MemoryStream(std::move(buffer));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
  if (!phglobal) return E_INVALIDARG;
  *phglobal = nullptr;
  MemoryStream* self = nullptr;
  if (!pstm || FAILED(pstm->QueryInterface(MemoryStream::kIID_Self, reinterpret_cast<void**>(&self)))) return E_INVALIDARG;
  *phglobal = self->Block();
  return S_OK;
}

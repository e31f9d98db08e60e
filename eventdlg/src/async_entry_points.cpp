// What the user's session runs for the spooler's requests: each entry point
// gets the custom data that followed the request text, in a block of its
// own whose size says how much may be read, and returns its reply text in a
// fresh block the session frees.
#include <cstring>
#include <memory>
#include <vector>

#include "dialog_bytes.h"
#include "eventdlg/event_dialogs.h"
#include "foundation/driver_files.h"
#include "foundation/vorla_ini_helper.h"
#include "win32/windows.h"

namespace eventdlg {

using detail::TextAt;
using detail::U32;

namespace {

constexpr size_t kReplyBytes = 520;
// The largest sheet list a preview may announce.
constexpr uint64_t kMaxPageBytes = 2147348224ull;

std::unique_ptr<BYTE[]> CopyOf(const BYTE* data, size_t size) {
  if (!data || CustomDataSize(data) < size) return nullptr;
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
  if (copy) std::memcpy(copy.get(), data, size);
  return copy;
}

void SetU32(BYTE* b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = BYTE(value >> (8 * i));
}

// The preview module of the queue's driver: the driver's own file the INI
// names (the print processor's key and default), never a path the request
// gives.
HMODULE LoadPreviewModule(const std::u16string& queue) {
  if (queue.empty()) return nullptr;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr) || !printer) return nullptr;
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = u"TOVSIB24.DLL";
  CVorlaIniHelper ini;
  if (ini.Open(printer)) ini.GetComponentFileName(name, u"TOVSIB24.DLL", u"Component_F_D");
  HMODULE module = LoadDriverModule(printer, name);
  ClosePrinter(printer);
  return module;
}

}  // namespace

size_t CustomDataSize(const void* data) {
  if (!data) return 0;
  HLOCAL block = LocalHandle(data);
  return block ? LocalSize(block) : 0;
}

LPWSTR ReplyText(const char16_t* text) {
  auto* out = static_cast<LPWSTR>(LocalAlloc(LPTR, kReplyBytes));
  if (!out) return nullptr;
  const size_t n = std::char_traits<char16_t>::length(text);
  std::memcpy(out, text, std::min(n, kReplyBytes / 2 - 1) * sizeof(char16_t));
  return out;
}

DWORD LinkPreviewPages(BYTE* pages, DWORD count) {
  if (!pages || count == 0) return 0;
  DWORD n = 1;
  // A set slot says another record follows; the chain stays marked (no
  // address of this process is ever written into a record).
  for (BYTE* at = pages; n < count && U32(at, Preview::PageLink) != 0; at += Preview::kPageRecordSize) ++n;
  SetU32(pages + size_t(n - 1) * Preview::kPageRecordSize, Preview::PageLink, 0);
  return n;
}

LPWSTR EntryJobStorage(const BYTE* data) {
  OutputDebugStringA("##########  Come to EvtDlgAsyncUIEntryPointJobStorage: !!!!!!!!!!\n");
  if (!data || CustomDataSize(data) < JobStorage::kSize) return ReplyText(u"Cancel");
  StartJobStorageDialog(data);
  return ReplyText(u"Cancel");
}

LPWSTR EntryManualDuplexModal(const BYTE* data) {
  OutputDebugStringA("within EvtDlgAsyncUIEntryPointManualDuplexModal\n");
  std::unique_ptr<BYTE[]> copy = CopyOf(data, ManualDuplex::kSize);
  if (!copy) return data && CustomDataSize(data) >= ManualDuplex::kSize ? nullptr : ReplyText(u"Cancel");
  RunManualDuplexDialog(copy.get(), nullptr);
  return ReplyText(u"Cancel");
}

LPWSTR EntryManualDuplexModeless(const BYTE* data) {
  std::unique_ptr<BYTE[]> copy = CopyOf(data, ManualDuplex::kSize);
  if (!copy) return data && CustomDataSize(data) >= ManualDuplex::kSize ? nullptr : ReplyText(u"Cancel");
  RunManualDuplexOnOwnThread(copy.get());
  return ReplyText(u"Cancel");
}

LPWSTR EntryPrintPreview(const BYTE* data) {
  const size_t size = CustomDataSize(data);
  if (!data || size < Preview::kJobRecordSize) return ReplyText(u"Cancel");
  const DWORD sheets = U32(data, Preview::Sheets);
  const uint64_t pageBytes = uint64_t(sheets) * Preview::kPageRecordSize;
  // The count is the sender's word; the block's size is what was sent.
  if (sheets == 0 || sheets > Preview::kMaxSheets || pageBytes > kMaxPageBytes ||
      Preview::kJobRecordSize + pageBytes > size)
    return ReplyText(u"Cancel");
  // The module gets one block: the job record and its chained page records
  // (each link slot says whether another follows; no address of this
  // process goes into a record).
  std::vector<BYTE> block(data, data + Preview::kJobRecordSize + pageBytes);
  const DWORD chained = LinkPreviewPages(block.data() + Preview::kJobRecordSize, sheets);
  block.resize(Preview::kJobRecordSize + size_t(chained) * Preview::kPageRecordSize);
  SetU32(block.data(), Preview::Sheets, chained);
  SetU32(block.data(), Preview::FirstPage, 1);
  int shown = 0;
  if (HMODULE module = LoadPreviewModule(TextAt(block.data(), Preview::PrinterName, 256))) {
    using Show = BOOL(WINAPI*)(const BYTE* block, DWORD size);
    if (auto show = reinterpret_cast<Show>(GetProcAddress(module, "BDisplayJXPrintPreview")))
      shown = show(block.data(), DWORD(block.size())) ? 1 : 0;
    FreeLibrary(module);
  }
  return ReplyText(shown ? u"OK" : u"Cancel");
}

LPWSTR EntryJobUI(BYTE* data) {
  OutputDebugStringA("##########  Come to EvtDlgAsyncUIEntryPointJobUI: !!!!!!!!!!\n");
  if (!data || CustomDataSize(data) < Warning::kSize) return ReplyText(u"Cancel");
  const INT_PTR ended = ShowWarningDialogInProcess(data);
  // The reply names the button, so the sender can tell the third from Cancel.
  if (ended == IDOK) return ReplyText(u"OK");
  if (ended == Warning::kThirdButton) return ReplyText(u"285");
  return ReplyText(u"Cancel");
}

}  // namespace eventdlg

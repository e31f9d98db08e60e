// The accounting outbox, from both ends. An upload that failed is kept with
// its URL, kind and the server's reason (any text): the entry is listed with
// what was kept, or keeping it was refused with a reason. An entry's file as
// another program may have left it (any bytes): listing it ends, and an
// entry listed names a file inside its own folder.
#include <cstdlib>
#include <string>

#include "accounting/outbox.h"
#include "fuzz_fixture.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/shell.h"

namespace {

void WriteAll(const std::u16string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (!bytes.empty() && (!WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
                         written != bytes.size()))
    std::abort();
  CloseHandle(file);
}

void Empty() {
  for (const accounting::OutboxEntry& e : accounting::ListOutbox()) accounting::RemoveFromOutbox(e.id, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!size) return 0;
  tovfuzz::Queue();  // a system root with a profile folder
  Empty();
  const std::u16string folder = accounting::OutboxFolder();
  if (folder.empty()) std::abort();
  tovfuzz::Bytes in(data + 1, size - 1);
  if (data[0] & 1) {
    // An entry folder whose entry file holds the input.
    SHCreateDirectoryExW(nullptr, (folder + u"\\20261218032600000-00000001-0001").c_str(), nullptr);
    WriteAll(folder + u"\\20261218032600000-00000001-0001\\entry.ini", in.Rest());
    WriteAll(folder + u"\\20261218032600000-00000001-0001\\record.xml", "<record/>");
    for (const accounting::OutboxEntry& e : accounting::ListOutbox()) {
      // One that names another file is listed as refused, with the reason.
      if (e.file.empty()) {
        if (e.state != "refused" || e.error.empty()) std::abort();
        continue;
      }
      const std::u16string own = folder + u"\\" + e.id + u"\\";
      const std::u16string name = e.file.compare(0, own.size(), own) == 0 ? e.file.substr(own.size()) : u"";
      if (name.empty() || name == u"." || name == u".." || name.find_first_of(u"\\/:") != std::u16string::npos)
        std::abort();  // a listed entry would send a file outside the outbox
      if (e.attempts < 0) std::abort();
    }
  } else {
    static const char* const kKinds[] = {"job record", "job file", "intent ticket"};
    const char* kind = kKinds[in.Byte() % 3];
    accounting::UploadUrl url;
    url.secure = in.Byte() & 1;
    url.full = "http://" + in.Narrow();
    const std::string error = in.Narrow();
    const std::u16string copy = u"C:\\tovfuzz-record.xml";
    WriteAll(copy, in.Rest());
    std::string why;
    if (accounting::KeepInOutbox(url, kind, copy, error, &why)) {
      const std::vector<accounting::OutboxEntry> entries = accounting::ListOutbox();
      if (entries.size() != 1) std::abort();
      const accounting::OutboxEntry& e = entries[0];
      // The reason is kept as one line of text.
      std::string line = error;
      for (char& c : line)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
      if (e.url != url.full || e.secure != url.secure || e.kind != kind || e.error != line || e.attempts != 1 ||
          e.state != "waiting")
        std::abort();
    } else if (why.empty()) {
      std::abort();  // a refusal says why
    }
  }
  Empty();
  return 0;
}

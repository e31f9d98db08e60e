// A managed printer list, any bytes, read as the chooser reads a list the
// policy or the user names (as a plain list or, picked by the first byte, as
// a fleet list), nested lists included where they are files of this
// machine. Reading ends in time, and every destination it makes is stored as
// print-path XML that reads back to the same destination.
#include <cstdlib>
#include <string>

#include "fuzz_fixture.h"
#include "hub/printer_list.h"
#include "win32/files.h"

namespace {

constexpr const char16_t* kListPath = u"C:\\tovfuzz-list.xml";

// Nested lists are read from this machine only: a fuzz run names no server.
class LocalListParser : public QPrint::ManagedListParser {
 public:
  void LoadAndParse(QPrint::CustomPrinterListParser& reader, const std::u16string& source) override {
    if (source.find(u"://") != std::u16string::npos || source.rfind(u"\\\\", 0) == 0) return;
    ManagedListParser::LoadAndParse(reader, source);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!size) return 0;
  tovfuzz::Queue();  // a system root for the files, the registry and the XML services
  HANDLE file = CreateFileW(kListPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (size > 1 && (!WriteFile(file, data + 1, DWORD(size - 1), &written, nullptr) || written != size - 1))
    std::abort();
  CloseHandle(file);
  LocalListParser parser;
  parser.SetSourceName(u"Fuzz list");
  DWORD added = 0, entries = 0;
  parser.ParseList(kListPath, &added, [&](QPrint::PrinterEntry&, const QPrint::PrinterFlags&) { ++entries; },
                   data[0] & 1);
  std::u16string name;
  for (DWORD i = 0; QPrint::ManagedListParser::Group* group = parser.GetGroup(i, name); ++i) {
    for (const auto& path : group->paths) {
      const std::string xml = path->ToXml();
      std::unique_ptr<QPrint::PrintPath> back = QPrint::PrintPathFromXml(xml.c_str());
      if (!back || back->ToXml() != xml) std::abort();
    }
  }
  parser.Clear();
  return 0;
}

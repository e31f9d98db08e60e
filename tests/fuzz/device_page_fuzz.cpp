// A device's XML pages, any bytes, as the device-page connections fetch them
// into the device ticket and read values and counts out of them.
#include <cstring>
#include <string>

#include "fuzz_fixture.h"
#include "settings/tickets/device_ticket.h"
#include "settings/tickets/xml_tree_provider.h"

namespace {

// Serves the fuzz input as every page the ticket asks for.
class InputPages : public QPrint::XmlTreeProvider {
 public:
  InputPages(const uint8_t* data, size_t size) : page_(reinterpret_cast<const char*>(data), size) {}
  bool GetXMLTree(const char16_t*, std::u16string, char** text, DWORD* size, int32_t) override {
    char* copy = new char[page_.size() + 1];
    std::memcpy(copy, page_.data(), page_.size());
    copy[page_.size()] = 0;
    *text = copy;
    *size = static_cast<DWORD>(page_.size() + 1);
    return true;
  }
  bool ReleaseTree(char* text) override {
    delete[] text;
    return true;
  }
  bool Initialize(const char16_t*) override { return true; }
  int32_t GetDeviceType() override { return type; }
  int32_t type = QPrint::kDeviceTicketTypeLedm;

 private:
  std::string page_;
};

const char16_t* const kPaths[] = {
    u"/ProductConfig/ProductInformation/MakeAndModel",
    u"/ProductStatus/Status/StatusCategory",
    u"/MediaHandling/InputTray/InputBin",
    u"/ConsumableConfig/ConsumableInfo/ConsumableLabelCode",
    u"/ProductUsageData/PrinterSubunit/TotalImpressions",
    u"/PrintConfig/PrintSettings/Duplex",
    u"ProductInformation",
    u"/Zuv/Entry",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Queue();  // a system root for the COM and XML services
  for (int32_t type : {QPrint::kDeviceTicketTypeLedm, QPrint::kDeviceTicketTypeLegacy}) {
    InputPages pages(data, size);
    pages.type = type;
    QPrint::DeviceTicket* ticket = nullptr;
    QPrint::CreateDeviceTicketForConnection(u"127.0.0.1", &ticket, &pages);
    if (!ticket) continue;
    if (ticket->Initialize(u"127.0.0.1", &pages)) {
      std::u16string text;
      int32_t count = 0;
      for (const char16_t* path : kPaths) {
        ticket->GetValue(path, &text, true);
        ticket->GetValue(path, &text, false);
        ticket->GetChildCount(path, &count);
      }
    }
    delete ticket;
  }
  return 0;
}

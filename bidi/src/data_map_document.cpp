#include "bidi/data_map_document.h"

#include <cstring>
#include <string>

#include "platform/text.h"
#include "win32/windows.h"

namespace udm_datamap {

#define UDM_SINGLE_HEAD                                                                                        \
  u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"                                                                 \
  u"<DataMaps xsi:noNamespaceSchemaLocation=\"......srcDataModelDataMap.xsd\" "                                 \
  u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"

#define UDM_WS_URI u"urn:jx:imaging:con:service:device:DeviceService"

const char16_t kKestrinMakeAndModel[] = UDM_SINGLE_HEAD
    u"<OIDDataMap><StaticDataItem Name=\"Protocol\">OID</StaticDataItem>"
    u"<DataItem Prefix=\"cfg\" Name=\"MakeAndModel\" OID=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\"/>"
    u"</OIDDataMap></DataMaps>";

const char16_t kStandardMakeAndModel[] = UDM_SINGLE_HEAD
    u"<OIDDataMap><StaticDataItem Name=\"Protocol\">OID</StaticDataItem>"
    u"<DataItem Prefix=\"cfg\" Name=\"MakeAndModel\" OID=\"1.3.6.1.2.1.25.3.2.1.3.1\"/>"
    u"</OIDDataMap></DataMaps>";

const char16_t kNetworkDeviceStatus[] = UDM_SINGLE_HEAD
    u"<OIDDataMap><StaticDataItem Name=\"Protocol\">OID</StaticDataItem>"
    u"<DataItem Prefix=\"cfg\" Name=\"hrDeviceStatus\" OID=\"1.3.6.1.2.1.25.3.5.1.1.1\"/>"
    u"</OIDDataMap></DataMaps>";

const char16_t kWsdDeviceStatus[] = UDM_SINGLE_HEAD
    u"<XMLDataMap Protocol=\"WS\"><StaticDataItem Name=\"Protocol\">WS</StaticDataItem>"
    u"<DataItem Prefix=\"cfg\" Name=\"hrDeviceStatus\" URI=\"" UDM_WS_URI
    u"\" XPath=\"//wprt:PrinterPrimaryStateReason\"></DataItem>"
    u"</XMLDataMap></DataMaps>";

const char16_t kWsPrintV20Support[] = UDM_SINGLE_HEAD
    u"<XMLDataMap Protocol=\"WS\"><StaticDataItem Name=\"Protocol\">WS</StaticDataItem>"
    u"<DataItem Prefix=\"PrinterDescription\" Name=\"WSPrintV20\" URI=\"" UDM_WS_URI
    u"\" XPath=\"//wprt20:SupportsWSPrintV20\"></DataItem>"
    u"</XMLDataMap></DataMaps>";

namespace {

struct OidRow {
  const char* oid;
  IppAttributeRow row;
};

constexpr IppAttributeRow kModel{u"MODEL_NAME", u"printer-make-and-model", nullptr, nullptr, true};
constexpr IppAttributeRow kColorant{u"prtMarkerColorantMarkerIndex1", u"print-color-mode-supported", nullptr, nullptr,
                                    false};
constexpr IppAttributeRow kProcessBlack{u"PROCESS_BLACK", u"print-color-mode-supported", nullptr, nullptr, false};
constexpr IppAttributeRow kSpeed{u"prtMediaPathMaxSpeed", u"pages-per-minute", nullptr, nullptr, false};
constexpr IppAttributeRow kPs{u"PS-VERSION", u"ps-version", u"Version 3010.107", u"3010.107", true};
constexpr IppAttributeRow kPclXl{u"PCLXL-VERSION", u"pclxl-version", u"Version 3.0", u"3.0", true};
constexpr IppAttributeRow kColors{u"supply-colors", u"marker-colors", nullptr, nullptr, true};
constexpr IppAttributeRow kDesc{u"prtMarkerSuppliesDesc", u"marker-names", nullptr, nullptr, true};
constexpr IppAttributeRow kLevel{u"prtMarkerSuppliesLevel", u"marker-levels", nullptr, nullptr, true};
constexpr IppAttributeRow kLow{u"prtMarkerSuppliesLowLevel", u"marker-low-levels", nullptr, nullptr, true};
constexpr IppAttributeRow kHigh{u"prtMarkerSuppliesMaxCapacity", u"marker-high-levels", nullptr, nullptr, true};
constexpr IppAttributeRow kState{u"hrPrinterStatus", u"printer-state", nullptr, nullptr, true};
constexpr IppAttributeRow kControl{u"ControlText1", u"printer-state-reasons", nullptr, nullptr, true};
constexpr IppAttributeRow kPunch{u"PunchRegion", u"printer-state-reasons", nullptr, nullptr, true};
constexpr IppAttributeRow kFinisher{u"PHD2-MODEL", u"printer-finisher-description", nullptr, nullptr, false};

#define UDM_FOUR(base, row) {base, row}, {base ".1", row}, {base ".2", row}, {base ".3", row}

const OidRow kRows[] = {
    {"1.3.6.1.2.1.25.3.2.1.3.1", kModel},
    {"1.3.6.1.2.1.43.12.1.1.2.1.1", kColorant},
    {"1.3.6.1.4.1.11.2.3.9.4.2.1.3.3.1.49.0", kProcessBlack},
    {"1.3.6.1.2.1.43.13.4.1.4.1.1", kSpeed},
    {"1.3.6.1.2.1.43.15.1.1.3.1", kPs},
    {"1.3.6.1.2.1.43.15.1.1.5.1", kPclXl},
    {"1.3.6.1.2.1.43.15.1.1.3.1.1", kPs},
    UDM_FOUR("1.3.6.1.2.1.43.11.1.1.4.1", kColors),
    UDM_FOUR("1.3.6.1.2.1.43.11.1.1.6.1", kDesc),
    UDM_FOUR("1.3.6.1.2.1.43.11.1.1.5.1", kLevel),
    UDM_FOUR("1.4.1.10.5.1.3", kLow),
    UDM_FOUR("1.3.6.1.2.1.43.11.1.1.8.1", kHigh),
    {"1.3.6.1.2.1.25.3.5.1.1.1", kState},
    {"1.3.6.1.2.1.43.16.5.1.2.1.0", kControl},
    {"1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.12.2.0", kPunch},
    {"1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.1.0", kFinisher},
};

// Attribute values of the table are plain; the escape keeps the writer
// correct should a value ever carry markup characters.
void AppendEscaped(std::u16string& out, const char16_t* text) {
  for (const char16_t* p = text; *p; ++p) {
    switch (*p) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += *p;
    }
  }
}

void AppendAttribute(std::u16string& out, const char16_t* name, const char16_t* value) {
  out += u' ';
  out += name;
  out += u"=\"";
  AppendEscaped(out, value);
  out += u'"';
}

}  // namespace

const IppAttributeRow* FindIppAttribute(const char* oid) {
  if (!oid || !*oid) return nullptr;
  for (const auto& r : kRows)
    if (std::strcmp(r.oid, oid) == 0) return &r.row;
  return nullptr;
}

}  // namespace udm_datamap

HRESULT GenerateIppDataMapFile(const char16_t* path, const BidiQueryItem* items, int count) {
  if (!path || !*path || !items || count < 1) return E_FAIL;
  try {
    // Attribute order is part of the format: the schema location comes
    // before the namespace declaration, so the text is written directly
    // rather than through a DOM that puts namespace declarations first.
    std::u16string xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        u"<DataMaps xsi:noNamespaceSchemaLocation=\"..\\..\\..\\src\\DataModel\\DataMap.xsd\" "
        u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        u"<IPPDataMap>\n<StaticDataItem Name=\"Protocol\">IPP</StaticDataItem>\n";
    bool found = false;
    for (int i = 0; i < count; ++i) {
      const udm_datamap::IppAttributeRow* row = udm_datamap::FindIppAttribute(items[i].oid.c_str());
      if (!row) continue;
      found = found || row->countsAsFound;
      xml += u"<DataItem";
      udm_datamap::AppendAttribute(xml, u"Name", row->name);
      udm_datamap::AppendAttribute(xml, u"AttributeID", row->attributeId);
      udm_datamap::AppendAttribute(xml, u"Command", u"Get-Printer-Attributes");
      udm_datamap::AppendAttribute(xml, u"JobURI", u"NULL");
      udm_datamap::AppendAttribute(xml, u"Transient", u"false");
      udm_datamap::AppendAttribute(xml, u"LifeSpan", u"300");
      if (row->conversion) {
        xml += u">\n";
        const char16_t* contains[] = {row->contains, u"default"};
        for (const char16_t* c : contains) {
          xml += u"<Conversion";
          udm_datamap::AppendAttribute(xml, u"Value", row->conversion);
          udm_datamap::AppendAttribute(xml, u"Contains", c);
          xml += u"/>\n";
        }
        xml += u"</DataItem>\n";
      } else {
        xml += u"/>\n";
      }
    }
    // Rows that only add detail to an answer asked for otherwise do not make
    // a map worth running on their own.
    if (!found) return E_FAIL;
    xml += u"</IPPDataMap>\n</DataMaps>\n";

    std::string bytes = platform::ToUtf8(xml);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (!ok || written != bytes.size()) return HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// Whether a printer DC's job is journalled as EMF or sent RAW.
#include <vector>

#include "emf_recorder.h"
#include "platform/emf_spool.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"

namespace platform::emf {

// Accepts the prefix in any case followed by exactly one digit: "NT EMF 1.008" passes, while "NT
// EMF 1.00" and "NT EMF 1.0081" do not. The length test comes first, so back() is not reached on
// an empty string.
bool IsEmfDatatype(const std::u16string& datatype) {
  const std::u16string prefix = u"nt emf 1.00";
  return datatype.size() == prefix.size() + 1 && platform::ToLower(datatype.substr(0, prefix.size())) == prefix &&
         datatype.back() >= u'0' && datatype.back() <= u'9';
}

// Each test can only rule EMF out. An empty datatype rules nothing out, but the print processor
// must list EMF.
bool ChooseEmfSpooling(const SpoolKindFacts& f) {
  if (!f.asked) return false;
  if (f.graphicsCaps & GCAPS_DONTJOURNAL) return false;
  if (f.queueAttributes & (PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_DIRECT)) return false;
  if (!f.datatype.empty() && !IsEmfDatatype(f.datatype)) return false;
  return f.processorTakesEmf;
}

bool EmfSpoolingRequested() {
  // EMF unless the machine turns it off (SpoolAsEmf 0).
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOV\\Platform\\EmfSpool", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return true;
  // Starts at 1, and only a REG_DWORD of 0 turns EMF off; a missing value or another type leaves
  // it on.
  DWORD value = 1, type = 0, size = sizeof value;
  bool off = RegQueryValueExW(key, u"SpoolAsEmf", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                 ERROR_SUCCESS &&
             type == REG_DWORD && value == 0;
  RegCloseKey(key);
  return !off;
}

// Each early return leaves the fields not yet reached at their initial values, so a failed query
// still yields facts to decide on.
SpoolKindFacts GatherSpoolKindFacts(HANDLE printer, DWORD graphicsCaps, const char16_t* datatype) {
  SpoolKindFacts f;
  f.graphicsCaps = graphicsCaps;
  f.datatype = datatype ? datatype : u"";
  // The despooler plays EMF jobs, so they are the rule; a document that
  // names an EMF datatype has it even where the machine turned it off.
  f.asked = IsEmfDatatype(f.datatype) || EmfSpoolingRequested();
  DWORD need = 0;
  GetPrinterW(printer, 2, nullptr, 0, &need);
  if (!need) return f;
  std::vector<BYTE> buf(need);
  if (!GetPrinterW(printer, 2, buf.data(), need, &need)) return f;
  // The strings it points to lie in buf, which must outlive their use.
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  f.queueAttributes = info->Attributes;
  if (!info->pPrintProcessor) return f;
  std::u16string processor = info->pPrintProcessor;
  DWORD count = 0;
  need = 0;
  EnumPrintProcessorDatatypesW(nullptr, processor.data(), 1, nullptr, 0, &need, &count);
  if (!need) return f;
  std::vector<BYTE> types(need);
  if (!EnumPrintProcessorDatatypesW(nullptr, processor.data(), 1, types.data(), need, &need, &count)) return f;
  const auto* list = reinterpret_cast<const DATATYPES_INFO_1W*>(types.data());
  for (DWORD i = 0; i < count; ++i)
    if (list[i].pName && platform::EqualsNoCase(list[i].pName, kEmfDatatype)) f.processorTakesEmf = true;
  return f;
}

}  // namespace platform::emf

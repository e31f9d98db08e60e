// A helper module for the event-mapping tests. Every export appends
// "<tag>:<export>" to the environment variable TOV_DEM_CALLS, so the tests
// see which modules ran in which order even though each is unloaded after
// its call, and answers the number in TOV_DEM_RESULT_<tag>_<export> (1 when
// unset). Built twice, as tag "a" and tag "b".
#include <cstdlib>
#include <string>

#ifndef DEM_HELPER_TAG
#define DEM_HELPER_TAG "a"
#endif

namespace {

int Record(const char* event) {
  std::string calls;
  if (const char* old = std::getenv("TOV_DEM_CALLS")) calls = old;
  if (!calls.empty()) calls += ",";
  calls += std::string(DEM_HELPER_TAG) + ":" + event;
  setenv("TOV_DEM_CALLS", calls.c_str(), 1);
  const std::string name = std::string("TOV_DEM_RESULT_") + DEM_HELPER_TAG + "_" + event;
  const char* result = std::getenv(name.c_str());
  return result ? std::atoi(result) : 1;
}

}  // namespace

#define PRINTER_EXPORT(name) \
  extern "C" __attribute__((visibility("default"))) int name(const char16_t*, int, unsigned, long) { return Record(#name); }
#define DOCUMENT_EXPORT(name)                                                                         \
  extern "C" __attribute__((visibility("default"))) int name(void*, void*, int, unsigned, void*, unsigned, void*, \
                                                             int* result) {                           \
    if (result) *result = 77;                                                                         \
    return Record(#name);                                                                             \
  }
#define SHEET_EXPORT(name) \
  extern "C" __attribute__((visibility("default"))) int name(void*, long) { return Record(#name); }
#define DRIVER_EXPORT(name) \
  extern "C" __attribute__((visibility("default"))) int name(unsigned, unsigned, void*, long) { return Record(#name); }

PRINTER_EXPORT(PrinterEventInitPre)
PRINTER_EXPORT(PrinterEventInitPost)
PRINTER_EXPORT(PrinterEventDelete)
PRINTER_EXPORT(PrinterEventConnect)
PRINTER_EXPORT(PrinterEventRefresh)
DOCUMENT_EXPORT(DocEventStartDocPre)
DOCUMENT_EXPORT(DocEventCreateDCPre)
DOCUMENT_EXPORT(DocEventStartDocPost)
DOCUMENT_EXPORT(DocEventStartPage)
DOCUMENT_EXPORT(DocEventEndPage)
DOCUMENT_EXPORT(DocEventResetDCPre)
SHEET_EXPORT(DocPropSheetInit)
SHEET_EXPORT(DocPropSheetDestroy)
SHEET_EXPORT(DevPropSheetInit)
SHEET_EXPORT(DevPropSheetDestroy)
DRIVER_EXPORT(DriverEventInit)
DRIVER_EXPORT(DriverEventDelete)

extern "C" __attribute__((visibility("default"))) int CommonUIProp(unsigned, void*) { return Record("CommonUIProp"); }

// The event-mapping file: which helper modules take part in which printer,
// document, property-sheet and driver event. The file is XML shipped with
// the driver; for each of twenty helper events it lists modules whose export
// of the event's own name is called when the event is raised.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/kaly_print_driver.h"
#include "foundation/xml_parser_common.h"
#include "ui/core/base/jx_utility.h"
#include "win32/base.h"
#include "win32/xml.h"

// The helper events; an event's number is used everywhere instead of its name.
enum HelperEvent : int32_t {
  kHelperPrinterEventInitPre = 0,
  kHelperPrinterEventInitPost = 1,
  kHelperPrinterEventDelete = 2,
  kHelperPrinterEventConnect = 3,
  kHelperPrinterEventRefresh = 4,
  kHelperDocEventStartDocPre = 5,
  kHelperDocEventCreateDCPre = 6,
  kHelperDocEventCreateDCPost = 7,
  kHelperDocEventStartDocPost = 8,
  kHelperDocEventStartPage = 9,
  kHelperDocEventEndPage = 10,
  kHelperDocEventResetDCPre = 11,
  kHelperDocEventResetDCPost = 12,
  kHelperDocPropSheetInit = 13,
  kHelperDocPropSheetDestroy = 14,
  kHelperDevPropSheetInit = 15,
  kHelperDevPropSheetDestroy = 16,
  kHelperDriverEventInit = 17,
  kHelperDriverEventDelete = 18,
  kHelperCommonUIProp = 19,
  kHelperEventCount = 20
};

// The event's name, which is also the name of the export called; null
// outside the table.
const char16_t* HelperEventName(int32_t event);
const char* HelperEventExportName(int32_t event);

// One module listed for an event.
struct HelperModuleRecord {
  static constexpr int kNameChars = 256;  // 255 characters and the terminator
  char16_t moduleName[kNameChars] = {};
  int32_t eventNumber = 0;
};

// A head (record null) or a node of one event's module list. The heads of
// all events form one new[] array of kHelperEventCount.
class CEventLinkedList {
 public:
  CEventLinkedList() = default;
  virtual ~CEventLinkedList();
  CEventLinkedList(const CEventLinkedList&) = delete;
  CEventLinkedList& operator=(const CEventLinkedList&) = delete;

  // Appends a node holding a copy of the record; on an empty list the node
  // becomes head and cursor.
  bool Append(const HelperModuleRecord& record);
  // Frees every node with its record; head and cursor become null.
  void Clear();
  // The number of modules of the list (for heads).
  int Count() const;

  HelperModuleRecord* record = nullptr;
  CEventLinkedList* next = nullptr;
  CEventLinkedList* head = nullptr;
  CEventLinkedList* cursor = nullptr;
};

// Reads a file into a table of event lists.
class CXMLEventMapping : public CJXXmlParserCommon, public CJXUtility {
 public:
  CXMLEventMapping() = default;
  // Loads at once when a path is given.
  explicit CXMLEventMapping(const char16_t* path);
  ~CXMLEventMapping() override;

  // True when the event elements were selected.
  bool Load(const char16_t* path);
  // The new table (the caller delete[]s it) or null when nothing was loaded.
  CEventLinkedList* BuildEventTable();

 private:
  void ParseEvent(IXMLDOMNode* node, CEventLinkedList* table);
  // False when the node does not have a module's shape.
  bool ParseModuleEntry(IXMLDOMNode* node, CEventLinkedList* table);

  IXMLDOMNodeList* events_ = nullptr;
  int32_t currentEvent_ = -1;
  CEventLinkedList* table_ = nullptr;
};

// A file name names the mapping file when it contains ".dem" and no "%s";
// only a plain file name (no folder, no "..") is taken, since the file picks
// the code that runs.
bool IsAcceptedDEMFileName(const std::u16string& name);
// The driver key's "DEMFileName".
bool ReadDEMFileNameFromDriverKey(KalyPrintDriver& driver, std::u16string& name);
// The user's copy under "Software\Morvane-Tessaly\DEMFileData\<driver>".
// Never read inside the spooler's processes, where a user's value must not
// choose what the service loads.
bool ReadUserDEMFile(KalyPrintDriver& driver, std::u16string& name);
bool SaveUserDEMFile(KalyPrintDriver& driver, const std::u16string& name);

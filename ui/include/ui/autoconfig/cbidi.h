// The bidi auto-configuration of a queue: asks the device for its
// capabilities in one request, keeps every answer in the bidi cache and, on
// devices with a print contract, gathers some answers into combined values
// (media sizes and types, secure-print algorithms and key provider).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bidi/bidi_query_item.h"
#include "ui/autoconfig/bidi_attribute_tables.h"
#include "ui/features/jx_tree_view.h"
#include "win32/base.h"

namespace QPrint {
class BidiPrinterConnectionIntf;
}

// One attribute of a request list (the caller's, or the query's own).
struct BidiRequestNode {
  char16_t* name;     // owned
  char16_t* oidText;  // owned, dotted decimal
  BidiRequestNode* next;
};
// Appends a node with copies of both texts; false when memory runs out.
bool AppendBidiRequestNode(BidiRequestNode** list, const char16_t* name, const char16_t* oidText);
void FreeBidiRequestList(BidiRequestNode** list);

// How an answer reaches the cache writer.
enum BidiAnswerKind : int {
  kBidiAnswerInteger = 2,
  kBidiAnswerOther = 3,
  kBidiAnswerText = 4,
  kBidiAnswerBinary = 5,
  kBidiAnswerNone = 255,
};

// The lists one query gathers on a print-contract device.
struct PrintContractCapabilityLists {
  std::vector<std::u16string> mediaSizes;
  std::vector<std::u16string> keyProviderParts;
  std::vector<std::u16string> encryptionAlgorithms;
  std::vector<std::u16string> mediaTypes;
  bool hasMediaTypes = false;  // only from contract version 7
};

bool IsPrintContractMediaSizeName(const char16_t* name);
bool IsPrintContractMediaTypeName(const char16_t* name);
bool IsSecurePrintCapabilityName(const char16_t* name);
bool CollectMediaSizeAnswer(const char16_t* name, const BYTE* data, DWORD size, PrintContractCapabilityLists* lists);
bool CollectMediaTypeAnswer(const char16_t* name, const BYTE* data, DWORD size, PrintContractCapabilityLists* lists);

// Every byte 0x20 to 0x7E, except that the last one may be zero.
bool IsPrintableText(const BYTE* data, DWORD size);
// The "Name" (else "AttributeID") of every DataItem below an OIDDataMap
// element of the file or URL; true when at least one was appended.
bool ParseDataMapAttributeNames(std::vector<std::u16string>& names, const char16_t* pathOrUrl);

class CBIDI : public CJXTreeView {
 public:
  CBIDI(const char16_t* printerName, HANDLE printer);
  ~CBIDI() override = default;

  // Fills `list` with the rows of one capability query; records the contract
  // level and version on the object and, with a connection, clears the
  // cached print-contract answers.
  BidiAttributeTableRows& SelectAttributeTable(BidiAttributeTableRows& list,
                                               QPrint::BidiPrinterConnectionIntf* connection);
  // 1 when the device took the request, else 0. A caller's list stays the caller's.
  int QueryCapabilities(BidiRequestNode** callerList);
  int StoreBidiAnswer(const char16_t* name, const BidiQueryItem& item, int level,
                      PrintContractCapabilityLists* lists);
  int WriteBidiCacheAnswer(const char16_t* name, HANDLE queue, const BYTE* data, DWORD size, int kind);
  bool ReadDataMapAttributeNames(std::vector<std::u16string>& names);
  // 2 when the port leads to a device (or on a cluster), 1 when it does not,
  // 0 when nobody can tell.
  int CheckPortConnection();

  // ---- print-contract answers ----
  bool HandlePrintContractAnswer(const char16_t* name, const BYTE* data, DWORD size, int kind,
                                 PrintContractCapabilityLists* lists);
  bool HandleSecurePrintAnswer(const char16_t* name, const BYTE* data, DWORD size, int kind,
                               PrintContractCapabilityLists* lists);
  bool CollectEncryptionAlgorithms(const BYTE* data, DWORD size, PrintContractCapabilityLists* lists);
  bool WriteMediaSizeList(PrintContractCapabilityLists* lists);
  bool WriteMediaTypeList(PrintContractCapabilityLists* lists);
  bool WriteEncryptionAlgorithmList(PrintContractCapabilityLists* lists);
  bool WriteKeyProviderList(PrintContractCapabilityLists* lists);
  void RefreshCustomQualityStrings(QPrint::BidiPrinterConnectionIntf* connection, HANDLE queue);

  const std::u16string& printerName() const { return printerName_; }
  HANDLE printer() const { return printer_; }
  bool passwordTypeResetAllowed = true;

 private:
  bool WriteCacheDword(const char16_t* name, DWORD value);
  bool WriteCacheText(const char16_t* name, const std::u16string& text);

  std::u16string printerName_;
  HANDLE printer_ = nullptr;  // not owned
};

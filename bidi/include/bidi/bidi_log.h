// The interface behind which every kind of bidi connection sits, and its one
// diagnostic facility: the answer log (registry copy and XML fragments).
#pragma once
#include <cstdint>
#include <string>

#include "bidi/bidi_query_item.h"
#include "win32/base.h"

namespace QPrint {

// Channel kinds and the names they are logged under.
enum BidiChannelKind : int32_t {
  kBidiChannelUdm = 0,     // UDM, SNMP and WSD connections over the data maps: not logged
  kBidiChannelSnmp = 1,    // "SNMP"
  kBidiChannelLedm = 2,    // "LEDM"
  kBidiChannelPlsXml = 3,  // "PLSXML"
};

class BidiPrinterConnectionIntf {
 public:
  virtual ~BidiPrinterConnectionIntf() = default;
  virtual bool Open(const char16_t* deviceId, const char16_t* address, ULONG_PTR transport,
                    ULONG_PTR transportParameter) = 0;
  virtual bool Reopen() = 0;
  virtual bool Close() = 0;
  virtual bool GetValues(BidiQueryItem* items, int count) = 0;
  // One walk step: each item gets the value of the OID after its own, and
  // its OID text becomes the OID that answered.
  virtual bool GetNextValues(BidiQueryItem* items, int count) = 0;
  virtual int32_t GetChannelKind() = 0;

  // Copies every answer into HKCU "Software\Morvane-Tessaly\BidiLog\<name>"
  // and the XML log file when HKLM "Software\Morvane-Tessaly\BidiLog"
  // "LogBidi" is non-zero. Kinds 0 and above 3 return false at once. Never
  // fails its caller: registry and file errors are ignored.
  bool LogBidiResponses(BidiQueryItem* items, int count, int32_t channelKind);
  // The switch is read once per process and governs every connection.
  bool IsBidiLogEnabled();

 protected:
  bool logEnabled_ = false;
};

// The log file, as a Windows path: the system's log folder
// "C:\Windows\Logs\BidiLog\" and "<process>_<module>.xml", both names
// lower-cased without their ".exe"/".dll".
std::u16string BidiLogFilePath();

}  // namespace QPrint

// The attributes of one destination as the hub's helpers read and write
// them. The destination itself (QPrint::PrintPath, with its device record
// and component lists) belongs to the stored-destination layer, which
// implements this interface; the helpers below need nothing more.
#pragma once
#include <string>

#include "win32/base.h"

namespace QPrint {

class PrintPathAttributes {
 public:
  virtual ~PrintPathAttributes() = default;
  // The text, empty when the attribute is absent or not a string.
  virtual std::u16string GetStringAttribute(const std::u16string& name) const = 0;
  // Inserts or replaces; `save`: written with the destination's XML.
  virtual void SetStringAttribute(const std::u16string& name, const std::u16string& value, bool save) = 0;
  // The value, -1 when absent or not numeric.
  virtual DWORD GetNumericAttribute(const std::u16string& name) const = 0;
  virtual void SetNumericAttribute(const std::u16string& name, DWORD value, bool save) = 0;
};

}  // namespace QPrint

// "Nickname" = the model name, with a blank after its second character
// unless it holds "jx ", "JX " or "Jx " (saved). False for an empty model.
bool SetPrintPathNickname(QPrint::PrintPathAttributes* path, const std::u16string& modelName);
// "PrinterInfo" = string 22 with the name, and (unless a managed policy in
// force hides device addresses) a line break and string 21 with the address
// (saved); false. True, nothing changed, when it already names the printer.
bool SetPrintPathPrinterInfo(QPrint::PrintPathAttributes* path, const char16_t* name, const char16_t* address);
// The same with a name in the ANSI code page.
bool SetPrintPathPrinterInfoA(QPrint::PrintPathAttributes* path, const char* name, const char16_t* address);
// Splits "DeviceConfigAddress" into host and port ("host", "host:port",
// "[v6]:port"; *port keeps the caller's default when none is given): kind 2
// for an IP address, 4 for a host name. False when the attribute is empty or
// does not parse.
bool GetDeviceConfigAddress(QPrint::PrintPathAttributes* path, std::u16string& host, DWORD* kind, DWORD* port);

// The device acceptance test of the destination chooser: the model must
// begin with one of the maker's prefixes or a partner's (the machine setting
// below; or any vendor when the user's QuesDeviceVerify has bit 0x200), and
// only the maker's when the managed policy requires its devices or the
// destination has job delivery. Unless `doNotStore`, the verdict is stored
// as the queue's printer data QuesDeviceVerify (1 or 0). An empty model is
// never accepted.
bool VerifyDeviceVendor(QPrint::PrintPathAttributes* path, const std::u16string& modelName, const char16_t* printerName,
                        bool doNotStore);
// The name the stored-destination layer calls it by.
inline bool IsAcceptedDevice(QPrint::PrintPathAttributes* path, const std::u16string& modelName,
                             const char16_t* printerName, bool noWrite) {
  return VerifyDeviceVendor(path, modelName, printerName, noWrite);
}

namespace hub {
// The maker's model-name prefixes (case as written).
extern const char16_t* const kMakerPrefixes[10];
bool HasMakerPrefix(const std::u16string& model);
// Partner model-name prefixes: HKLM "Software\Morvane-Tessaly\JX Print
// Settings" REG_MULTI_SZ "PartnerModelPrefixes" (case as written); none
// unless set.
inline constexpr const char16_t* kPartnerPrefixesValue = u"PartnerModelPrefixes";
bool HasPartnerPrefix(const std::u16string& model);
}  // namespace hub

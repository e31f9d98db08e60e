// A queue the system made for a client or terminal-server connection prints
// to a device reached through the client machine: the device's address is
// found once (from the port, from the client's "print$\tovsib29.cfg", or
// from the client's printer list) and kept as the queue's printer data
// "QuesAutoCreatedClientPort". When the client's share asks for an account,
// the user may be asked for one.
#pragma once
#include <string>

#include "hub/entry_dialogs.h"

class AutoCreatedPrinterConnectionDialog : public ConnectUNCDialog {
 public:
  // `share` is the share to connect; `text` is what the dialog shows in
  // place of the share's name.
  AutoCreatedPrinterConnectionDialog(QuessaPrintingExtension* extension, const std::u16string& share,
                                     const std::u16string& text);
  ~AutoCreatedPrinterConnectionDialog() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;

 private:
  std::u16string m_text;
};

namespace hub::binding {

// True when an address was found or stored; the address in `address`.
bool FindAutoCreatedClientPort(HANDLE printer, std::u16string& address);

// The client of an automatically created queue's name: "Laser (from PC7)"
// gives "\\PC7", empty when the name names none.
std::u16string ClientOfAutoCreatedName(const std::u16string& printerName);
// The printer's own name on its client: "Laser (from PC7)" gives "Laser";
// a name without "(" is kept whole.
std::u16string OwnNameOfAutoCreatedName(const std::u16string& printerName);
// "\\name" where name is a computer's name (letters, digits, "-" and "_",
// dot-separated labels); the queue's name comes from the client, and only a
// computer's name may become a path.
bool IsClientComputerName(const std::u16string& client);
// The registry-cache file the client's configuration names, as a file
// directly in `share` ("\\PC7\print$"): a bare file name, or that share's
// path of one. Empty when it names anything else.
std::u16string ClientShareFile(const std::u16string& share, const std::u16string& value);

}  // namespace hub::binding

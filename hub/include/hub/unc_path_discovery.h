// The discovery service of printers a server shares (\\server\share): the
// shell's item dialog (the folder browser before version 6.0) to browse, typed share paths, queues of a network-OS
// print server (through the package's tovsib35 and tovsib36 modules), and
// the check that a stored share still opens.
#pragma once
#include <string>

#include "hub/discovery.h"

namespace QPrint {

class UNCPathDiscovery : public DiscoveryServiceIntf {
 public:
  UNCPathDiscovery() { m_enabled = 1; }
  DWORD GetCapabilities() override { return 0x18; }
  // Interactive only (flag 0x8, never 0x20): the item dialog over the owner
  // from version 6.0 on, the folder browser before; 0 chosen, 5 not.
  DWORD Discover(HWND owner, DestinationContext* context, PrintPathList& results, DWORD flags) override;
  DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                       const std::u16string& displayString, const std::u16string& queueName,
                       PrintPathList& results) override;
  // 0 when the share (or network-OS queue) opens, 14 when access is refused,
  // 2 otherwise.
  DWORD Verify(HWND owner, PrintPath* path) override;

  // \\server\share, optionally with one final backslash, longer than five
  // characters.
  static bool IsSharePath(const std::u16string& text);
  // One of the network-OS modules knows the path as one of its queues.
  static bool IsNetOSQueue(const std::u16string& path);
  // The spooler opens the share as a printer: answered and opened; refused
  // access: answered, not opened. Nothing is written to the share.
  static void TryOpenShare(const std::u16string& path, bool& answered, bool& opened);
  // "Office (\\srv)" or "Office (srv)" -> "\\srv\Office"; empty when the
  // name has no server.
  static std::u16string SharePathFromItemName(const std::u16string& name);
  void CompletePath(PrintPath* path, const std::u16string& share, const std::u16string& nickname,
                    const std::u16string& display, bool manual);
  // The folder browser's callback (data: the service): the spare control
  // hidden once, and a failed validation's message box.
  static int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM param, LPARAM data);

 private:
  // The share path chosen, empty when none.
  std::u16string BrowseWithFolderBrowser(HWND owner, bool windows2000);
  std::u16string BrowseWithItemDialog(HWND owner);
};

}  // namespace QPrint

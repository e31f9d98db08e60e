// The live status of the device behind a destination, shown inside one of the
// chooser's windows by the package's status-notification module (tovsib21):
// whether the module may be used for a queue, and one status display at a
// time.
#pragma once
#include <string>

#include "win32/base.h"

namespace QPrint {

class NTXCheckStatus {
 public:
  NTXCheckStatus() = default;
  // Closes an open status display and frees the module.
  virtual ~NTXCheckStatus();
  NTXCheckStatus(const NTXCheckStatus&) = delete;
  NTXCheckStatus& operator=(const NTXCheckStatus&) = delete;

  // The module lies beside the hub's own, the queue's driver does not verify
  // "PCL3" and the managed policy's "CheckStatus" is true (its default);
  // worked out once per object.
  bool IsAvailable(const std::u16string& printerName);
  // Opens a status display for the address in the window; false while one is
  // open, without the module or when the module declines.
  bool StartStatus(const std::u16string& printerName, const std::u16string& address, HWND window);

  // Asks the module to close the open display; when it agrees the handle
  // is forgotten and the module freed. Whether it closed.
  bool CloseStatus();

  const std::u16string& modulePath() const { return m_modulePath; }
  DWORD lastResult() const { return m_result; }
  bool displayOpen() const { return m_display != 0; }

 private:
  uintptr_t m_display = 0;
  HMODULE m_module = nullptr;
  std::u16string m_modulePath;
  bool m_known = false;
  bool m_available = false;
  DWORD m_result = 0;
};

}  // namespace QPrint

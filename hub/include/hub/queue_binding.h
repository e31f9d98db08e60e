// Pointing a selection queue at a destination: the port a destination
// needs (made when missing), the switch of the queue to it with the first
// configuration for the new device, the route through the package's port
// monitor for a user who may not change the queue, the preparation of the
// queue for a destination (redirection mark, policy, daily feature query,
// community name), and the binding of a normally installed queue to the
// device behind its port.
#pragma once
#include <memory>
#include <string>

#include "hub/print_path.h"
#include "win32/base.h"
#include "win32/user.h"

class QuessaPrintingExtension;

namespace hub::binding {

// Where a destination goes: the queue (the extension's destination
// context) and the destination's print path (not owned).
struct SwitchTarget {
  std::u16string printerName;
  QPrint::PrintPath* path = nullptr;
};

// Discovery classes whose destinations have a port rule.
inline constexpr GUID kTcpIpServiceId = {0x9B60FAE3, 0xF3F1, 0x4644, {0xAC, 0x8E, 0x60, 0xDF, 0xDE, 0x5E, 0xCD, 0xD6}};
inline constexpr GUID kIpxSpxServiceId = {0xE05F3461, 0x9993, 0x43E5, {0x8A, 0xA9, 0x75, 0x87, 0xEC, 0x56, 0x5D, 0x1C}};
inline constexpr GUID kShareServiceId = {0x157F300A, 0x2EB2, 0x4633, {0x88, 0x2E, 0x6D, 0xA3, 0x66, 0x28, 0x0A, 0x1C}};
inline constexpr GUID kNetworkOsServiceId = {0xC9F3B38B, 0x6158, 0x462E, {0x8D, 0x20, 0xBF, 0xBF, 0xE9, 0x67, 0x9D, 0xA8}};
inline constexpr GUID kLocalPortServiceId = {0x070D83A7, 0xD84F, 0x4843, {0x92, 0xA3, 0x07, 0xE3, 0x57, 0xFE, 0xA7, 0x32}};

// 0 with the port, 87 without a path, 1796 for a kind without a port rule,
// or the port client's error. The extension's current address becomes the
// path's "DisplayString".
DWORD ResolveDestinationPort(QuessaPrintingExtension& extension, const SwitchTarget& target, std::u16string& port);

// True when the queue uses the port afterwards (directly, or through the
// monitor when the spooler refuses for lack of rights).
bool SwitchQueueToDestination(QuessaPrintingExtension& extension, const SwitchTarget& target,
                              const std::u16string& port);

// REG_SZ printer data; refused for lack of rights on a queue whose port is
// the package monitor's, the value goes through the monitor (then true).
bool SetPrinterStringWithFallback(HANDLE printer, const std::u16string& queue, const std::u16string& name,
                                  const std::u16string& text);

// The per-user port-change counter: every "FreeMUPCount" switches (8 by
// default) it starts again and the monitor is due to free its resources.
void CountPortChange();
// Sends "FreeMUPs" to the monitor when the counter made it due.
bool FreeMUPsIfDue();

// Mode 0 write, 1 read, 2 delete the queue's QuesUpdateNow (never cleared
// while the make-permanent flow protects it); *protectedMode says so.
bool AccessUpdateNowFlag(int mode, HANDLE printer, DWORD* value, bool* protectedMode);

bool IsExistingPortName(const std::u16string& name);

// The queue's job capabilities fetched again (forced) after a switch: from the
// destination's configuration address ("BidiPort" when the path overrides
// the bidi address), a connection's or a cluster port's device, a WSD port's
// device; a queue that delivers its jobs elsewhere and names no device keeps
// its store with the media defaults. Nothing while the queue's initialise
// event runs. True when the device's capabilities were stored.
bool RefreshQueueJctData(const std::u16string& queue, QPrint::PrintPath* path);

// The queue switched to a typed address or port (SetPrinterPort, the
// configuration pass).
bool ApplyAddressToQueue(const std::u16string& printerName, const std::u16string& address, bool changePortOnly);

// Prepares the queue for the destination; false (after an error box) only
// without a destination.
bool ReconfigureQueue(HWND owner, const std::u16string& printerName, QPrint::PrintPath* path);
void ApplyManagedPolicyToQueue(const std::u16string& printerName, bool clearJobRetention, QPrint::PrintPath* path);
bool IsQueuePortChanging(QPrint::PrintPath* path, const std::u16string& printerName);
// The destination's external bidi configuration ("ExternalBidiConfigData":
// a file, or an http address downloaded within 15 s) imported as the bidi
// cache file of the device key, in the XML registry-object form for
// "ExternalConfigType" 3; the path's "ExtBidiCacheFile" then names it.
// True when it is, or already was, imported.
bool ImportExternalBidiConfig(QPrint::PrintPath* path, const std::u16string& deviceKey);
// Resolves the destination's port and switches the queue to it.
bool ApplyDestination(QPrint::PrintPath* path, const std::u16string& printerName, std::u16string& port);

// The verification steps of a destination for a queue, without a window:
// validate, identify, languages, preparation, apply. 0 when all passed,
// else the Windows error the first refusal gives (1223 for a refusal).
DWORD VerifyAndApplyDestination(QPrint::PrintPath* path, const std::u16string& printerName, HWND owner,
                                bool interactive);

// Binds a static queue to the device behind its port; 1, or 0 when the
// queue cannot be read.
int BindQueueToDevice(HANDLE printer, const std::u16string& printerName, HWND owner, bool interactive);

// The make-permanent flow for the destination of the queue's last job (the
// profile's history entry for the extension's current address); 1 when the
// permanent queue was made, 2 otherwise (also without that destination).
int RunMakePermanent(QuessaPrintingExtension& extension, HWND owner, const char16_t* printerName);
// The verify dialog over a destination picked in the chooser: checked,
// identified, its languages compared, the queue prepared and (unless a job
// waits for the switch) pointed at it. 1 passed, 0 cancelled, 3 failed;
// `result` (when given) the dialog's verify result and the last error the
// code the work failed with.
int VerifyChosenDestination(QuessaPrintingExtension& extension, QPrint::PrintPath* path, HWND owner, LONG* result);

// The text of the auto-configuration note for a binding state (1 not
// attempted, 2 not configured, 3 configured) and an install date.
std::u16string AutoConfigurationNote(int state, const std::u16string& date);

}  // namespace hub::binding

// Free functions over a printer handle or a queue name: allocating wrappers of
// the spooler's queries, names of a queue's printer, port and server, where
// the queue lives and what may be written, the device's model name and web
// server address, and a few printer-data values. No state.
//
// Buffers and strings handed out are zero-filled new[] blocks (free with
// delete[]) unless told otherwise; sizes above 0x7FFDEF00 bytes are refused.
#pragma once
#include <string>

#include "foundation/printer_port.h"  // kQueueSnmpAddressValue
#include "win32/base.h"
#include "win32/registry.h"

inline constexpr DWORD kMaxBidiBufferSize = 0x7FFDEF00;  // 2147348224

// ---- Allocating wrappers ----
// GetPrinterW at the level into a new buffer. The buffer is handed out before
// the second call, also when that call fails.
BOOL GetPrinterInfoAlloc(HANDLE printer, DWORD level, BYTE** buffer);
// The same in a GlobalAlloc(GMEM_ZEROINIT) block, freed with GlobalFree.
BOOL GetPrinterInfoGlobalAlloc(HANDLE printer, DWORD level, BYTE** buffer);
// Top-level printer data into a new buffer; the spooler's error code. The
// value's type and size go to the outputs given.
DWORD GetPrinterDataAlloc(HANDLE printer, const char16_t* valueName, BYTE** buffer, DWORD* type = nullptr,
                          DWORD* size = nullptr);
// GetPrinterDriverW (this machine's environment); a failed second call frees
// the buffer and clears the output.
BOOL GetPrinterDriverAlloc(HANDLE printer, DWORD level, BYTE** buffer);

// ---- Names (new[] strings or null) ----
char16_t* GetPrinterNameFromHandle(HANDLE printer);
char16_t* GetPortNameFromHandle(HANDLE printer);
char16_t* GetServerNameFromHandle(HANDLE printer);  // null for a local queue
char16_t* GetPrinterModelName(HANDLE printer);

// ---- Where the queue lives and what may be done ----
bool IsLocalPrinter(HANDLE printer);
bool IsRemotePrinterConnection(HANDLE printer);
bool CanWritePrinterData(HANDLE printer);
// True when no writable handle is available. Otherwise the handle output is
// the given handle (close flag 0) or a new full-access one (close flag 1).
bool GetWritablePrinterHandle(HANDLE printer, HANDLE* writable, int* closeFlag);
HANDLE ReopenPrinterWithAccess(HANDLE printer, DWORD access);
bool OpenPrinterWithAccess(const char16_t* queueName, HANDLE* printer);
bool IsSamePrinter(HANDLE printer, const char16_t* queueName);
// The driver's registry key under HKLM, opened for reading; the caller closes it.
HKEY OpenDriverRegistryKey(HANDLE printer);

// ---- Ports and addresses ----
// 1 LPT1:, 2 LPT2:, 3 LPT3:, 4 USB, 5 DOT4, 6 FILE:, 8 a file path, 0 other.
int ClassifyDirectPortName(const char16_t* portText);
int GetDirectPortKind(HANDLE printer);
bool IsIppQueue(const char16_t* queueName);
// The SNMP address a directory-service queue records ("address:port"), cut
// before its last ':'; empty when the queue has none.
std::u16string GetQueueSnmpAddress(const char16_t* queueName);
bool HasEWSAddress(HANDLE printer);
bool GetEWSAddress(HANDLE printer, char16_t** address);
bool UpdateEWSAddress(HANDLE printer);

// ---- Per-user and version values ----
bool ReadUserAppName(HANDLE printer, BYTE** buffer);
bool WriteUserAppName(HANDLE printer, const BYTE* data, DWORD size);
bool IsPcl6VersionAbove2(HANDLE printer);
// The same two under the names the common library uses.
inline bool ReadUserPrinterAppName(HANDLE printer, BYTE** buffer) { return ReadUserAppName(printer, buffer); }
inline bool WriteUserPrinterAppName(HANDLE printer, const char* text, DWORD size) {
  return WriteUserAppName(printer, reinterpret_cast<const BYTE*>(text), size);
}

// Printer-data names.
inline constexpr const char16_t* kEwsAddressValue = u"JXEWSIPAddress";
inline constexpr const char16_t* kPcl6VersionValue = u"PDL-PCL6";

// Queue helpers the bidi code shares (the common library's own).
namespace bidi_queue {
// The restricted user's key HKCU "Software\Morvane-Tessaly\<guid>[\subKey]"
// of a queue whose printer data "JXPresetRoot"/"JXRestrictedUserGuid" names
// one; null without a guid or when the key cannot be opened (or created;
// inside the spooler it is only opened).
HKEY OpenUserPrinterKey(HANDLE printer, bool create, DWORD* disposition, const char16_t* subKey);
// The guid text, empty when the queue has none.
std::u16string RestrictedUserGuid(HANDLE printer);
bool IsClusterNode();
bool IsClusterPrinter(HANDLE printer);
bool IsQuessaPrinter(HANDLE printer);  // printer data "QuessaPrinter" non-zero
}  // namespace bidi_queue

// The per-process key a configuring program leaves for the driver's user
// interface running inside it (HKCU "Software\Morvane-Tessaly\JXProcID<id>"),
// and the ticket manager module it may name there.
#pragma once
#include <cstddef>
#include <string>

#include "win32/base.h"

// The key of the job of an expanded private settings block (null: the
// current process), as a sub key of HKEY_CURRENT_USER; empty when it cannot
// be formed within 260 characters.
std::u16string ProcessKeyPath(const BYTE* block, size_t size);

// The job's key says DisableDPSExtension = 1 (a DWORD): the property-sheet
// helper events are not raised.
bool IsDPSExtensionDisabled(const BYTE* block, size_t size);
// The key of the current process id with DisableDPSExtension = 0.
bool MarkProcessKey();
// Removes that value and the key again.
bool ClearProcessKey();

// The ticket manager's exports.
using TicketAnnotateFn = void (*)(const char16_t* name, const char16_t* value, int status);
using TicketEndAnnotationFn = void (*)(const char16_t* ticketPath);
using TicketStartAnnotationFn = void (*)(const char16_t* ticketPath, const char16_t* printerName);

enum TicketRequest : int {
  kTicketAskType = 0,       // TicketType is "2"
  kTicketEndAnnotation = 2, // calls EndAnnotation(TicketPath)
  kTicketGetAnnotate = 3,   // hands out Annotate and keeps the module for the caller
};

// Carries out a ticket request for the job's key. The module named in
// TicketManager is loaded only from an absolute path and never inside the
// spooler's processes: the value is the user's and picks code to run.
// For kTicketGetAnnotate the caller frees *module (FreeLibrary).
bool UseTicketManager(int request, const BYTE* block, size_t size, TicketAnnotateFn* entry, HMODULE* module);

// A TicketManager path that may be loaded: absolute ("X:\..." or "\\server\..."),
// without "..".
bool IsAcceptedTicketManagerPath(const std::u16string& path);

// The driver's sibling files as the UI plug-in installs and marks them: the
// bidi component installer, the print processor, the hybrid-path mark, the
// queue's configuration file and the machine's shared data folder.
#pragma once
#include <string>

#include "win32/base.h"

// Calls the bidi component installer (the INI's Component_F_H, default
// "tovsib41.dll", a dependent file of the queue's driver) for the queue;
// true when it answered 1.
bool InstallBidiComponentsForPrinter(const char16_t* printerName, HANDLE printer);

// A queue that is a connection to a print server handled on this client.
bool IsClientConnectionQueue(HANDLE printer);
// The same decision over a queue name, its port and the cluster state.
bool IsClientConnectionName(const std::u16string& queue, const std::u16string& port, bool clusterNode,
                            bool ippQueue);

// A print processor of that name (letter case ignored) is registered.
bool IsPrintProcessorInstalled(const char16_t* name);
// Copies "<driver directory>\3\<name>.dll" into the print-processor folder
// and registers it, unless one of that name is registered already.
bool InstallPrintProcessor(const char16_t* name);

// Writes "HybridPathSupported" when an INI of the driver names the hybrid
// path module. Always 0.
int MarkHybridPathSupport(const char16_t* printerName);
// The mark is there, whatever type it was stored with: it is written as the
// text "1" and older queues may hold a DWORD.
bool IsHybridPathSupported(HANDLE printer);

// Deletes the queue's configuration file named by its "ConfigFile" value,
// only when that file lies in the driver's configuration folder.
bool DeleteQueueConfigFile(HANDLE printer);
// The folder the driver keeps queue configuration files in.
std::u16string QueueConfigFolder();

// False exactly while printer data "InstallationComplete" is the DWORD 1.
bool IsNotInstallingNow(HANDLE printer);

// "<common application data>\Morvane-Tessaly" (at most 255 characters).
bool GetSharedDataFolder(std::u16string& path);
// The shared folder's access list: the system and administrators have full
// control, users read and add entries, creators own what they add.
extern const char16_t kSharedFolderSddl[];
bool SetSharedFolderSecurity(const std::u16string& path);
// Sets an SDDL access list on a file or folder.
bool SetFileAccessList(const std::u16string& path, const char16_t* sddl);

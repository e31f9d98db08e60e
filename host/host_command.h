// Sub-commands of tovhost register themselves here, one file per group.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tovhost {

using Args = std::vector<std::string>;
// Returns the process exit code. args excludes the command's own name.
using CommandFn = int (*)(const Args& args);

// Prints every field of the driver's private settings block, as
// `devmode dump` does (a stored area is unpacked first). 0, or 1 with a
// message when the bytes are no settings block.
int DumpSettingsBlock(std::vector<unsigned char>& bytes);

// A number in decimal or 0x hex, as every command takes one; false when the
// text is not one or the number is above `max`.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* out);

// The DEVMODE a --devmode-in file holds (public part and private area);
// false with the reason when the file is none.
bool ReadDevmodeFile(const std::string& path, std::vector<unsigned char>* out, std::string* error);

// tovhost ui sheet (the ui command's second verb).
int UiSheet(const Args& args);
// tovhost printer capabilities|ticket (the queue's print-ticket provider).
int PrinterTicket(const Args& args);
// tovhost ui query (the feature engine's answers for a queue).
int UiQuery(const Args& args);
// tovhost printer autoconfig (args start with "autoconfig").
int PrinterAutoconfig(const Args& args);
// tovhost job read FILE (args start with "read").
int JobReadCommand(const Args& args);

struct CommandRegistrar {
  CommandRegistrar(const char* name, const char* usage, CommandFn fn);
};

}  // namespace tovhost

#define TOVHOST_CONCAT2(a, b) a##b
#define TOVHOST_CONCAT(a, b) TOVHOST_CONCAT2(a, b)
#define TOVHOST_COMMAND(name, usage, fn) \
  static ::tovhost::CommandRegistrar TOVHOST_CONCAT(s_tovhostCommand, __LINE__)(name, usage, fn)

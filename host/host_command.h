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

// What a system error code means, in words ("access denied"); the number
// only for a code without words of its own.
std::string ErrorWords(uint32_t err);
// A failure about the queue, port, driver or print processor `name`:
// "no queue named NAME (see printer list)", "a queue named NAME exists", ...,
// else "NAME: " and the code's words.
std::string NamedFailure(uint32_t err, const std::string& name);

// The newest record of the event log: what a failure writes after it is
// read as that failure's reason.
int64_t EventLogMark();
// What the queue's driver logged after `mark` on why the queue cannot open
// (its description file's reader: file, line and what is wrong); empty when
// it logged nothing.
std::string DriverReason(const std::string& queueName, int64_t mark);
// Why the queue did not open, for a failure after `mark`: "no queue named
// NAME ...", the driver's reason in the event log (a description file it
// cannot read, with file and line), else the code's words.
std::string OpenFailure(const std::string& queueName, uint32_t err, int64_t mark);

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
  // `details`: lines the verb's --help prints after its usage.
  CommandRegistrar(const char* name, const char* usage, CommandFn fn, const char* details = nullptr);
};

}  // namespace tovhost

#define TOVHOST_CONCAT2(a, b) a##b
#define TOVHOST_CONCAT(a, b) TOVHOST_CONCAT2(a, b)
#define TOVHOST_COMMAND(name, usage, fn) \
  static ::tovhost::CommandRegistrar TOVHOST_CONCAT(s_tovhostCommand, __LINE__)(name, usage, fn)
#define TOVHOST_COMMAND_DETAILS(name, usage, fn, details) \
  static ::tovhost::CommandRegistrar TOVHOST_CONCAT(s_tovhostCommand, __LINE__)(name, usage, fn, details)

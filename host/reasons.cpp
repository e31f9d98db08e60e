// Failures told in words: the code a system call left is turned into what
// went wrong, with the name of the queue, port, driver or processor it
// concerns, so that nobody has to look a number up.
#include <cstdio>
#include <string>

#include "host_command.h"
#include "platform/despooler.h"
#include "platform/text.h"
#include "win32/base.h"

namespace tovhost {

// Turns a code into a phrase that names no object. NamedFailure and OpenFailure fall back on it
// after their own wording, so every code has to give a non-empty phrase that reads well after a
// colon, even ERROR_SUCCESS.
std::string ErrorWords(DWORD err) {
  switch (err) {
    case ERROR_SUCCESS: return "no reason given";
    case ERROR_FILE_NOT_FOUND: return "no such file";
    case ERROR_PATH_NOT_FOUND: return "no such folder";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "the handle is not open";
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    case ERROR_BAD_FORMAT: return "not in the expected format";
    case ERROR_INVALID_DATA: return "the data is not valid";
    case ERROR_NOT_SUPPORTED: return "not supported";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "it exists already";
    case ERROR_INVALID_PARAMETER: return "a parameter is not valid";
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
    case ERROR_TIMEOUT: return "timed out";
    case ERROR_INVALID_NAME: return "the name is not valid";
    case ERROR_BUSY: return "in use";
    case ERROR_CANTWRITE: return "the store cannot be written";
    case ERROR_NOT_FOUND: return "not found";
    case ERROR_CANCELLED: return "cancelled";
    case ERROR_CONNECTION_REFUSED: return "connection refused";
    case ERROR_PORT_UNREACHABLE: return "the port cannot be reached";
    case ERROR_UNKNOWN_PORT: return "no such port";
    case ERROR_UNKNOWN_PRINTER_DRIVER: return "no such driver";
    case ERROR_UNKNOWN_PRINTPROCESSOR: return "no such print processor";
    case ERROR_INVALID_PRINTER_NAME: return "no such queue";
    case ERROR_PRINTER_ALREADY_EXISTS: return "the queue exists";
    case ERROR_PRINTER_DELETED: return "the queue was deleted";
    case ERROR_PRINTER_DRIVER_IN_USE: return "the driver is in use";
    default: break;
  }
  // A code without a phrase keeps its number: 1234 gives "system error 1234". The 13 characters of
  // the prefix, at most 10 digits and the closing NUL fit well within 48 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "system error %u", static_cast<unsigned>(err));
  return text;
}

// Only codes whose sentence needs the name inside it have a case here; the rest put the name in
// front, so ERROR_ACCESS_DENIED for "Laser" gives "Laser: access denied".
std::string NamedFailure(DWORD err, const std::string& name) {
  switch (err) {
    case ERROR_INVALID_PRINTER_NAME: return "no queue named " + name + " (see printer list)";
    case ERROR_PRINTER_ALREADY_EXISTS: return "a queue named " + name + " exists";
    case ERROR_UNKNOWN_PORT: return "no port " + name + " (see port list)";
    case ERROR_UNKNOWN_PRINTER_DRIVER: return "no driver \"" + name + "\" is installed (see driver list)";
    case ERROR_UNKNOWN_PRINTPROCESSOR: return "no print processor " + name;
    case ERROR_CONNECTION_REFUSED: return "connection refused at " + name;
    default: return name + ": " + ErrorWords(err);
  }
}

// The record number of the log's last entry, to be taken before the operation that may fail, so
// that DriverReason can pass over older entries. An empty log gives 0.
int64_t EventLogMark() {
  const std::vector<platform::EventLogEntry> log = platform::ReadEventLog();
  return log.empty() ? 0 : log.back().record;
}

// Reads the whole log without stopping at a match, so the last matching entry wins: with mark 41
// and matches at 42 and 45, the text of 45 is returned. Empty when nothing matches.
std::string DriverReason(const std::string& queueName, int64_t mark) {
  const std::u16string queue = platform::FromUtf8(queueName);
  std::string reason;
  // The size test must stay ahead of the indexing: string 1 is compared with the queue's name and
  // string 2 is the reason.
  for (const platform::EventLogEntry& e : platform::ReadEventLog())
    if (e.record > mark && e.source == u"Print" && e.strings.size() == 3 && e.strings[1] == queue)
      reason = platform::ToUtf8(e.strings[2]);
  return reason;
}

// An unknown queue is answered at once, without reading the log. Otherwise a reason logged after
// `mark` takes precedence over `err`, whose words appear only when there is none.
std::string OpenFailure(const std::string& queueName, DWORD err, int64_t mark) {
  if (err == ERROR_INVALID_PRINTER_NAME) return NamedFailure(err, queueName);
  // The driver's own word: a description file it cannot read.
  const std::string reason = DriverReason(queueName, mark);
  if (!reason.empty()) return "cannot open queue " + queueName + ": its description file cannot be read: " + reason;
  return "cannot open queue " + queueName + ": " + ErrorWords(err);
}

}  // namespace tovhost

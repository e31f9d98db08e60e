// tovhost devcaps QUEUE CAPABILITY [--devmode FILE]
// asks the queue's driver for one device capability the way an application
// does (DeviceCapabilities with the queue's port, first for the count, then
// into a buffer of that many entries) and prints the answer and the bytes
// the driver wrote, in hex.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

using tovhost::Args;

constexpr WORD kIdentityCapability = 0x5048;

struct Capability {
  const char* name;
  WORD index;
  size_t entryBytes;  // 0: the answer is the whole value, no list
};

// The lists an application reads into a buffer, with the size of one entry;
// the identity block is counted in bytes.
const Capability kCapabilities[] = {
    {"DC_FIELDS", DC_FIELDS, 0},
    {"DC_PAPERS", DC_PAPERS, 2},
    {"DC_PAPERSIZE", DC_PAPERSIZE, 8},
    {"DC_MINEXTENT", DC_MINEXTENT, 0},
    {"DC_MAXEXTENT", DC_MAXEXTENT, 0},
    {"DC_BINS", DC_BINS, 2},
    {"DC_DUPLEX", DC_DUPLEX, 0},
    {"DC_SIZE", DC_SIZE, 0},
    {"DC_EXTRA", DC_EXTRA, 0},
    {"DC_VERSION", DC_VERSION, 0},
    {"DC_DRIVER", DC_DRIVER, 0},
    {"DC_BINNAMES", DC_BINNAMES, 48},
    {"DC_ENUMRESOLUTIONS", DC_ENUMRESOLUTIONS, 8},
    {"DC_FILEDEPENDENCIES", DC_FILEDEPENDENCIES, 128},
    {"DC_TRUETYPE", DC_TRUETYPE, 0},
    {"DC_PAPERNAMES", DC_PAPERNAMES, 128},
    {"DC_ORIENTATION", DC_ORIENTATION, 0},
    {"DC_COPIES", DC_COPIES, 0},
    {"DC_COLLATE", DC_COLLATE, 0},
    {"DC_PERSONALITY", DC_PERSONALITY, 64},
    {"DC_PRINTERMEM", DC_PRINTERMEM, 0},
    {"DC_MEDIAREADY", DC_MEDIAREADY, 128},
    {"DC_STAPLE", DC_STAPLE, 0},
    {"DC_COLORDEVICE", DC_COLORDEVICE, 0},
    {"DC_NUP", DC_NUP, 4},
    {"DC_MEDIATYPENAMES", DC_MEDIATYPENAMES, 128},
    {"DC_MEDIATYPES", DC_MEDIATYPES, 4},
    {"identity", kIdentityCapability, 1},
};

// More entries than any list of a driver: a larger count is refused.
constexpr long kMaxEntries = 0x10000;

int Usage(FILE* to = stderr) {
  std::fprintf(to,
               "usage: tovhost devcaps QUEUE CAPABILITY [--devmode FILE]\n"
               "  CAPABILITY: a number (0x5048 for the driver's identity) or a name such as DC_PAPERS\n");
  return to == stderr ? 2 : 0;
}

bool FindCapability(const std::string& text, Capability* out) {
  for (const Capability& c : kCapabilities) {
    if (text == c.name) {
      *out = c;
      return true;
    }
  }
  uint64_t number = 0;
  if (!tovhost::ParseNumber(text, 0xFFFF, &number)) return false;
  *out = {nullptr, static_cast<WORD>(number), 0};
  for (const Capability& c : kCapabilities)
    if (c.index == out->index) *out = c;
  return true;
}

void PrintHex(const std::vector<BYTE>& bytes) {
  for (size_t line = 0; line < bytes.size(); line += 16) {
    std::printf("%04zx ", line);
    for (size_t i = line; i < line + 16 && i < bytes.size(); ++i) std::printf(" %02x", bytes[i]);
    std::printf("\n");
  }
}

int DevCaps(const Args& args) {
  std::vector<std::string> positional;
  std::string devmodeFile;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") return Usage(stdout);
    if (args[i] == "--devmode") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "devcaps: --devmode needs a file\n");
        return 2;
      }
      devmodeFile = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "devcaps: unknown option %s\n", args[i].c_str());
      return 2;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return Usage();
  Capability cap{};
  if (!FindCapability(positional[1], &cap)) {
    std::fprintf(stderr, "devcaps: %s is no capability\n", positional[1].c_str());
    return 2;
  }

  std::vector<BYTE> devmode;
  if (!devmodeFile.empty()) {
    std::ifstream in(devmodeFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "devcaps: cannot read %s\n", devmodeFile.c_str());
      return 1;
    }
    devmode.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    if (devmode.size() < sizeof(DEVMODEW) || size_t(dm->dmSize) + dm->dmDriverExtra > devmode.size()) {
      std::fprintf(stderr, "devcaps: %s is no complete devmode\n", devmodeFile.c_str());
      return 1;
    }
  }
  const DEVMODEW* dm = devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data());

  const std::u16string queue = platform::FromUtf8(positional[0]);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "devcaps: cannot open queue %s (error %u)\n", positional[0].c_str(), GetLastError());
    return 1;
  }
  // The port as an application takes it from the queue.
  std::u16string port;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (needed && GetPrinterW(printer, 2, info.data(), needed, &needed)) {
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (p2->pPortName) port = p2->pPortName;
  }
  ClosePrinter(printer);

  SetLastError(ERROR_SUCCESS);
  int answer = DeviceCapabilitiesW(queue.c_str(), port.c_str(), cap.index, nullptr, dm);
  if (answer == -1) {
    std::fprintf(stderr, "devcaps: the queue does not answer capability %u (error %u)\n", cap.index, GetLastError());
    return 1;
  }
  std::printf("result %d\n", answer);
  if (cap.entryBytes == 0 || answer <= 0) return 0;
  if (answer > kMaxEntries) {
    std::fprintf(stderr, "devcaps: the queue reports %d entries, more than a list holds\n", answer);
    return 1;
  }
  std::vector<BYTE> output(size_t(answer) * cap.entryBytes, 0);
  int listed = DeviceCapabilitiesW(queue.c_str(), port.c_str(), cap.index, reinterpret_cast<LPWSTR>(output.data()), dm);
  if (listed == -1) {
    std::fprintf(stderr, "devcaps: the queue does not fill capability %u (error %u)\n", cap.index, GetLastError());
    return 1;
  }
  if (listed != answer) std::printf("listed %d\n", listed);
  PrintHex(output);
  return 0;
}

}  // namespace

TOVHOST_COMMAND("devcaps", "devcaps QUEUE CAPABILITY [--devmode FILE]  a device capability as an application asks it, "
                "with the bytes the driver wrote",
                DevCaps);

// tovhost devcaps QUEUE [CAPABILITY...] [--devmode FILE] [--hex]
// asks the queue's driver for device capabilities the way an application
// does (DeviceCapabilities with the queue's port, first for the count, then
// into a buffer of that many entries) and prints each answer as a person
// reads it: numbers, names, bin numbers, resolution pairs and extents; the
// bytes the driver wrote, in hex, for answers without such a form or when
// --hex asks for them.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

using tovhost::Args;

// Can be asked for by number or as "identity". DevCaps leaves it out when no capability is named.
constexpr WORD kIdentityCapability = 0x5048;

// How an answer reads.
enum class Shape { Number, Extent, Words, Dwords, Names, Pairs, Bytes };

// A row tells Show how to ask and how to print: entryBytes decides whether a second call with a
// buffer is made and is also the stride through that buffer. A name of null marks a number that
// has no row in the table.
struct Capability {
  const char* name;
  WORD index;
  size_t entryBytes;  // 0: the answer is the whole value, no list
  Shape shape;
};

// The lists an application reads into a buffer, with the size of one entry;
// the identity block is counted in bytes.
const Capability kCapabilities[] = {
    {"DC_FIELDS", DC_FIELDS, 0, Shape::Number},
    {"DC_PAPERS", DC_PAPERS, 2, Shape::Words},
    {"DC_PAPERSIZE", DC_PAPERSIZE, 8, Shape::Pairs},
    {"DC_MINEXTENT", DC_MINEXTENT, 0, Shape::Extent},
    {"DC_MAXEXTENT", DC_MAXEXTENT, 0, Shape::Extent},
    {"DC_BINS", DC_BINS, 2, Shape::Words},
    {"DC_DUPLEX", DC_DUPLEX, 0, Shape::Number},
    {"DC_SIZE", DC_SIZE, 0, Shape::Number},
    {"DC_EXTRA", DC_EXTRA, 0, Shape::Number},
    {"DC_VERSION", DC_VERSION, 0, Shape::Number},
    {"DC_DRIVER", DC_DRIVER, 0, Shape::Number},
    {"DC_BINNAMES", DC_BINNAMES, 48, Shape::Names},
    {"DC_ENUMRESOLUTIONS", DC_ENUMRESOLUTIONS, 8, Shape::Pairs},
    {"DC_FILEDEPENDENCIES", DC_FILEDEPENDENCIES, 128, Shape::Names},
    {"DC_TRUETYPE", DC_TRUETYPE, 0, Shape::Number},
    {"DC_PAPERNAMES", DC_PAPERNAMES, 128, Shape::Names},
    {"DC_ORIENTATION", DC_ORIENTATION, 0, Shape::Number},
    {"DC_COPIES", DC_COPIES, 0, Shape::Number},
    {"DC_COLLATE", DC_COLLATE, 0, Shape::Number},
    {"DC_PERSONALITY", DC_PERSONALITY, 64, Shape::Names},
    {"DC_PRINTRATE", DC_PRINTRATE, 0, Shape::Number},
    {"DC_PRINTERMEM", DC_PRINTERMEM, 0, Shape::Number},
    {"DC_MEDIAREADY", DC_MEDIAREADY, 128, Shape::Names},
    {"DC_STAPLE", DC_STAPLE, 0, Shape::Number},
    {"DC_PRINTRATEPPM", DC_PRINTRATEPPM, 0, Shape::Number},
    {"DC_COLORDEVICE", DC_COLORDEVICE, 0, Shape::Number},
    {"DC_NUP", DC_NUP, 4, Shape::Dwords},
    {"DC_MEDIATYPENAMES", DC_MEDIATYPENAMES, 128, Shape::Names},
    {"DC_MEDIATYPES", DC_MEDIATYPES, 4, Shape::Dwords},
    {"identity", kIdentityCapability, 1, Shape::Bytes},
};

// More entries than any list of a driver: a larger count is refused.
constexpr long kMaxEntries = 0x10000;

// The stream decides the exit code: help that was asked for goes to stdout and gives 0, misuse
// goes to stderr and gives 2.
int Usage(FILE* to = stderr) {
  std::fprintf(to,
               "usage: tovhost devcaps QUEUE [CAPABILITY...] [--devmode FILE] [--hex]\n"
               "  CAPABILITY: a number (0x5048 for the driver's identity) or a name such as DC_PAPERS or papers;\n"
               "  none: every capability an application reads\n");
  return to == stderr ? 2 : 0;
}

// Changes ASCII letters only, whatever the locale: 'a' is 97 and becomes 65, 'A'. Other bytes,
// such as those of UTF-8 sequences, pass unchanged.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return text;
}

// Tries the text as a name first and then as a number. When it returns false, *out has not been
// touched.
bool FindCapability(std::string text, Capability* out) {
  // This short form needs its own line because the DC_ prefix rule below would make DC_RESOLUTIONS
  // of it, which is no name in the table.
  if (Upper(text) == "RESOLUTIONS") text = "DC_ENUMRESOLUTIONS";
  for (const Capability& c : kCapabilities) {
    const std::string name = c.name;
    // "papers" is raised to PAPERS, gets the prefix and matches DC_PAPERS. A name without DC_,
    // that is "identity", matches in its exact spelling alone.
    if (text == name || (name.rfind("DC_", 0) == 0 && (Upper(text) == name || "DC_" + Upper(text) == name))) {
      *out = c;
      return true;
    }
  }
  uint64_t number = 0;
  // The limit is the largest WORD, the type of the capability index, so the cast below cuts
  // nothing off.
  if (!tovhost::ParseNumber(text, 0xFFFF, &number)) return false;
  *out = {nullptr, static_cast<WORD>(number), 0, Shape::Number};
  // A number with a row in the table takes that row: "2" is DC_PAPERS and prints as a list of
  // words. Without a row it stays nameless with entryBytes 0, and Show prints the answer itself
  // without asking for a list.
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

void PrintEntries(const Capability& cap, const std::vector<BYTE>& output, int count) {
  for (int i = 0; i < count; ++i) {
    // There is no bounds check here: the caller must pass a count no larger than the number of
    // entries the buffer was sized for.
    const BYTE* at = output.data() + size_t(i) * cap.entryBytes;
    switch (cap.shape) {
      case Shape::Words:
        std::printf("  %u\n", unsigned(at[0] | (at[1] << 8)));
        break;
      case Shape::Dwords:
        // The top byte is made unsigned before the shift, because a value of 0x80 or more would
        // otherwise be shifted into the sign bit of an int.
        std::printf("  %u\n", unsigned(at[0] | (at[1] << 8) | (at[2] << 16) | (unsigned(at[3]) << 24)));
        break;
      case Shape::Pairs: {
        LONG pair[2];
        // Copied instead of read through a cast pointer, as the byte buffer holds no LONG objects.
        // A paper size of 2100 and 2970, in tenths of a millimetre, prints as "2100 x 2970".
        std::memcpy(pair, at, sizeof pair);
        std::printf("  %d x %d\n", int(pair[0]), int(pair[1]));
        break;
      }
      case Shape::Names: {
        // Fields of wide characters; the personalities are narrow.
        std::u16string name;
        if (cap.index == DC_PERSONALITY) {
          // A name that fills its whole field has no terminating zero, so the field size has to
          // end the loop too.
          for (size_t k = 0; k < cap.entryBytes && at[k]; ++k) name.push_back(at[k]);
        } else {
          // Takes two bytes at a time, low byte first, so a field of 128 bytes yields at most 64
          // characters, with or without a terminator.
          for (size_t k = 0; k + 1 < cap.entryBytes; k += 2) {
            const char16_t c = char16_t(at[k] | (at[k + 1] << 8));
            if (!c) break;
            name.push_back(c);
          }
        }
        std::printf("  \"%s\"\n", platform::ToUtf8(name).c_str());
        break;
      }
      default:
        break;
    }
  }
}

// One capability; `header` is the first line's lead ("result" when one
// capability was asked, else its name). 0, or the exit code of a failure.
int Show(const std::u16string& queue, const std::u16string& port, const DEVMODEW* dm, const Capability& cap,
         const std::string& header, bool single, bool hex) {
  // Cleared so that an old error of this thread is not taken for the reason of the call below.
  SetLastError(ERROR_SUCCESS);
  // Has to be taken before the driver is asked, since DriverReason and OpenFailure use it to
  // explain a failure of that call.
  const int64_t mark = tovhost::EventLogMark();
  int answer = DeviceCapabilitiesW(queue.c_str(), port.c_str(), cap.index, nullptr, dm);
  if (answer == -1) {
    // A queue whose driver cannot read its description file answers
    // nothing at all: that is its failure, not a list of "none".
    if (const std::string why = tovhost::DriverReason(platform::ToUtf8(queue), mark); !why.empty()) {
      std::fprintf(stderr, "devcaps: cannot open queue %s: its description file cannot be read: %s\n",
                   platform::ToUtf8(queue).c_str(), why.c_str());
      return 1;
    }
    // Among many capabilities an unanswered one is normal, so it prints as "none" and returns 0 to
    // let the caller go on. When it was the one thing asked for, it is a failure.
    if (!single) {
      std::printf("%s: none\n", header.c_str());
      return 0;
    }
    const DWORD err = GetLastError();
    std::fprintf(stderr, "devcaps: the queue does not answer capability %u: %s\n", cap.index,
                 tovhost::OpenFailure(platform::ToUtf8(queue), err, mark).c_str());
    return 1;
  }
  const char* separator = single ? " " : ": ";
  // The answer packs two 16-bit numbers, the width in the low half: 0x0B9A0834 prints as "2100 x
  // 2970". The mask after the shift removes the sign bits that a negative int brings in. With
  // --hex the packed number is printed as it is.
  if (cap.shape == Shape::Extent && !hex)
    std::printf("%s%s%d x %d\n", header.c_str(), separator, answer & 0xFFFF, (answer >> 16) & 0xFFFF);
  else
    std::printf("%s%s%d\n", header.c_str(), separator, answer);
  // Values without a list are finished here, and so are empty lists. A negative count must not get
  // further, since as a size_t it would become huge.
  if (cap.entryBytes == 0 || answer <= 0) return 0;
  // Checked before the allocation: with the largest entry of 128 bytes the limit keeps the buffer
  // to 8 MiB.
  if (answer > kMaxEntries) {
    std::fprintf(stderr, "devcaps: the queue reports %d entries, more than a list holds\n", answer);
    return 1;
  }
  // Filled with zeros, so an entry the driver leaves unwritten reads as 0 or as an empty name.
  // Three paper names take 3 * 128 = 384 bytes.
  std::vector<BYTE> output(size_t(answer) * cap.entryBytes, 0);
  int listed = DeviceCapabilitiesW(queue.c_str(), port.c_str(), cap.index, reinterpret_cast<LPWSTR>(output.data()), dm);
  if (listed == -1) {
    std::fprintf(stderr, "devcaps: the queue does not fill capability %u: %s\n", cap.index,
                 tovhost::ErrorWords(GetLastError()).c_str());
    return 1;
  }
  // The second answer can differ from the first. PrintEntries gets a count held between 0 and the
  // size asked for: with 5 announced, 7 listed prints 5 entries and 3 listed prints 3. The hex
  // form dumps the whole buffer either way.
  if (listed != answer) std::printf("listed %d\n", listed);
  if (hex || cap.shape == Shape::Bytes || cap.shape == Shape::Number)
    PrintHex(output);
  else
    PrintEntries(cap, output, listed < answer ? (listed > 0 ? listed : 0) : answer);
  return 0;
}

int DevCaps(const Args& args) {
  std::vector<std::string> positional;
  std::string devmodeFile;
  bool hex = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") return Usage(stdout);
    if (args[i] == "--hex") {
      hex = true;
    } else if (args[i] == "--devmode") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "devcaps: --devmode needs a file\n");
        return 2;
      }
      // The next word is taken as the file name whatever it looks like, even if it starts with
      // "--".
      devmodeFile = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "devcaps: unknown option %s\n", args[i].c_str());
      return 2;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.empty()) return Usage();
  std::vector<Capability> wanted;
  // Position 0 is the queue. The names are resolved before a file or the queue is opened, so a
  // misspelt one ends with 2 and no partial output.
  for (size_t i = 1; i < positional.size(); ++i) {
    Capability cap{};
    if (!FindCapability(positional[i], &cap)) {
      std::fprintf(stderr, "devcaps: %s is no capability\n", positional[i].c_str());
      return 2;
    }
    wanted.push_back(cap);
  }
  if (wanted.empty())
    for (const Capability& c : kCapabilities)
      if (c.index != kIdentityCapability) wanted.push_back(c);

  std::vector<BYTE> devmode;
  if (!devmodeFile.empty()) {
    std::ifstream in(devmodeFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "devcaps: cannot read %s\n", devmodeFile.c_str());
      return 1;
    }
    devmode.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The pointer is not read until the size test has passed, which the order of the || ensures.
    // The block must also hold its driver extra: dmSize 220 with an extra of 5096 needs a file of
    // at least 5316 bytes.
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    if (devmode.size() < sizeof(DEVMODEW) || size_t(dm->dmSize) + dm->dmDriverExtra > devmode.size()) {
      std::fprintf(stderr, "devcaps: %s is no complete devmode\n", devmodeFile.c_str());
      return 1;
    }
  }
  // Points into devmode, which therefore has to stay unchanged until the last Show. Without a file
  // it is null, and the driver answers from its default settings.
  const DEVMODEW* dm = devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data());

  const std::u16string queue = platform::FromUtf8(positional[0]);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "devcaps: %s\n", tovhost::NamedFailure(GetLastError(), positional[0]).c_str());
    return 1;
  }
  // The port as an application takes it from the queue.
  std::u16string port;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  // pPortName points into info, so the string is copied. If the query fails, the port stays empty
  // and the capabilities are still asked for.
  if (needed && GetPrinterW(printer, 2, info.data(), needed, &needed)) {
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (p2->pPortName) port = p2->pPortName;
  }
  ClosePrinter(printer);

  const bool single = wanted.size() == 1 && positional.size() == 2;
  for (const Capability& cap : wanted) {
    // A number without a name is shown in decimal, so 0x1234 leads its line as "4660".
    const std::string header = single ? "result" : cap.name ? cap.name : std::to_string(cap.index);
    // The first failure ends the command with its code; the answers already printed stand.
    if (int rc = Show(queue, port, dm, cap, header, single, hex)) return rc;
  }
  return 0;
}

}  // namespace

TOVHOST_COMMAND("devcaps", "devcaps QUEUE [CAPABILITY...] [--devmode FILE] [--hex]  device capabilities as an "
                "application asks them, as a person reads them",
                DevCaps);

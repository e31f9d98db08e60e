// tovhost devmode : inspect and convert the driver's private settings block.
//   dump FILE            print every field by name (a stored area is unpacked first)
//   pack FILE [OUT]      expanded block -> 5096-byte stored area
//   unpack FILE [OUT]    stored area -> expanded block
//   upgrade FILE [OUT]   block of an older layout -> current layout
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/identity.h"
#include "settings/devmode/devmode_converters.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"

namespace {

// The length goes along with the pointer because callers read the signature before they have
// tested the size of the block.
DWORD HeaderU32(const std::vector<BYTE>& bytes, size_t offset) {
  return JXConstBlock(bytes.data(), bytes.size()).U32(offset);
}

// Prints its own message, so callers just return on false. An empty file is no failure here and
// gives an empty vector.
bool ReadAll(const std::string& path, std::vector<BYTE>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "devmode: cannot read %s\n", path.c_str());
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Written beside the target and renamed over it, so a failed run never leaves
// half a file.
bool WriteAll(const std::string& path, const BYTE* data, size_t size) {
  std::string temp = path + ".tmp";
  {
    // The inner block closes the stream before the rename, so the file is complete and no longer
    // open when it takes its final name.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing brings out errors that buffering would hide, such as a full disk. A stream that
    // never opened fails here too, so the open needs no test of its own.
    if (!out.flush()) {
      std::fprintf(stderr, "devmode: cannot write %s\n", path.c_str());
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  // The temporary name lies in the target's directory, so the rename stays within one file system
  // and needs no copy. The error code form is used so that a failure is reported here and does not
  // throw.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::fprintf(stderr, "devmode: cannot write %s: %s\n", path.c_str(), ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// The expanded form of whatever the file holds, or false with a message.
bool Expand(DevModeZLIB& zlib, std::vector<BYTE>& bytes, std::vector<BYTE>* expanded) {
  // The signature at offset 4 tells the two forms apart: an expanded block is copied as it is, a
  // packed one goes through zlib. A block shorter than the stored header is refused in either
  // form.
  DWORD signature = HeaderU32(bytes, 4);
  if (bytes.size() >= kJXStoredHeaderSize && signature == kJXExpandedSignature) {
    *expanded = bytes;
    return true;
  }
  if (bytes.size() < kJXStoredHeaderSize || signature != kJXPackedSignature) {
    std::fprintf(stderr, "devmode: not a settings block (signature 0x%08X)\n", signature);
    return false;
  }
  int success = 0;
  DWORD size = 0;
  BYTE* block = zlib.UnpackPrivateDevMode(bytes.data(), &success, &size, bytes.size());
  // Both the pointer and the flag have to be good before size is used. The result is then copied,
  // so the caller's vector does not depend on the returned block.
  if (!block || !success) {
    std::fprintf(stderr, "devmode: the stored stream is damaged or cut\n");
    return false;
  }
  expanded->assign(block, block + size);
  return true;
}

// Without OUT the suffix is added to the full name: "a.bin" becomes "a.bin.packed", and the input
// stays as it was. Needs at least two arguments, which DevModeCommand checks.
std::string OutPath(const tovhost::Args& args, const char* suffix) {
  return args.size() > 2 ? args[2] : args[1] + suffix;
}

// Stands in for the public half that a file with just the private block does not have; Upgrade
// passes it to the conversion. Fields not set here are zero.
DEVMODEW PlainPublicDevMode() {
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX | DM_COLLATE;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmCopies = 1;
  dm.dmDefaultSource = DMBIN_AUTO;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmCollate = DMCOLLATE_TRUE;
  dm.dmTTOption = DMTT_DOWNLOAD;
  dm.dmMediaType = DMMEDIA_STANDARD;
  return dm;
}

}  // namespace

int tovhost::DumpSettingsBlock(std::vector<BYTE>& bytes) {
  DevModeZLIB zlib;
  // Printed before the stream is unpacked, so the size and version are seen even when Expand then
  // fails.
  if (HeaderU32(bytes, 4) == kJXPackedSignature && bytes.size() >= kJXStoredHeaderSize) {
    std::printf("stored area: %zu bytes, version 0x%X\n", bytes.size(), HeaderU32(bytes, 8));
  }
  std::vector<BYTE> block;
  if (!Expand(zlib, bytes, &block)) return 1;
  DWORD version = HeaderU32(block, 8);
  std::printf("expanded block: %zu bytes, version 0x%X\n", block.size(), version);
  // The field list describes the current layout, and its positions do not hold for another
  // version. Stopping here still counts as success, unlike a block that cannot be expanded.
  if (version != kJXPrivateDevModeVersion) {
    std::printf("older layout: convert it with 'devmode upgrade' to see its fields\n");
    return 0;
  }
  JXConstBlock view(block.data(), block.size());
  for (const JXFieldInfo& field : JXPrivateDevModeFields())
    std::printf("%s\n", FormatJXPrivateDevModeField(view, field).c_str());
  return 0;
}

namespace {

int Pack(std::vector<BYTE>& bytes, const std::string& out) {
  // A longer block is accepted, a shorter one is not.
  if (HeaderU32(bytes, 4) != kJXExpandedSignature || bytes.size() < kJXExpandedSize) {
    std::fprintf(stderr, "devmode: pack needs an expanded block of %u bytes\n", kJXExpandedSize);
    return 1;
  }
  std::vector<BYTE> area(kJXStoredSize);
  DevModeZLIB zlib;
  if (!zlib.PackTo(area.data(), bytes.data(), bytes.size())) {
    // PackTo gives no size when it fails, so the block is compressed again without a target, just
    // to measure it for the message.
    DWORD measured = 0;
    CompressDevModeBlock(nullptr, &measured, bytes.data());
    std::fprintf(stderr, "devmode: the block compresses to %u bytes, more than the %u the area holds\n", measured,
                 kJXStreamCapacity);
    return 1;
  }
  return WriteAll(out, area.data(), area.size()) ? 0 : 1;
}

int Unpack(std::vector<BYTE>& bytes, const std::string& out) {
  // Tested here because Expand also accepts an expanded block and would simply copy it to the
  // output.
  if (HeaderU32(bytes, 4) != kJXPackedSignature) {
    std::fprintf(stderr, "devmode: unpack needs a stored area\n");
    return 1;
  }
  DevModeZLIB zlib;
  std::vector<BYTE> block;
  if (!Expand(zlib, bytes, &block)) return 1;
  return WriteAll(out, block.data(), block.size()) ? 0 : 1;
}

int Upgrade(std::vector<BYTE>& bytes, const std::string& out) {
  DevModeZLIB zlib;
  std::vector<BYTE> old;
  if (!Expand(zlib, bytes, &old)) return 1;
  DWORD version = HeaderU32(old, 8);
  // Nothing to convert is treated as a failure: the exit code is 1 and no output file is written.
  if (version == kJXPrivateDevModeVersion) {
    std::fprintf(stderr, "devmode: the block already has the current layout\n");
    return 1;
  }
  std::vector<BYTE> target(kJXExpandedSize);
  JXDefaultsContext context{platform::CurrentUser().name, false};
  if (!UpgradePrivateDevMode(old.data(), old.size(), PlainPublicDevMode(), context, target.data(), target.size())) {
    std::fprintf(stderr, "devmode: no conversion from version 0x%X (%zu bytes)\n", version, old.size());
    return 1;
  }
  return WriteAll(out, target.data(), target.size()) ? 0 : 1;
}

int DevModeCommand(const tovhost::Args& args) {
  // The count is tested first, so args[0] exists when it is compared. A dump prints and takes no
  // OUT.
  if (args.size() < 2 || args.size() > 3 || (args[0] == "dump" && args.size() != 2)) {
    std::fprintf(stderr, "usage: tovhost devmode dump|pack|unpack|upgrade FILE [OUT]\n");
    return 2;
  }
  std::vector<BYTE> bytes;
  if (!ReadAll(args[1], &bytes)) return 1;
  if (args[0] == "dump") {
    // A whole DEVMODE (as `printer ticket ... devmode` writes one): the
    // private area at the end of its driver extra.
    if (bytes.size() >= 72) {
      // These are dmSize and dmDriverExtra of a DEVMODEW, low byte first; 72 bytes are just enough
      // to hold both. The bytes DC 00 give 220.
      size_t size = bytes[68] | bytes[69] << 8, extra = bytes[70] | bytes[71] << 8;
      // The area is looked for at the very end of the driver extra. With size 220, extra 6000 and
      // an area of 5096 bytes it starts at 1124, and its signature at 1128. If a test fails, the
      // file is taken as a bare block.
      if (size >= 72 && extra >= kJXStoredSize && size + extra <= bytes.size() &&
          std::memcmp(bytes.data() + size + extra - kJXStoredSize + 4, "IUXJ", 4) == 0)
        bytes = std::vector<BYTE>(bytes.begin() + (size + extra - kJXStoredSize), bytes.begin() + (size + extra));
    }
    return tovhost::DumpSettingsBlock(bytes);
  }
  if (args[0] == "pack") return Pack(bytes, OutPath(args, ".packed"));
  if (args[0] == "unpack") return Unpack(bytes, OutPath(args, ".expanded"));
  if (args[0] == "upgrade") return Upgrade(bytes, OutPath(args, ".upgraded"));
  std::fprintf(stderr, "devmode: unknown action %s\n", args[0].c_str());
  return 2;
}

}  // namespace

TOVHOST_COMMAND("devmode", "devmode dump|pack|unpack|upgrade FILE [OUT]  inspect or convert a private settings block",
                DevModeCommand);

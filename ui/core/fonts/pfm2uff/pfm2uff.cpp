// pfm2uff: writes the queue font file that the font installer would write
// for the given metrics files, for a person to inspect.
//
//   pfm2uff [--pdl pcl5|pcl6] FONT.pfm|FONTS.pcm... OUT.uff
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/core/fonts/soft_font_file.h"
#include "win32/strings.h"

namespace {

int Usage(FILE* to) {
  std::fputs(
      "usage: pfm2uff [--pdl pcl5|pcl6] FONT.pfm|FONTS.pcm... OUT.uff\n"
      "  Writes the font file for the fonts of the metrics files that the PDL\n"
      "  accepts (PCL 5 unless told), in the order given, and lists them.\n",
      to);
  return to == stdout ? 0 : 2;
}

bool ReadAll(const std::string& path, std::vector<BYTE>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (n > 0) {
    out.resize(size_t(n));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  DWORD pdl = tovfonts::kPdlPcl5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(stdout);
    if (arg == "--pdl") {
      const std::string value = i + 1 < argc ? argv[++i] : "";
      if (value == "pcl5") {
        pdl = tovfonts::kPdlPcl5;
      } else if (value == "pcl6") {
        pdl = tovfonts::kPdlPcl6;
      } else {
        std::fprintf(stderr, "pfm2uff: --pdl takes pcl5 or pcl6\n");
        return 2;
      }
      continue;
    }
    files.push_back(arg);
  }
  if (files.size() < 2) return Usage(stderr);
  const std::string output = files.back();
  files.pop_back();

  std::vector<tovfonts::NewFont> fonts;
  for (const std::string& path : files) {
    std::vector<BYTE> bytes;
    if (!ReadAll(path, &bytes)) {
      std::fprintf(stderr, "pfm2uff: cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<tovfonts::PcmEntry> entries;
    const bool container = tovfonts::ReadPcm(bytes.data(), bytes.size(), nullptr, &entries);
    if (!container) entries.push_back({0, bytes.size()});
    size_t accepted = 0;
    for (const tovfonts::PcmEntry& e : entries) {
      tovfonts::Pfm pfm;
      if (!tovfonts::ParsePfm(bytes.data() + e.offset, e.size, &pfm)) continue;
      std::u16string name = tovfonts::PfmDisplayName(pfm, pdl);
      if (name.empty()) continue;
      if (container) {
        // A container's font is found again by its 8-bit listing name.
        const std::string listed = tovfonts::PcmEntryName(pfm, pdl);
        name.assign(listed.begin(), listed.end());
      }
      fonts.push_back({bytes, container, name, {}});
      std::printf("%s\n", Utf8(name).c_str());
      ++accepted;
    }
    if (!accepted) std::fprintf(stderr, "pfm2uff: no font of %s is accepted for the PDL\n", path.c_str());
  }
  const std::vector<BYTE> file = tovfonts::ComposeFontFile(nullptr, {}, fonts, pdl);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()))) {
    std::fprintf(stderr, "pfm2uff: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

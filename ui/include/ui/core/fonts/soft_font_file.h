// Printer-resident fonts of a queue: their metrics files (PFM, and PCM
// containers of several), the names the installer lists them by, and the
// queue's font file that the generic driver reads ("UFF1" header, one "FREC"
// directory record per font, each font's metrics block behind a "DUFM" data
// header). Everything read from a metrics file is checked against the bytes
// the file holds: a field outside it counts as absent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

namespace tovfonts {

// The PDLs a font can be installed for.
inline constexpr DWORD kPdlPcl5 = 1;
inline constexpr DWORD kPdlPcl6 = 2;

inline constexpr size_t kFileHeaderSize = 48;
inline constexpr size_t kDirectoryRecordSize = 36;
inline constexpr size_t kDataHeaderSize = 16;
inline constexpr size_t kExtTextMetricSize = 52;
inline constexpr size_t kIfiMetricsSize = 184;
inline constexpr size_t kIfiExtraSize = 24;

struct KernRecord {
  uint8_t first = 0, second = 0;
  int16_t amount = 0;
};

// What a PFM says, as far as the font file needs it.
struct Pfm {
  DWORD dfSize = 0;
  WORD vertRes = 0, horizRes = 0;
  int16_t ascent = 0, internalLeading = 0, externalLeading = 0;
  uint8_t underline = 0, strikeOut = 0;
  WORD weight = 0;
  uint8_t charSet = 0;
  WORD pixWidth = 0;
  int16_t pixHeight = 0;
  uint8_t pitchAndFamily = 0;
  int16_t avgWidth = 0, maxWidth = 0;
  uint8_t firstChar = 0, lastChar = 0, defaultChar = 0, breakChar = 0;
  std::string face;                 // empty when its offset is outside the file
  bool hasWidthTable = false;
  std::vector<WORD> widths;         // n = last - first + 2 when present
  bool hasExtMetrics = false;
  BYTE extMetrics[kExtTextMetricSize] = {};
  std::vector<KernRecord> kerning;  // up to the first record with a zero code
  bool hasDriverInfo = false;
  bool hasSelection = false;
  std::string selection;
};

// Reads the PFM of `size` bytes at `data`; false when even its header is
// not there.
bool ParsePfm(const BYTE* data, size_t size, Pfm* out);

// One PFM of a PCM container: where it starts and the bytes left from there.
struct PcmEntry {
  size_t offset = 0;
  size_t size = 0;
};
// The container's title and its PFMs; false when the signature is not
// 0x0CAC.
bool ReadPcm(const BYTE* data, size_t size, std::string* title, std::vector<PcmEntry>* entries);

bool IsFontAccepted(const Pfm& pfm, DWORD pdl);
// " <size>pt" from the selection's "v" field and "-Bd"/"-Lt" from its "b"
// field appended to the name; never longer than 79 characters.
std::string AppendPointSizeAndWeight(const std::string& name, const std::string& selection);
// The name the installer lists the font by; empty when not accepted.
std::u16string PfmDisplayName(const Pfm& pfm, DWORD pdl);
// The 8-bit name a PCM entry is found by (no acceptance check).
std::string PcmEntryName(const Pfm& pfm, DWORD pdl);
// The selection command stored with the font for the PDL.
std::string StoredSelection(const Pfm& pfm, DWORD pdl);

// The font's metrics block (a multiple of 8 bytes); empty without a
// driver-information block.
std::vector<BYTE> BuildFontMetrics(const Pfm& pfm, const std::u16string& displayName, DWORD pdl);
// By how much the font file grows for the font; 0 without a
// driver-information block.
size_t EstimateFontMetricsSize(const Pfm& pfm, DWORD pdl);

// A font already in a font file.
struct InstalledFont {
  BYTE record[kDirectoryRecordSize] = {};
  std::u16string name;
  std::u16string cartridge;
  // Data blocks of offFontData, offGlyphData and offVarData (empty: none),
  // each its 16-byte header and its data.
  std::vector<BYTE> blocks[3];
};

// The fonts of a font file; false when it is not one ("UFF1").
bool ReadFontFile(const BYTE* data, size_t size, std::vector<InstalledFont>* fonts);

// A font to append: its metrics file and the name it is listed by.
struct NewFont {
  std::vector<BYTE> source;  // the PFM or PCM file
  bool container = false;
  std::u16string displayName;
  std::u16string cartridge;
};

// The font file after the change: the installed fonts whose names are in
// `keep` stay (in their order, with their data), then the new fonts are
// appended. A new font that cannot be built is left out and not counted.
std::vector<BYTE> ComposeFontFile(const std::vector<BYTE>* oldFile, const std::vector<std::u16string>& keep,
                                  const std::vector<NewFont>& add, DWORD pdl);

// Writes the file beside the old one and puts it in the old one's place
// only once it is complete; on failure the old file is as it was.
bool ReplaceFile(const std::u16string& path, const std::vector<BYTE>& bytes);

}  // namespace tovfonts

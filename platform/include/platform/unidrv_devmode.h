// The generic driver's DEVMODE as its UI core and its render core both
// build and read it: the public part, then the core's own private area (an
// option index for each feature of the description file and the
// pages-per-sheet option), then the UI
// plug-in's area, which ends at dmSize + dmDriverExtra. The core's area
// holds at a fixed place the 16-bit offset (from dmSize) at which the
// plug-in's area begins, so code that holds only the whole DEVMODE finds the
// plug-in's area the same way the core hands it out.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gpd.h"
#include "win32/devmode.h"

namespace platform {

// The two personalities of the generic driver: the GPD one, and the
// PostScript one, whose description file (".ppd", read with the same
// reader) uses PostScript feature names (PageSize, InputSlot, the "%"
// features of the driver itself).
enum class UnidrvPersonality { Gpd, PostScript };
PLATFORM_API UnidrvPersonality PersonalityOfDataFile(const std::u16string& dataFile);

// Whether a colour-mode option prints in grey (its keyword names mono,
// grey or gray).
PLATFORM_API bool IsMonochromeColorMode(const std::string& keyword);

// Where the offset word sits in the core's area (8 for the GPD personality,
// 114 for the PostScript one) and the core's signature at offset 0.
PLATFORM_API size_t CoreOffsetWordPosition(UnidrvPersonality personality);
inline constexpr DWORD kCoreDevmodeSignature = 0x44494E55;  // "UNID"
inline constexpr WORD kCoreDevmodeVersion = 1;
inline constexpr WORD kNoOptionIndex = 0xFFFF;

// The keyword of a standard feature in the file of a personality.
PLATFORM_API const char* StandardFeatureKeyword(UnidrvPersonality personality, GpdStandardFeature feature);

// Size of the core's area for a description file (a multiple of four).
PLATFORM_API WORD CorePrivateSize(const GpdFile& gpd, UnidrvPersonality personality);

// A whole DEVMODE: `publicPart` (dmSize of it is used; dmDriverExtra is
// set), the core's area with `selections`, and `pluginSize` zero bytes of
// the plug-in's area.
PLATFORM_API std::vector<BYTE> BuildUnidrvDevmode(const DEVMODEW& publicPart, const GpdFile& gpd,
                                                  UnidrvPersonality personality, const GpdSelections& selections,
                                                  DWORD pluginSize);

// The parts of a DEVMODE of `size` bytes. False when the record is too
// short for what its dmSize and dmDriverExtra announce, or when its extra
// data does not start with the core's area (the whole extra data is then
// taken as the plug-in's).
struct UnidrvDevmodeParts {
  bool hasCore = false;
  size_t coreOffset = 0;    // from the DEVMODE's start
  size_t coreSize = 0;
  size_t pluginOffset = 0;  // from the DEVMODE's start
  size_t pluginSize = 0;
};
PLATFORM_API bool SplitUnidrvDevmode(const void* devmode, size_t size, UnidrvPersonality personality,
                                     UnidrvDevmodeParts* parts);

// The selections of the core's area (features whose index is out of range
// or "none" are left out). False when the DEVMODE has no core area of this
// file (another feature count or signature).
PLATFORM_API bool ReadCoreSelections(const void* devmode, size_t size, const GpdFile& gpd,
                                     UnidrvPersonality personality, GpdSelections* selections);
// Writes the selections into the core's area in place; false without one.
PLATFORM_API bool WriteCoreSelections(void* devmode, size_t size, const GpdFile& gpd, UnidrvPersonality personality,
                                      const GpdSelections& selections);

// The option of the pages-per-sheet item, kept in the core's area after
// the option indices: 0 to 5 put 1, 2, 4, 6, 9 or 16 pages on a side, 6 is
// the booklet. Read as 0 when the record has no such word or holds another
// value; a write of an option out of range, or into a record of another
// file, is refused.
inline constexpr WORD kNupOptionCount = 7;
PLATFORM_API WORD ReadCoreNupOption(const void* devmode, size_t size, const GpdFile& gpd,
                                    UnidrvPersonality personality);
PLATFORM_API bool WriteCoreNupOption(void* devmode, size_t size, const GpdFile& gpd, UnidrvPersonality personality,
                                     WORD option);
// Pages on one side of the sheet for an option of that item.
PLATFORM_API DWORD PagesPerSideOfNupOption(WORD option);

// The public fields as options: orientation, duplex, paper, source,
// resolution and colour, each when its dmFields bit is set and the file has
// a matching option.
PLATFORM_API void SelectionsFromPublicFields(const GpdFile& gpd, UnidrvPersonality personality, const DEVMODEW& dm,
                                             GpdSelections* selections);
// The options moved into the public fields (and their dmFields bits).
PLATFORM_API void PublicFieldsFromSelections(const GpdFile& gpd, UnidrvPersonality personality,
                                             const GpdSelections& selections, DEVMODEW* dm);

}  // namespace platform

// The device's job capabilities in the UI's own words: its paper sizes and
// media types under the keywords of the driver's feature descriptions
// ("LETTER", "A4", "PLAIN"), the display names the UI lists them by, and
// whether the device has capability data at all, secure printing and
// economy mode. Built from printer data once; build a new one to see changes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/multi_type_string.h"
#include "foundation/paper_utility.h"
#include "win32/base.h"

class JCTCapabilityTables {
 public:
  struct Row {
    const char16_t* jctName;
    const char16_t* keyword;
  };
  // Keys are compared exactly; a key already present keeps its first value.
  using Map = std::map<std::u16string, std::u16string>;

  explicit JCTCapabilityTables(const char16_t* printerName);
  ~JCTCapabilityTables();
  JCTCapabilityTables(const JCTCapabilityTables&) = delete;
  JCTCapabilityTables& operator=(const JCTCapabilityTables&) = delete;

  void Load(const char16_t* printerName);
  // Each option that names a row (letter case ignored) enters row keyword ->
  // option; on a PostScript queue "custom" is entered as "CustomPageSize".
  void AddMatches(const std::vector<MultiTypeString>& options, const Row* table, int rows, Map& map);
  // The display names of "PaperSizeDevCaps" and "MediaTypesDevCaps".
  void LoadDevCaps(HANDLE printer);

  const Map& paperSizes() const { return paperSizes_; }
  const Map& mediaTypes() const { return mediaTypes_; }
  const Map& paperDisplayNames() const { return paperDisplayNames_; }
  const Map& mediaDisplayNames() const { return mediaDisplayNames_; }
  const std::vector<MultiTypeString>& keyProviders() const { return keyProviders_; }
  int32_t hasJct() const { return hasJct_; }
  int32_t securePrint() const { return securePrint_; }
  int32_t economyMode() const { return economyMode_; }
  uint32_t pdlType() const { return pdlType_; }

 private:
  Map paperSizes_;
  Map mediaTypes_;
  Map paperDisplayNames_;
  Map mediaDisplayNames_;
  std::vector<MultiTypeString> keyProviders_;
  int32_t hasJct_ = 0;
  int32_t securePrint_ = 0;
  int32_t economyMode_ = 0;
  uint32_t pdlType_ = 0;
  std::u16string printerName_;
};

// The two translation tables, in search order.
inline constexpr int kPaperSizeRows = 49;
inline constexpr int kMediaTypeRows = 130;
const JCTCapabilityTables::Row* PaperSizeTable();
const JCTCapabilityTables::Row* MediaTypeTable();

// Base of the UI's job-capability helpers.
class JCTUIHandler {
 public:
  virtual ~JCTUIHandler() = default;
};

class CJCTDevCap : public JCTUIHandler {
 public:
  // The mode of FillPaperCapability that only counts the listed forms.
  static constexpr WORD kCountPapers = 2000;
  // Width of one name of the DC_PAPERNAMES list, in UTF-16 units.
  static constexpr size_t kPaperNameUnits = 64;

  explicit CJCTDevCap(const char16_t* printerName);
  ~CJCTDevCap() override;
  CJCTDevCap(const CJCTDevCap&) = delete;
  CJCTDevCap& operator=(const CJCTDevCap&) = delete;
  // The device takes the medium the UI lists under this display name.
  bool IsMediaTypeSupported(const char16_t* displayName);

  // The printer's forms the device takes, in the forms' stored order, as a
  // device-capabilities list: DC_PAPERS (16-bit ids), DC_PAPERSIZE (pairs of
  // 32-bit width and length in tenths of a millimetre), DC_PAPERNAMES
  // (64-unit UTF-16 fields), or kCountPapers (the DWORD at `output` is
  // raised by one per form). At most `capacity` entries are written; the
  // answer is the number of entries handled. Other modes handle nothing.
  DWORD FillPaperCapability(HANDLE printer, WORD mode, void* output, DWORD capacity = 0xFFFFFFFFu);
  // The printer's forms, loaded on the first call and kept with this object.
  CPaperUtility& EnsurePaperUtility(HANDLE printer);
  // A user-defined form always; any other form when the device's paper
  // list holds the paper its display name (else its name) stands for.
  bool IsPaperSupported(const CJXForm& form) const;

  JCTCapabilityTables& tables() { return tables_; }
  // Paper sizes without the custom size, and media types.
  int32_t paperCount() const { return paperCount_; }
  int32_t mediaTypeCount() const { return mediaTypeCount_; }

 private:
  JCTCapabilityTables tables_;
  int32_t paperCount_ = 0;
  int32_t mediaTypeCount_ = 0;
  CPaperUtility* paperUtility_ = nullptr;
};

// Reader of the generic driver's device description files (GPD): features
// and options with their keywords and display names, defaults, the standard
// features, commands with their callback ids, constraints and invalid
// combinations, *Include, the model name and the driver's own keywords.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/base.h"

namespace platform {

// One "Feature.Option" pair of a constraint or an invalid combination.
struct GpdSelection {
  std::string feature;
  std::string option;
  bool operator==(const GpdSelection&) const = default;
};

// A command: "*Command: CmdSelect { *Order: DOC_SETUP.10 *Cmd: "..." }" or
// one that the render plug-in answers ("*CallbackID: 12").
struct GpdCommand {
  std::string name;                  // CmdSelect, CmdStartJob, ...
  std::string order;                 // "DOC_SETUP.10", empty when none
  std::string invocation;            // the bytes of *Cmd, hex parts decoded
  std::optional<DWORD> callbackId;   // *CallbackID
  std::vector<std::string> params;   // *Params: LIST(...)
  std::string feature, option;       // where it stands; empty at the top level
};

struct GpdOption {
  std::string keyword;
  std::u16string displayName;            // *Name (empty when only *rcNameID is given)
  std::optional<int> rcNameId;           // *rcNameID
  std::map<std::string, std::string> attributes;  // every other "*Key: value", unquoted
  std::vector<GpdCommand> commands;
  std::vector<GpdSelection> constraints;  // *Constraints
};

struct GpdFeature {
  std::string keyword;
  std::u16string displayName;
  std::optional<int> rcNameId;
  std::string defaultOption;
  std::map<std::string, std::string> attributes;
  std::vector<GpdOption> options;
  const GpdOption* FindOption(std::string_view keyword) const;
};

// The standard features by their GPD keywords.
enum class GpdStandardFeature { PaperSize, InputSlot, Duplex, Orientation, Resolution, ColorMode, MediaType,
                                OutputBin, Collate };
PLATFORM_API const char* GpdStandardFeatureKeyword(GpdStandardFeature feature);

// Selected option of each feature, by feature keyword.
using GpdSelections = std::map<std::string, std::string>;

class PLATFORM_API GpdFile {
 public:
  // Reads a file and the files it includes (relative to the including file,
  // never outside its folder). Null with a message naming file and line when
  // the text is not a well-formed description.
  static std::unique_ptr<GpdFile> Load(const std::filesystem::path& file, std::string* error);
  // The same description, shared with every other reader of the unchanged
  // file in this process instead of copied for each.
  static std::shared_ptr<const GpdFile> LoadShared(const std::filesystem::path& file, std::string* error);

  const std::string& ModelName() const { return modelName_; }
  const std::vector<GpdFeature>& Features() const { return features_; }
  const GpdFeature* FindFeature(std::string_view keyword) const;
  const GpdFeature* FindStandardFeature(GpdStandardFeature feature) const;

  // Top-level commands, then every option's commands, in file order.
  std::vector<const GpdCommand*> AllCommands() const;
  const GpdCommand* FindCommand(std::string_view name) const;  // top level
  // Commands that the render plug-in answers, in file order.
  std::vector<const GpdCommand*> CallbackCommands() const;

  // A top-level keyword such as "*JXPDLType" (without the star), unquoted.
  std::optional<std::string> Keyword(std::string_view name) const;
  const std::map<std::string, std::string>& Keywords() const { return keywords_; }

  const std::vector<std::vector<GpdSelection>>& InvalidCombinations() const { return invalid_; }

  // Each feature's default option.
  const GpdSelections& Defaults() const { return defaults_; }
  // The first broken rule of a selection: an option's constraint naming
  // another selected option, or an invalid combination wholly selected.
  // False when nothing is broken.
  bool FindConflict(const GpdSelections& selections, std::vector<GpdSelection>* conflict) const;

 private:
  friend class GpdParser;
  std::string modelName_;
  std::vector<GpdFeature> features_;
  std::vector<GpdCommand> commands_;
  std::map<std::string, std::string> keywords_;
  std::vector<std::vector<GpdSelection>> invalid_;
  GpdSelections defaults_;  // read once the file is read: asked for on every look at a DEVMODE
};

}  // namespace platform

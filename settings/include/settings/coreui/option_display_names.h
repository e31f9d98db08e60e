// Display names of option keywords of the input-bin, paper-size and
// media-type features, from fixed tables that map each known keyword to a
// string of the UI resource module, to a standard paper size (named as the
// queue lists its media sizes) or to a fixed text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "win32/base.h"

class CJXCommon;

class OptionDisplayNameCatalog {
 public:
  enum Kind : DWORD { kResourceString = 0, kStandardPaper = 1, kFixedText = 2 };
  enum Mode : DWORD { kInputBins = 0, kMediaTypes = 1, kPaperSizes = 2, kAccessories = 3 };

  struct Row {
    const char16_t* keyword;
    DWORD id;
    DWORD kind;
    const char16_t* text;  // the fixed text of kind 2
    DWORD alternateId;     // used by a sheet catalogue for standard sizes
  };

  // `sheet` is true for the catalogue of a property sheet.
  explicit OptionDisplayNameCatalog(HMODULE module, bool sheet = false);
  ~OptionDisplayNameCatalog();
  OptionDisplayNameCatalog(const OptionDisplayNameCatalog&) = delete;
  OptionDisplayNameCatalog& operator=(const OptionDisplayNameCatalog&) = delete;

  // A new wide name (delete[] as BYTE*) for the keyword, or false.
  bool GetDisplayName(const char16_t* feature, const char16_t* option, IJXCoreUIHelper* helper, char16_t** name);
  bool GetPaperSizeName(const char16_t* option, IJXCoreUIHelper* helper, char16_t** name);
  bool GetMediaTypeName(const char16_t* option, IJXCoreUIHelper* helper, char16_t** name);
  // One entry per option of the feature (null where no name is known); the
  // list is freed with FreePointerArray.
  bool GetDisplayNames(const char16_t* feature, char16_t*** names, int32_t* count, IJXCoreUIHelper* helper);

  bool LookupDisplayName(const char16_t* keyword, char16_t** name, const Row* table, size_t rows, DWORD mode,
                         IJXCoreUIHelper* helper);

  static const std::vector<Row>& InputBinRows();
  static const std::vector<Row>& PaperSizeRows(bool postScript);
  static const std::vector<Row>& MediaTypeRows();

 private:
  bool LoadPaperSizeName(const Row& row, IJXCoreUIHelper* helper, std::u16string* text);
  bool LoadString(DWORD id, std::u16string* text);
  bool ListNames(const char16_t* feature, const Row* table, size_t rows, DWORD mode, char16_t*** names,
                 int32_t* count, IJXCoreUIHelper* helper);
  void LoadMediaSizes(HANDLE printer);
  // Forgets the queue's media-size names and the paper texts taken from them.
  void ForgetQueueNames();

  bool sheet_;
  std::unique_ptr<CJXCommon> common_;
  struct MediaSize {
    std::u16string name;
    DWORD id;
  };
  std::vector<MediaSize> mediaSizes_;
  bool mediaSizesLoaded_ = false;
  // Texts loaded so far, by table row; paper texts apart, since they are the queue's.
  std::vector<std::pair<const Row*, std::u16string>> cache_;
  std::vector<std::pair<const Row*, std::u16string>> paperCache_;
};

// The process-wide catalogue, made with the first caller's module.
OptionDisplayNameCatalog* ProcessDisplayNameCatalog(HMODULE module);

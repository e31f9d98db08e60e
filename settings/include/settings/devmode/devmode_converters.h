// Upgrades of expanded settings blocks written by earlier driver releases
// (versions 0x10014 to 0x10019 and 0x10020 to 0x10029) to the current layout
// 0x10030. A converter writes into a target that already holds the defaults, so
// whatever an old layout lacks keeps its default. Every read of the old block and
// every write of the new one is bounds-checked against the sizes passed in.
#pragma once

#include <cstddef>

#include "settings/devmode/private_devmode.h"
#include "win32/base.h"
#include "win32/devmode.h"

class IConvertOEMDevMode {
 public:
  virtual ~IConvertOEMDevMode() = default;
  // Converts `source` (sourceSize readable bytes) into `target` (targetSize
  // bytes, a 0x10030 block holding the defaults). Non-zero on success; on 0 the
  // target may be partly written and must be discarded.
  virtual int Convert(const BYTE* source, size_t sourceSize, const DEVMODEW* publicDevMode, BYTE* target,
                      size_t targetSize) = 0;
  virtual DWORD GetSourceVersion() const = 0;
  // Smallest expanded size of a block of the source version.
  virtual DWORD MinimumSourceSize() const = 0;
};

// The converter of the oldest layout; later versions derive from it in a chain
// and differ only in where each section lies and in a few section rules, which
// the steps take from the version's layout.
class ConvertOEMDevModeVer14 : public IConvertOEMDevMode {
 public:
  explicit ConvertOEMDevModeVer14(DWORD sourceVersion) : ConvertOEMDevModeVer14(sourceVersion, 0x10014) {}

  int Convert(const BYTE* source, size_t sourceSize, const DEVMODEW* publicDevMode, BYTE* target,
              size_t targetSize) override;
  DWORD GetSourceVersion() const override { return sourceVersion_; }
  DWORD MinimumSourceSize() const override;
  DWORD OwnVersion() const { return ownVersion_; }

 protected:
  ConvertOEMDevModeVer14(DWORD sourceVersion, DWORD ownVersion)
      : sourceVersion_(sourceVersion), ownVersion_(ownVersion) {}

  // The steps, each given the old block and the new one.
  virtual bool ConvertPublicSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertSection128(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertWatermarkSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertLayoutSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertJobStorageSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertSeparatorPageSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertSection18(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertSection10(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertSection12(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertSection13(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertSection14(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertPageExceptionsSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertOriginRecord(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertResolutionSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertPaperSourceSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertHostUserSection(const JXConstBlock& from, JXBlock& to);
  virtual bool ConvertHeader(const JXConstBlock& from, JXBlock& to);
  // Versions 0x10026 and later.
  virtual bool ConvertSection07(const JXConstBlock& from, JXBlock& to);
  // Versions 0x10027 and later.
  virtual bool ConvertTabSheetsSection(const JXConstBlock& from, JXBlock& to);

 private:
  DWORD sourceVersion_;
  DWORD ownVersion_;
};

#define TOV_DECLARE_DEVMODE_CONVERTER(Name, Base, Version)                          \
  class Name : public Base {                                                        \
   public:                                                                          \
    explicit Name(DWORD sourceVersion) : Base(sourceVersion, Version) {}            \
                                                                                    \
   protected:                                                                       \
    Name(DWORD sourceVersion, DWORD ownVersion) : Base(sourceVersion, ownVersion) {} \
  }

TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer15, ConvertOEMDevModeVer14, 0x10015);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer16, ConvertOEMDevModeVer15, 0x10016);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer17, ConvertOEMDevModeVer16, 0x10017);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer18, ConvertOEMDevModeVer17, 0x10018);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer19, ConvertOEMDevModeVer18, 0x10019);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer20, ConvertOEMDevModeVer19, 0x10020);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer21, ConvertOEMDevModeVer20, 0x10021);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer22, ConvertOEMDevModeVer21, 0x10022);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer23, ConvertOEMDevModeVer22, 0x10023);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer24, ConvertOEMDevModeVer23, 0x10024);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer25, ConvertOEMDevModeVer24, 0x10025);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer26, ConvertOEMDevModeVer25, 0x10026);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer27, ConvertOEMDevModeVer26, 0x10027);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer28, ConvertOEMDevModeVer27, 0x10028);
TOV_DECLARE_DEVMODE_CONVERTER(ConvertOEMDevModeVer29, ConvertOEMDevModeVer28, 0x10029);

#undef TOV_DECLARE_DEVMODE_CONVERTER

// A new converter for an expanded block (5096 at offset 0, "JXED" at 4) of an
// older version (offset 8), or null. `size` is the readable size of the block.
// The caller deletes the converter.
IConvertOEMDevMode* CreateDevModeConverter(const BYTE* block, size_t size);

// Upgrades an old expanded block into `target` (22700 bytes): fills the
// defaults from `publicDevMode` and `context`, then converts. False, with the
// target reset to defaults, when no converter exists, the source is shorter
// than its layout, or the conversion fails.
bool UpgradePrivateDevMode(const BYTE* source, size_t sourceSize, const DEVMODEW& publicDevMode,
                           const JXDefaultsContext& context, BYTE* target, size_t targetSize);

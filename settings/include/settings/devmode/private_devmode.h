// The driver's private settings block that travels at the end of every DEVMODE.
//
// Two forms exist. The stored form (`JXPackedDevMode`, 5096 bytes) sits inside the
// DEVMODE: size, signature "JXUI", version, then a zlib stream of the expanded form
// and zero fill. The expanded form (`JXPrivateDevMode`, 22700 bytes, version
// 0x10030) is what the code works on. Both are plain little-endian bytes: every
// access goes through the bounds-checked codec below, never a struct overlay, so a
// block read from a document can never make a reader step outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win32/base.h"
#include "win32/devmode.h"

// Sizes, signatures and the current layout version.
constexpr DWORD kJXStoredSize = 5096;         // the private area in the DEVMODE
constexpr DWORD kJXExpandedSize = 22700;      // the expanded block of version 0x10030
constexpr DWORD kJXStoredHeaderSize = 12;     // size, signature, version
constexpr DWORD kJXStreamCapacity = kJXStoredSize - kJXStoredHeaderSize;  // 5084
constexpr DWORD kJXPackedSignature = 0x4A585549;    // "JXUI" read as a 32-bit value
constexpr DWORD kJXExpandedSignature = 0x4A584544;  // "JXED" read as a 32-bit value
constexpr DWORD kJXPrivateDevModeVersion = 0x10030;

// PDL type of the queue (offset 20).
constexpr DWORD INVALID_PDL = 0;
constexpr DWORD PDL_PCL5 = 1;
constexpr DWORD PDL_PCL6 = 2;
constexpr DWORD PDL_PS = 3;
constexpr DWORD PDL_PCL3 = 4;
constexpr DWORD PDL_JXGL2 = 5;

// Offsets of the fields most callers need by name. Every named field, with its
// width and kind, is in JXPrivateDevModeFields().
namespace JXOffset {
constexpr size_t Size = 0;
constexpr size_t Signature = 4;
constexpr size_t Version = 8;
// The printer model's code the block was made for.
constexpr size_t PrinterCode = 12;
// The queue's colour capability, the option index of "JXColorMode" the
// defaults take (0 unknown, 1 monochrome, 2 colour). Not the document's
// colour choice, which is ColorMode below.
constexpr size_t ColorCapability = 16;
constexpr size_t PdlType = 20;
constexpr size_t PrintProcessorKind = 24;
constexpr size_t JobPath = 36;
constexpr size_t PostScriptOutput = 40;  // 0..3
constexpr size_t FirstUseMarker = 44;
constexpr size_t Orientation = 48;
constexpr size_t Duplex = 50;
constexpr size_t Percentage = 52;  // 16-bit, the public scale
constexpr size_t Copies = 54;
constexpr size_t Collate = 56;
constexpr size_t TTOption = 58;
// The document's colour choice, 16-bit: 1 monochrome, 2 colour (dmColor).
constexpr size_t ColorMode = 60;
constexpr size_t FormName = 72;
constexpr size_t PaperSize = 108;  // 16-bit id, then length and width
constexpr size_t PaperLength = 110;
constexpr size_t PaperWidth = 112;
constexpr size_t HeaderOverrides = 116;  // three values, kept together
// Section 2, colour.
constexpr size_t TintoraAutomatic = 128;  // 1 automatic, 0 manual
constexpr size_t PrintInGrayscale = 184;
constexpr size_t ColorPageOpened = 188;
constexpr size_t Sepia = 192;
constexpr size_t InputProfiles = 200;
constexpr size_t BlackPoint = 204;
constexpr size_t Pantone = 208;
constexpr size_t ColorAdjustments = 212;  // seven signed values
constexpr size_t ColorAdjustmentCount = 7;
constexpr size_t Huelight = 240;
constexpr size_t GrayscaleMode = 244;  // 3 on
// Section 3, the watermark of the document (texts of WatermarkUnits units).
constexpr size_t WatermarkUnits = 256;
constexpr size_t WatermarkName = 248;
constexpr size_t WatermarkText = 760;
constexpr size_t WatermarkFont = 1272;
constexpr size_t WatermarkAngle = 1784;
constexpr size_t WatermarkFontSize = 1788;
constexpr size_t WatermarkAngleMode = 1792;
constexpr size_t WatermarkShade = 1796;
constexpr size_t WatermarkFontStyle = 1800;
constexpr size_t WatermarkColorIndex = 1808;
constexpr size_t WatermarkId = 1816;
constexpr size_t WatermarkDateFormat = 1820;
constexpr size_t WatermarkTimeFormat = 1824;
constexpr size_t WatermarkFormat = 1828;
constexpr size_t WatermarkPosition = 2340;
constexpr size_t WatermarkImageFlag = 2344;
constexpr size_t WatermarkImagePath = 2348;
// Image x, y, scale, lightness, layering and positioning, in that order.
constexpr size_t WatermarkImageValues = 2860;
// Section 3, resizing.
constexpr size_t EffectsValue2884 = 2884;
constexpr size_t WatermarkOn = 2892;
constexpr size_t FitToOtherSize = 2896;
constexpr size_t TargetPaper = 2900;
constexpr size_t ScaleToFit = 2904;
constexpr size_t ScalePercent = 2908;
constexpr size_t WatermarkIndex = 2912;
constexpr size_t ForcedFit = 2916;
constexpr size_t WatermarkFirstPageOnly = 2920;
constexpr size_t ScaleFactor = 2924;
constexpr size_t DuplexRefused = 2928;
constexpr size_t UserNameWatermark = 2932;
constexpr size_t ShiftHorizontal = 2936;
constexpr size_t ShiftVertical = 2940;
constexpr size_t ShiftHorizontalDirection = 2944;
constexpr size_t ShiftVerticalDirection = 2948;
constexpr size_t PageAlignment = 2952;
// Section 5, layout.
constexpr size_t NUpBorders = 2956;
constexpr size_t NUpPageOrder = 2960;
constexpr size_t Rotate180 = 2964;
constexpr size_t Rotate90 = 2968;
constexpr size_t Mirror = 2972;
constexpr size_t Booklet = 2976;
constexpr size_t NUpChoice = 2980;
constexpr size_t StraightPaperPath = 2984;
constexpr size_t FlipPagesUp = 2988;
constexpr size_t ManualDuplex = 2992;
constexpr size_t FastBooklet = 3016;
constexpr size_t PosterTiles = 8600;  // 25 flags, a 5 x 5 grid
// The first of four source and media pairs (8 bytes each): the last page's.
constexpr size_t LastPageSource = 8700;
constexpr size_t LastPageMediaType = 8704;
// Non-zero when the print processor turns the page order round: the
// page-order choice (back to front) combined with a face-up output bin. The
// render plug-in hands it on as the job's reverse-order base.
constexpr size_t ReversePageOrder = 3008;
constexpr size_t JobStorage = 3020;
constexpr size_t JobStorageSelection = 3024;
constexpr size_t PinRequired = 3028;
constexpr size_t Pin = 3032;
constexpr size_t JobStorageUserName = 3036;
constexpr size_t JobName = 3550;
constexpr size_t JobRetentionMode = 4064;
// Whether the retention modes depend on a hard disk.
constexpr size_t HardDiskConstraint = 4068;
constexpr size_t RetentionAvailabilityA = 4072;    // five flags, one per retention mode
constexpr size_t RetentionAvailabilityB = 4096;    // five flags
constexpr size_t JobRetentionConstraint = 4120;
constexpr size_t ConstraintNumber = 4124;
constexpr size_t RetentionAvailabilitySelector = 4128;  // non-zero: set A decides, 0: set B
constexpr size_t JobRetentionInstalled = 4132;
constexpr size_t InstalledMemory = 4136;
constexpr size_t OutputBinPresent = 4140;
constexpr size_t CustomUserNameFlag = 4144;
constexpr size_t CustomJobNameFlag = 4148;
constexpr size_t DisplayJobId = 4152;
constexpr size_t JobNameExistsSupported = 4156;
constexpr size_t JobNameExistsOffered = 4160;
constexpr size_t JobNameExistsChoice = 4164;
constexpr size_t UniqueJobName = 4168;
constexpr size_t JobNumber = 4172;
constexpr size_t Encrypted = 4180;
constexpr size_t EncryptionHandling = 4184;
constexpr size_t EncryptionType = 4188;
constexpr size_t KeyProviderKind = 4192;
constexpr size_t AllowUntrustedCertificates = 4196;
constexpr size_t PaperSource = 4200;
constexpr size_t MediaType = 4204;
constexpr size_t DifferentFirstPage = 4208;
constexpr size_t FirstPageSource = 4212;
constexpr size_t FirstPageMediaType = 4216;
constexpr size_t BackCoverEnabled = 4220;
constexpr size_t BackCoverSource = 4236;
constexpr size_t BackCoverMediaType = 4240;
constexpr size_t PrintQualityGroup = 4224;  // -1 unset
constexpr size_t EconoMode = 4228;  // 3 on
constexpr size_t OtherPagesSource = 4244;
constexpr size_t OtherPagesMediaType = 4248;
constexpr size_t MaxResolution = 4252;
constexpr size_t UserMediaText = 4284;  // 256 units
// Eight paper texts of 64 units, one after the other; the first three are
// the media types used last.
constexpr size_t PaperTexts = 4808;
constexpr size_t PageExceptionClear = 8732;
constexpr size_t TabSheetCoverEnabled = 8740;
// Section 10: whether a quick set was applied, its name, whether the
// settings left it, and the shortcut rows' selections.
constexpr size_t QuickSetApplied = 6724;
constexpr size_t ShortcutName = 6728;  // 256 units
constexpr size_t DiffersFromQuickSet = 7240;
constexpr size_t ShortcutSelections = 7244;  // 12 values
// The saved scaling percent (100 by default) and copy count (1 by default)
// the shortcut rows show when a shortcut does not set them.
constexpr size_t ShortcutScaling = 7284;
constexpr size_t ShortcutCopies = 7288;
// The applied quick set's name (82 units); the shortcut rows compare it
// with the shortcut shown.
constexpr size_t ShortcutNameCopy = 8316;
// The Effects page's help file path (a text no other reader uses).
constexpr size_t EffectsHelpPath = 7804;
constexpr size_t SendAs24Bpp = 10320;
constexpr size_t ColorItemValue = 10332;
// The help file path the page builder writes (256 units).
constexpr size_t HelpPath = 10336;
// Section 14: the image shift, nine values in order: front on, back on,
// reduce to fit, mirror front, use inches, then the front horizontal and
// vertical and the back horizontal and vertical distances in whole
// millimetres.
constexpr size_t ImageShiftValues = 10928;
// Non-zero when the user's region uses A4 paper: the printed-on and
// document-size lines then show millimetres.
constexpr size_t A4PaperRegion = 5832;
constexpr size_t SeparatorPageKind = 5844;
constexpr size_t SeparatorPageFlags = 5848;
constexpr size_t SeparatorPaperSource = 5852;
constexpr size_t SeparatorMediaType = 5856;
constexpr size_t JobUserText = 5860;
// Five job texts of JobTextUnits units each, one after the other.
constexpr size_t JobTexts = 6372;
constexpr size_t JobTextUnits = 35;
constexpr size_t FontDownloadMode = 8576;
constexpr size_t SettingsNameId = 8580;
constexpr size_t HostProcessName = 8584;
// Two values of section 18 that no other reader gives a meaning, taken for
// what had none of its own: whether the chosen output bin stacks face up
// (the UI's record of it; the page order at 3008 already accounts for it),
// and where an upgraded block came from: the old block's size field,
// signature and version, 12 bytes.
constexpr size_t BinFaceUp = 8560;
constexpr size_t UpgradeOrigin = 8564;
constexpr size_t UpgradeOriginSize = 12;
constexpr size_t AppCompatFlags = 8760;
// Resolution reduction: 0 follows the application flag, 1 always.
constexpr size_t ResolutionReduction = 8764;
constexpr size_t EmfCompatible = 8768;
constexpr size_t HostApplicationPath = 8772;
// The name of the colour-matching entry chosen on the Color page (a text
// of section 11 that no other reader uses); at most 79 characters.
constexpr size_t ColorThemeName = 7644;
constexpr size_t ColorThemeNameUnits = 80;
constexpr size_t JobUserName = 9294;
constexpr size_t UserDomain = 9806;
constexpr size_t TaggedRecord = 10848;
constexpr size_t PageExceptions = 10964;
constexpr size_t PageExceptionSize = 120;
constexpr size_t PageExceptionCount = 30;
// Inside an entry.
constexpr size_t PageExceptionMedia = 100;
constexpr size_t PageExceptionFlags = 108;
constexpr size_t PageExceptionKind = 112;
// Section 17: the fold-position adjustments the render plug-in writes
// into the job (unit: 0 millimetres, else inches; two 32-bit floats).
constexpr size_t FoldUnit = 14564;
constexpr size_t FoldAdjustments = 14568;
// A value the load and the commit carry over as it stands.
constexpr size_t HeaderValue14576 = 14576;
// The name of the PJL file the render plug-in includes in the job header
// (256 units); nothing else is kept here.
constexpr size_t PjlIncludeFileName = 14580;
constexpr size_t PjlIncludeFileNameUnits = 256;
constexpr size_t XpsFeature = 15092;
constexpr size_t AccountingAlwaysPrompt = 15108;
constexpr size_t AccountingType = 15112;
constexpr size_t AccessCode = 15116;  // 9 UTF-16 units
constexpr size_t HybridPath = 15096;
constexpr size_t PolicyVersion = 15100;
constexpr size_t TabSheetSection = 15136;
constexpr size_t TabSheetsInUse = 15144;  // how many of the entries are set
constexpr size_t TabSheets = 15176;
constexpr size_t TabSheetSize = 140;
constexpr size_t TabSheetCount = 50;
}  // namespace JXOffset

// Read access to a byte range. Every read is bounds-checked: a read outside the
// range yields 0 / empty and Has() tells whether a range is inside.
class JXConstBlock {
 public:
  JXConstBlock() = default;
  JXConstBlock(const BYTE* data, size_t size) : data_(data), size_(data ? size : 0) {}

  const BYTE* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Has(size_t offset, size_t count) const { return data_ && offset <= size_ && count <= size_ - offset; }

  DWORD U32(size_t offset) const;
  LONG I32(size_t offset) const { return static_cast<LONG>(U32(offset)); }
  WORD U16(size_t offset) const;
  SHORT I16(size_t offset) const { return static_cast<SHORT>(U16(offset)); }
  float F32(size_t offset) const;
  // A UTF-16 text of a field `units` code units wide: stops at the first zero
  // or at the field's end, whichever comes first.
  std::u16string Text(size_t offset, size_t units) const;
  // A narrow text of a field `bytes` wide, bounded the same way.
  std::string AnsiText(size_t offset, size_t bytes) const;

 private:
  const BYTE* data_ = nullptr;
  size_t size_ = 0;
};

// Read and write access to a byte range. Writes outside the range do nothing and
// answer false.
class JXBlock : public JXConstBlock {
 public:
  JXBlock() = default;
  JXBlock(BYTE* data, size_t size) : JXConstBlock(data, size), mutable_(data) {}

  BYTE* MutableData() const { return mutable_; }

  bool SetU32(size_t offset, DWORD value);
  bool SetI32(size_t offset, LONG value) { return SetU32(offset, static_cast<DWORD>(value)); }
  bool SetU16(size_t offset, WORD value);
  bool SetI16(size_t offset, SHORT value) { return SetU16(offset, static_cast<WORD>(value)); }
  bool SetF32(size_t offset, float value);
  // Writes at most units - 1 code units, a terminating zero, and zeroes the
  // rest of the field.
  bool SetText(size_t offset, size_t units, std::u16string_view text);
  bool SetAnsiText(size_t offset, size_t bytes, std::string_view text);
  bool Fill(size_t offset, size_t count, BYTE value);
  // Copies count bytes from source[sourceOffset]; false (nothing written) when
  // either range is outside its block.
  bool CopyFrom(size_t offset, const JXConstBlock& source, size_t sourceOffset, size_t count);
  // Copies a text of at most maxUnits code units (stopping at a zero) into a
  // field of `units` code units (maxUnits < units), terminated and zero filled.
  // The source range of maxUnits units must be inside the source block.
  bool CopyTextFrom(size_t offset, size_t units, const JXConstBlock& source, size_t sourceOffset,
                    size_t maxUnits);
  // The same for narrow texts, counted in bytes.
  bool CopyAnsiTextFrom(size_t offset, size_t bytes, const JXConstBlock& source, size_t sourceOffset,
                        size_t maxBytes);

 private:
  BYTE* mutable_ = nullptr;
};

// The public DEVMODE fields the private block takes its defaults from, read
// from a DEVMODE image by offset. Fields that lie beyond the image (or beyond
// its dmSize) read as 0.
struct JXPublicDevMode {
  SHORT orientation = 0;
  SHORT paperSize = 0;
  SHORT paperLength = 0;
  SHORT paperWidth = 0;
  SHORT copies = 0;
  SHORT defaultSource = 0;
  SHORT color = 0;
  SHORT duplex = 0;
  SHORT ttOption = 0;
  SHORT collate = 0;
  BYTE formName[32] = {};  // the first 32 bytes of dmFormName, raw
  DWORD icmMethod = 0;
  DWORD icmIntent = 0;
  DWORD mediaType = 0;

  static JXPublicDevMode FromImage(const BYTE* image, size_t size);
  static JXPublicDevMode FromDevMode(const DEVMODEW& devmode);
};

// What the defaults take from the machine rather than the DEVMODE.
struct JXDefaultsContext {
  std::u16string userName;     // the current user; empty when there is none
  bool a4PaperLocale = false;  // the user's region uses A4 paper
};

// The kinds of the named fields, for the field table and the dump.
enum class JXFieldKind { U32, I32, I16, F32, WText, AText, Bytes, Guid };

struct JXFieldInfo {
  std::string name;
  size_t offset;
  size_t size;  // bytes; a numeric field wider than its element is an array
  JXFieldKind kind;
  bool secret = false;  // never shown: the block travels inside documents and jobs
};

// Every named field of the 0x10030 layout, in offset order.
const std::vector<JXFieldInfo>& JXPrivateDevModeFields();
// Sets every secret field of an expanded block to its unset value (a number
// to -1, the block's own "none"; anything else to zeros): settings kept
// beyond their job (a saved default, a copy in the user's registry) carry no
// secret. True when a field changed.
bool ClearJXSecretFields(JXBlock& block);
// The same in the private area of a complete DEVMODE image (`size` bytes):
// the area is unpacked, cleared and, when a secret was set, packed back.
// False, with the image untouched, when it has no private area that unpacks
// and packs.
bool ClearDevModeSecrets(BYTE* devmode, size_t size);
const JXFieldInfo* FindJXPrivateDevModeField(std::string_view name);
// One line per field ("name @offset = value"), texts as UTF-8. A secret field
// shows only whether it is set.
std::string FormatJXPrivateDevModeField(const JXConstBlock& block, const JXFieldInfo& field);

// The predefined watermarks: name as stored at 248 and its string id (1816).
// Returns 0 when the name (compared exactly) is none of them.
DWORD PredefinedWatermarkId(std::u16string_view name);

// The expanded block of version 0x10030, owned.
class JXPrivateDevMode {
 public:
  JXPrivateDevMode() : bytes_(kJXExpandedSize, 0) {}
  // Takes a copy of an expanded block; the copy is always 22700 bytes (a
  // shorter source is zero extended, a longer one cut).
  JXPrivateDevMode(const BYTE* data, size_t size);

  BYTE* Data() { return bytes_.data(); }
  const BYTE* Data() const { return bytes_.data(); }
  static constexpr size_t Size() { return kJXExpandedSize; }
  JXBlock View() { return JXBlock(bytes_.data(), bytes_.size()); }
  JXConstBlock View() const { return JXConstBlock(bytes_.data(), bytes_.size()); }

  // True when the header says: 5096, "JXED", version 0x10030.
  bool IsValid() const;

  // Writes the whole fresh block: zero, then every default of the layout, the
  // DEVMODE-derived ones from `devmode` and the user name and paper region
  // from `context`. `block` must hold 22700 bytes; false otherwise.
  static bool FillDefaults(BYTE* block, size_t size, const JXPublicDevMode& devmode,
                           const JXDefaultsContext& context);
  bool FillDefaults(const JXPublicDevMode& devmode, const JXDefaultsContext& context) {
    return FillDefaults(bytes_.data(), bytes_.size(), devmode, context);
  }

 private:
  std::vector<BYTE> bytes_;
};

// Where the private area begins inside a complete DEVMODE image: the last 5096
// bytes before dmSize + dmDriverExtra. Returns false when the image is too
// short to hold the area it announces.
bool LocatePrivateArea(const BYTE* devmode, size_t size, size_t* areaOffset);

// Where the private area begins in a queue's stored default DEVMODE, found
// through the core driver's own extra data: a 16-bit offset at dmSize + 8
// (dmDriverExtra > 10) or, on a PostScript queue (PDL type 3), at dmSize + 114
// (dmDriverExtra > 116); dmSize itself when the extra data is shorter. False
// when the 5096-byte area would not lie inside the image.
bool LocateQueuePrivateArea(const BYTE* devmode, size_t size, DWORD pdlType, size_t* areaOffset);

// The pages-per-sheet index (1 to 6) of an expanded private settings block,
// minus one: 2..6 give 1..5; 1, any other value and a block too short give 0.
int PagesPerSheetValueToIndex(const JXConstBlock& block);

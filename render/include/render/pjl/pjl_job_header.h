// The job header's command callbacks: each fills the input record of its
// PJL writer from the render PDEV, the private settings block, the spooler's
// job record and the queue's printer data, and writes the lines into the
// job's spool stream. Each writes nothing when its inputs cannot be had.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foundation/xml_parser_common.h"
#include "render/job/render_pdev.h"
#include "render/common/render_settings.h"
#include "settings/devmode/private_devmode.h"
#include "win32/unidrv.h"

// Offsets of the private settings block that the header callbacks read
// besides those of the enable-time settings.
namespace HeaderSettingsOffset {
inline constexpr size_t Orientation = 48;        // 16-bit copy of the orientation
inline constexpr size_t Duplex = 50;             // 16-bit
inline constexpr size_t Copies = 54;             // 16-bit
inline constexpr size_t FitToOtherSize = 2896;
inline constexpr size_t Scale = 2908;
inline constexpr size_t SheetsPerSet = 2936;
inline constexpr size_t EnhancedOrientation = 2944;
inline constexpr size_t Rotate180 = 2964;
inline constexpr size_t Booklet = 2976;          // 0 none, 1 left edge, 2 right edge
inline constexpr size_t NUp = 2980;
inline constexpr size_t BackSideFlip = 2988;
inline constexpr size_t JobStorageState = 3024;
inline constexpr size_t JobStorageUserName = 3036;  // 257 wide characters
inline constexpr size_t JobStorageJobName = 3550;   // 257 wide characters
inline constexpr size_t NumberingMode = 4168;
inline constexpr size_t DuplicateChoice = 4164;
inline constexpr size_t CustomJobName = 4148;
inline constexpr size_t PrivateJobValue = 4180;
inline constexpr size_t PrivateNoPin = 4184;
inline constexpr size_t AccountingText6 = 7292;     // 32 wide characters
inline constexpr size_t AccountId = 7356;           // 32 wide characters
inline constexpr size_t ApplicationName = 8584;     // narrow, 15 bytes and a NUL
inline constexpr size_t RawSpooling = 8768;         // the job may take the RAW-spooling path
inline constexpr size_t AccountingText7 = 8772;     // 261 wide characters
inline constexpr size_t AccountingUser = 9294;      // 256 wide characters
inline constexpr size_t AccountingDomain = 9806;    // 256 wide characters
inline constexpr size_t ImageShift = 10928;         // front on, back on, fit, fx, fy, bx, by
inline constexpr size_t FoldUnit = JXOffset::FoldUnit;                   // 0 millimetres, else inches
inline constexpr size_t FoldValues = JXOffset::FoldAdjustments;          // two 32-bit floats
inline constexpr size_t IncludeFileName = JXOffset::PjlIncludeFileName;  // 256 wide characters
inline constexpr size_t EmbeddedAccountingAsk = 15108;
inline constexpr size_t EmbeddedAccountingOn = 15112;
inline constexpr size_t EmbeddedAccountingCode = 15116;  // 9 wide characters
inline constexpr size_t TabCount = 15136;
inline constexpr size_t TabMediaType = 15140;
inline constexpr size_t TabDividerSetSize = 15144;
}  // namespace HeaderSettingsOffset

// A GPD option of the job as wide text; nullopt when it cannot be read.
std::optional<std::u16string> ReadDriverOptionText(PDEVOBJ pdevobj, const char* feature);

// Pages per sheet of the job (the settings' n-up choice); with a booklet on
// a simplex job without manual duplex, 1.
int JobPagesPerSheet(PDEVOBJ pdevobj, const RenderPDEV* pdev);

// The queue's helper XML lists colour options for the device's model.
bool HasModelColorOptions(PDEVOBJ pdevobj, const RenderPDEV* pdev);

void WriteJobOpening(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass);       // id 1
void WriteBornOnDate(PDEVOBJ pdevobj, RenderPDEV* pdev);                         // id 3
void WriteJobStorage(PDEVOBJ pdevobj, RenderPDEV* pdev);                         // id 4
void WriteJobNameSetting(PDEVOBJ pdevobj, RenderPDEV* pdev);                     // id 5
void WriteStapling(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass);         // id 7
void WriteManualDuplexOn(PDEVOBJ pdevobj, RenderPDEV* pdev);                     // id 8
void WriteUsage(PDEVOBJ pdevobj, RenderPDEV* pdev);                              // id 10
void WriteMultiPage(PDEVOBJ pdevobj, RenderPDEV* pdev);                          // id 14
void WriteMediaWidthSensor(PDEVOBJ pdevobj, RenderPDEV* pdev);                   // id 16
void WriteImageShift(PDEVOBJ pdevobj, RenderPDEV* pdev);                         // id 23
void WriteFoldAdjustment(PDEVOBJ pdevobj, RenderPDEV* pdev);                     // id 27
void WriteIncludeFile(PDEVOBJ pdevobj, RenderPDEV* pdev);                        // id 33
void WriteColorTreatment(PDEVOBJ pdevobj, RenderPDEV* pdev, DWORD callbackId);   // ids 42-50, 56-58
void WriteBindingEdge(PDEVOBJ pdevobj, RenderPDEV* pdev);                        // id 61
void WriteFolding(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass);          // id 66
// The footer of callback 70 (after the session's end).
void WriteJobFooterLines(PDEVOBJ pdevobj, RenderPDEV* pdev);

// The queue's helper XML file as the command expansion reads it: command
// entries by their numeric Value, options by their value attribute (letter
// case ignored) and the entries of the colour options.
class HelperXmlFile : public HelperXmlCommands {
 public:
  static constexpr size_t kCommandTextChars = 511;
  static constexpr size_t kOptionTextChars = 255;

  explicit HelperXmlFile(const char16_t* path);
  ~HelperXmlFile() override;
  bool loaded() const { return loaded_; }
  bool FindCommand(const std::u16string& id, std::u16string* text) override;
  bool FindOption(const std::u16string& name, std::u16string* text) override;
  bool HasColorOption(const std::u16string& name) override;

 private:
  CJXXmlParserCommon parser_;
  bool loaded_ = false;
};

// The bytes of the helper file's command for a callback id, each "$" turned
// into a zero byte; empty when the file has no such command.
std::string ExpandCommandBytes(CJXRenderCommon& common, RenderSettingsSource* source, HelperXmlCommands* xml,
                               DWORD callbackId);
// A callback id without a writer: the command the helper file describes.
void WriteCommandExpression(PDEVOBJ pdevobj, RenderPDEV* pdev, DWORD callbackId);

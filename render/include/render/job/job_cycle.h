// What the render plug-in does around the render core's document and page
// calls: the job's identity and data type at the document start, the page
// count and the page-start frame, the page's raster and its end with the
// page copies, and the job's end.
#pragma once

#include <cstdint>
#include <string>

#include "render/job/render_pdev.h"
#include "win32/unidrv.h"

// How a job's pages are drawn for pre-analysis: not at all; asked for, but
// every page drawn once; or every page played twice by the driver's own
// print processor, the first pass kept from the device.
enum class PreAnalysisPasses { Off, OnePass, TwoPasses };
// From the description's "JXPreAnalysis" option, the settings' print-
// processor route and the job's data type (0 not yet known, 1 journalled,
// 2 RAW). Only a journal can be played twice: a RAW job's bytes go to the
// device as they are.
PreAnalysisPasses DecidePreAnalysis(bool optionOn, DWORD route, DWORD jobDataType);

BOOL RenderStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL RenderStartPage(SURFOBJ* surface);
BOOL RenderSendPage(SURFOBJ* surface);
// A band of a page the core draws in bands: its rows go out as the next rows
// of the page's raster; after the last band the page ends as DrvSendPage
// ends it.
BOOL RenderNextBand(SURFOBJ* surface, POINTL* point);
BOOL RenderEndDoc(SURFOBJ* surface, ULONG flags);

// A new capture file for the job in the user's temporary folder ("JX_"):
// every byte the plug-in sends is then also kept there.
void CreateCaptureFile(RenderPDEV* pdev);
// Sends a captured job's PDL part again: the language exit, then everything
// from its first "@PJL ENTER LANGUAGE=" on; then the capture ends and its
// file is deleted.
void ReplayCapturedJob(HANDLE printer, RenderPDEV* pdev);

// The page copies the device makes for each page.
uint16_t RenderPageCopies(PDEVOBJ pdevobj, RenderPDEV* pdev);

// The units per inch of the job's PCL XL session, kept in its PDEV from the
// session start to the end of the document (600 when none was started).
void RememberSessionUnits(RenderPDEV* pdev, uint16_t units);
uint16_t SessionUnits(const RenderPDEV* pdev);
void ForgetSessionUnits(RenderPDEV* pdev);

// ---- document and page start steps ----

// A queue whose GPD says "JXPinToPrintOnly" "INSTALLED" prints every job as
// a personal job released with a PIN (standard products only).
BOOL ApplyPinToPrintOnly(PDEVOBJ devobj, RenderPDEV* pdev, BYTE* settings);
// The job user name (panel-safe, at most 16 characters, "UNTITLED" when
// empty) and, for job storage, the short job name of the document.
BOOL PrepareJobUserName(PDEVOBJ devobj, RenderPDEV* pdev, const char16_t* documentName, BYTE* settings);
// The queue's default data type when the job's own is unknown: RAW gives 2,
// anything else 1.
BOOL ReadQueueDataType(RenderPDEV* pdev, HANDLE printer);
// The PIN the job set-up left in the job's parameters ("/p=" and digits), or
// -1. The item is removed from the job's parameters once read.
LONG GetJobParameterPin(HANDLE printer, DWORD jobId);
// Takes the access code item ("/uac=", its length, ":" and the code) out of
// the job's parameters; the first 8 characters of the code go to
// `destination` (9 characters, may be null).
void TakeJobParameterAccessCode(HANDLE printer, DWORD jobId, char16_t* destination);

// ---- encrypt and print ----

// The encryption module's entry point: it encrypts the job's output file
// with the key and prints the result on the queue.
using EncryptFileAndPrintFn = BOOL (*)(HANDLE printer, const char16_t* path, const char16_t* key,
                                       DWORD keyGenerated, DWORD mode);

// The encrypt-and-print helper of one job (the PDEV's `encryptPrint`).
class EncryptAndPrintJob : public CEncryptPrint {
 public:
  explicit EncryptAndPrintJob(DWORD jobId) : jobId_(jobId) {}
  ~EncryptAndPrintJob() override;
  EncryptAndPrintJob(const EncryptAndPrintJob&) = delete;
  EncryptAndPrintJob& operator=(const EncryptAndPrintJob&) = delete;

  // Loads "TOVSIB30.DLL" from the driver directory's "3" folder and binds
  // its entry point; true at once when already loaded.
  BOOL LoadModule();
  // A key of the job's parameters ("/j=" up to the next blank or "/"),
  // removed from them; true when a key is set afterwards.
  bool TakeKeyFromJob(HANDLE printer);
  void SetKey(const std::u16string& key);
  // 16 random bytes as 32 lower-case hex digits; sets the generated flag.
  void GenerateKey();
  // The module's result; 0 without an entry point, an argument or a key.
  BOOL EncryptAndPrint(HANDLE printer, const char16_t* path, DWORD mode);

  bool HasKey() const { return !key_.empty(); }
  // The key text (never logged or stored by the helper).
  const std::u16string& key() const { return key_; }
  bool keyGenerated() const { return keyGenerated_; }
  DWORD mode() const { return mode_; }
  void set_mode(DWORD mode) { mode_ = mode; }
  DWORD jobId() const { return jobId_; }

 private:
  void WipeKey();

  DWORD jobId_;
  DWORD mode_ = 0;
  HMODULE module_ = nullptr;
  EncryptFileAndPrintFn entry_ = nullptr;
  std::u16string key_;
  bool keyGenerated_ = false;
};

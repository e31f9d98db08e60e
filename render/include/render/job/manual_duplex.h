// Manual-duplex decisions of the render plug-in: the per-model settings of the
// helper XML and whether escape 3882 shows the second-pass dialog.
#pragma once

#include <string>

#include "render/job/job_description.h"
#include "win32/base.h"

struct ManualDuplexXmlSettings {
  DWORD mapManualFeedToTray1 = 0;
  DWORD order = 0;  // 0 odd pages first
  DWORD modal = 0;
  DWORD rotate = 0;
  bool rotateItemSeen = false;
};

// Applies one "ManualDuplex" item of the model (names compared ignoring case).
void ApplyManualDuplexXmlItem(const std::u16string& name, const std::u16string& value, ManualDuplexXmlSettings& s);
// After the items: without a JXManualDuplexPageRotate item the user turns the
// pages exactly when the GPD has no JXOrientRotate180 feature.
void FinishManualDuplexXmlSettings(bool gpdHasOrientRotate180, ManualDuplexXmlSettings& s);

// What the helper XML says of a model's manual duplex.
enum class ManualDuplexXml {
  Unreadable,    // no file, or one that does not parse: nothing is known
  NoModelGroup,  // the file names no manual duplex for the model
  Read,          // the model's items were applied
};
// The model's "ManualDuplex" items of the helper XML (each item's name and
// its default value), finished as FinishManualDuplexXmlSettings does.
ManualDuplexXml ReadManualDuplexXmlSettings(const char16_t* helperXmlPath, const std::u16string& model,
                                            bool gpdHasOrientRotate180, ManualDuplexXmlSettings* s);

// The model's second-pass instructions from the helper XML: the entries
// ("row_number_variant") of the "JXManualDuplexDialogItems" item of the
// model's "ManualDuplex" group. False when the file cannot be read or has no
// such group for the model (manual duplex is then off for the queue).
bool ReadManualDuplexDialogItems(const char16_t* helperXmlPath, const std::u16string& model,
                                 ManualDuplexInstructions* instructions);

// The marker a remote session leaves in the job's parameters once it showed
// the dialog.
inline constexpr char16_t kManualDuplexDisplayedMarker[] = u"/d= MDDisplayed";

// In a remote-desktop session of an OS of kind 3: the job's parameters take
// the marker, so the spooler's process does not show the dialog again. True
// when the job was marked.
bool MarkManualDuplexDisplayedForRemoteSession(HANDLE printer, const DWORD* jobId, int osKind);

// Prefixes the job's parameters with the marker.
std::u16string MarkManualDuplexDisplayed(const std::u16string& parameters);

struct ManualDuplexDialogInput {
  DWORD inputSize = 64;
  bool manualDuplexOn = false;
  bool modal = false;
  bool endOfPass = false;
  bool showDialog = false;
  bool haveJob = true;               // the spooler's job record could be read
  std::u16string dataType;           // the job's data type
  std::u16string jobMachine;         // with its leading backslashes
  std::u16string localComputer;
  std::u16string parameters;         // the job's parameters
  std::u16string sessionName;        // SESSIONNAME
};

struct ManualDuplexDialogDecision {
  bool show = false;
  bool clearShowFlag = false;        // the record's show-dialog flag is consumed
  bool storeParameters = false;      // the job is stored back with `parameters`
  std::u16string parameters;
};

// Escape 3882: whether this process shows the dialog, and what it changes.
ManualDuplexDialogDecision DecideManualDuplexDialog(const ManualDuplexDialogInput& input);

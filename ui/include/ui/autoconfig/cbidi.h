// The bidi auto-configuration of a queue: asks the device for its
// capabilities in one request, keeps every answer in the bidi cache and, on
// devices with a print contract, gathers some answers into combined values
// (media sizes and types, secure-print algorithms and key provider). One
// CBIDI object carries one run: its owner sets the printer, the settings
// helpers and the PDL type, opens the session, runs AutoConfigure and the
// apply step, closes the session and deletes the object.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bidi/bidi_query_item.h"
#include "ui/autoconfig/bidi_attribute_tables.h"
#include "ui/features/jx_tree_view.h"
#include "win32/base.h"

namespace QPrint {
class BidiPrinterConnectionIntf;
}
class IDeviceIoSnmpSession;
class IDeviceIoVariableList;
class XMLParserBase;
struct _OPTITEM;

// One attribute of a request list (the caller's, or the query's own).
struct BidiRequestNode {
  char16_t* name;     // owned
  char16_t* oidText;  // owned, dotted decimal
  BidiRequestNode* next;
};
// Appends a node with copies of both texts; false when memory runs out.
bool AppendBidiRequestNode(BidiRequestNode** list, const char16_t* name, const char16_t* oidText);
void FreeBidiRequestList(BidiRequestNode** list);

// How an answer reaches the cache writer.
enum BidiAnswerKind : int {
  kBidiAnswerInteger = 2,
  kBidiAnswerOther = 3,
  kBidiAnswerText = 4,
  kBidiAnswerBinary = 5,
  kBidiAnswerNone = 255,
};

// The lists one query gathers on a print-contract device.
struct PrintContractCapabilityLists {
  std::vector<std::u16string> mediaSizes;
  std::vector<std::u16string> keyProviderParts;
  std::vector<std::u16string> encryptionAlgorithms;
  std::vector<std::u16string> mediaTypes;
  bool hasMediaTypes = false;  // only from contract version 7
};

bool IsPrintContractMediaSizeName(const char16_t* name);
bool IsPrintContractMediaTypeName(const char16_t* name);
bool IsSecurePrintCapabilityName(const char16_t* name);
bool CollectMediaSizeAnswer(const char16_t* name, const BYTE* data, DWORD size, PrintContractCapabilityLists* lists);
bool CollectMediaTypeAnswer(const char16_t* name, const BYTE* data, DWORD size, PrintContractCapabilityLists* lists);

// Every byte 0x20 to 0x7E, except that the last one may be zero.
bool IsPrintableText(const BYTE* data, DWORD size);
// The "Name" (else "AttributeID") of every DataItem below an OIDDataMap
// element of the file or URL; true when at least one was appended.
bool ParseDataMapAttributeNames(std::vector<std::u16string>& names, const char16_t* pathOrUrl);

// Status of a run (EACStatus).
enum BidiRunStatus : int32_t {
  kBidiNoComponent = 0,
  kBidiNoPort = 1,
  kBidiNoAnswer = 2,
  kBidiAnswersChecked = 3,
};

// The registration groups of the bidi components, as flags.
enum BidiComponentGroup : DWORD {
  kBidiPortConnectionGroup = 1,
  kBidiDeviceIoGroup = 2,
  kBidiDeviceIdentityGroup = 4,
};

// The unknown values of the bidi cache.
inline constexpr DWORD kBidiUnknownNumber = 6400;
inline constexpr const char16_t kBidiUnknownText[] = u" ";

// Writes the status as printer data and into the bidi cache; true when the
// cache write succeeded.
bool SetEACStatus(DWORD status, HANDLE printer);
// An answer the option routines may use: present, its first 32-bit word
// neither 6400 nor 32, and not the text " ".
bool IsUsableBidiAnswer(const BYTE* data, DWORD size);

// ---- bidi components ----
// Loads the library and calls its DllRegisterServer / DllUnregisterServer;
// true when the export exists and answers 0.
bool RegisterComponentDll(const char16_t* path);
bool UnregisterComponentDll(const char16_t* path);
// Starts the program (path in a 256-character buffer) with -RegServer /
// -UnregServer and waits for it; false when it cannot be started.
bool RunComponentRegistration(char16_t* path);
bool RunComponentUnregistration(char16_t* path);
// True when the four classes of the bidi components can all be created.
bool AreBidiComObjectsRegistered();
// Asks the device for the warm-up capability (1.1.1.101); true when it
// answered with a first byte of 2.
bool ReadWarmUpCapability(IDeviceIoSnmpSession* target, IDeviceIoVariableList* request);
// 0 on success, 5 without helper or with an index out of range, else the
// helper's error for the feature's item.
int SelectOptionByIndex(IJXCoreUIHelper* helper, const char16_t* feature, int index);

// One installable tray of the GPD (a size or a name description).
struct InstallableTrayRecord {
  char16_t name[256] = {};
  char16_t kindName[256] = {};
  char16_t model[256] = {};
  int32_t capacity = 0;
  int32_t trayNumber = -1;  // -1 unknown, 0 none
  int32_t installed = 0;
};
// The device tray a kind keyword stands for (the record name decides for
// the optional cassette); -1 for an unknown kind.
int32_t TrayNumberOfKind(const char16_t* kind, const char16_t* recordName);

// The user-defined media types the device reports, collected into the
// "UserDefinedMedia" list.
class CUserMediaTypeHelper {
 public:
  CUserMediaTypeHelper() = default;
  virtual ~CUserMediaTypeHelper() = default;

  void InitFromXml(HANDLE printer, XMLParserBase* parser);
  void InitFromGpd(IJXCoreUIHelper* helper);
  void UpdateUserDefinedMedia(HANDLE printer);
  static bool ReadMediaNamesMask(HANDLE printer, uint64_t* mask);
  int CollectMediaNames(HANDLE printer, std::vector<std::u16string>* names, uint64_t mask);
  static void WriteUserDefinedMedia(HANDLE printer, int count, const std::vector<std::u16string>& names);
  static void ResetUserMediaNames(HANDLE printer);
  // "first-last" (or a single number); a text starting with "-" changes nothing.
  void SetRangeFromText(const char16_t* text);

  int32_t firstIndex() const { return first_; }
  int32_t lastIndex() const { return last_; }

 private:
  int32_t first_ = 0;
  int32_t last_ = 0;
};

class CBIDI : public CJXTreeView {
 public:
  // The helper XML and the resource module are the caller's (not owned).
  CBIDI(XMLParserBase* parser, HMODULE resources);
  CBIDI(const char16_t* printerName, HANDLE printer);
  ~CBIDI() override;

  // ---- caller-set members ----
  void SetPrinterName(const char16_t* name);  // at most 255 characters kept
  void SetPrinter(HANDLE printer) { printer_ = printer; }
  void SetPdlType(int32_t type) { pdlType_ = type; }
  int32_t status() const { return status_; }
  void SetStatus(int32_t status) { status_ = status; }
  int32_t productClass() const { return productClassFound_; }

  // ---- the run ----
  // 1 when a stored copy was taken over, or the answers were checked and
  // DevSetUpdate 1 was written; 0 otherwise. The outcome is status().
  int AutoConfigure(int force, int queryDevice);
  int RefreshCacheFromPrinterData(int mode);
  bool CopyBidiInfoRegDataToBidiCache();
  int ResetDeviceAnswers();
  // The unknown values of a queue whose device is not asked.
  void ResetDeviceAnswersShort();
  void ResetSerialNumber();
  void ResetInkSettingsEnable();
  void ResetCacGroupNameSupport();
  void ResetUserMediaTypes();
  bool ReadHelperPmlDataList(BidiRequestNode** list);
  bool ResetOrVerifyListedAnswers(BidiRequestNode* list, bool verify);
  void ApplyInstallableOptions();
  // Multi-strings; stamps "NotifyDate" when the lists differ.
  void StampNotifyDateIfChanged(const char16_t* oldList, const char16_t* newList, int oldCount, int newCount);
  int ShowCommunicationError();

  // ---- components and session ----
  bool IsBidiComponentInstalled();
  bool IsDriverDependentFile(const char16_t* fileName);
  bool FindDriverDependentFile(char16_t* out, const char16_t* fileName);
  bool LocateComponentFile(const char16_t* fileName, char16_t out[256]);
  bool RegisterBidiComponents(DWORD* flags);
  bool UnregisterBidiComponents(DWORD flags);
  void ReleaseBidiComponents(DWORD flags);
  bool OpenSession();
  void CloseSession();
  bool HasDeviceAddressOverride();
  bool SetDeviceComponentTarget(IDeviceIoSnmpSession* target);
  bool IsWarmUpSupportedByComponent(HANDLE printer);
  DWORD registeredFlags() const { return registeredFlags_; }

  // ---- installable options ----
  void UpdateMemory(int apply);
  void ApplyInstalledMemory(DWORD kilobytes);
  void UpdateDuplexUnit(int apply);
  void UpdateHardDisk(int apply);
  void UpdateJobRetentionFromPreconfiguration();
  void UpdateReplexSetting(int apply);
  void RevalidateJobRetentionItems();
  void ReselectUnconstrainedOptions(_OPTITEM* item);
  void HideInstallableOptionItems();
  void ReleaseOptionBuffers();
  void SetInstalledState(const char16_t* feature, int installed);

  // ---- input trays ----
  void UpdateInputTrays(int apply);
  void UpdateTrayCapacities(int apply);
  bool ImportSelectionTrays();
  void ApplyTrayConfiguration();
  int BuildInstallableTrayRecords();
  bool FindTrayRecord(const char16_t* name, int count, int* index);
  void ApplyInstallableTrays();
  void BuildStandardInputSlots();
  void BuildCanonInputSlots();
  void BuildMfpInputSlots();
  void BuildPcInputSlots();
  void SetTrayFeaturesFromNames(const std::vector<std::u16string>& names, int count);
  // The slot list as a multi-string; its length in characters.
  int CollectInstalledTraySlots(int count, std::u16string* out);
  const std::vector<InstallableTrayRecord>& trayRecords() const { return trayRecords_; }
  // The device's model of input tray n (1..16) as the last run read it; null when none.
  const char16_t* trayModel(int n) const { return n >= 1 && n <= 16 ? trayModels_[n - 1] : nullptr; }

  // ---- finishing (product class, finishers, paper-handling devices) ----
  int32_t DetectProductClass();
  void UpdateStandardAccessories();
  void UpdateCanonFinishers(int apply);
  void UpdateShFinishers(int apply);
  void UpdatePaperHandlingDevices(int apply);
  void UpdatePaperHandlingDeviceOptions(int apply);
  int RefreshPaperHandlingOptionCounts();
  void ResetOutputBinNames();
  void UpdateVksOutputBin();
  void UpdateVksStaplingUnit();
  void UpdateVksPunchUnit();
  void UpdateVksFoldUnits();
  void UpdateVksBookletMaker();
  // Partner units: the names are capitalised device codes.
  void ApplyAccessoryOutputBinUnit(const std::vector<std::u16string>& names);
  void ApplyPunchUnit(const std::vector<std::u16string>& names);
  void ApplyFoldUnit(const std::vector<std::u16string>& names);
  void ApplyDocInsertionUnit(const std::vector<std::u16string>& names);
  void ApplyLargeCapacityTrayUnit(const std::vector<std::u16string>& names);
  void ApplyBypassTrayUnit(const std::vector<std::u16string>& names);
  void ApplyFinisherUnit(const char16_t* feature, const std::vector<std::u16string>& names, int kind);
  void CombineCanonInsertionAndFolding(const std::vector<std::u16string>& names);
  void SetMailboxMode(int mode);
  // optionModels holds `count` texts (at most six are used).
  void ApplyPaperHandlingOptionFeatures(int count, char16_t* const* optionModels);
  bool MatchInstallableFinisher(char16_t* const* optionModels, const char16_t* option, int count);
  // ---- accessory output bins and HCO maps ----
  void SelectAccessoryOutputBins(char16_t* const* modelNames);
  int MatchAccessoryOutputBin(char16_t* const* modelNames, int count, const char16_t* accessoryOption,
                              int* hcoApplied);
  int MatchHcoMapKeyword(const char16_t* mapOption, const char16_t* accessoryOption, const char16_t* modelCode,
                         const char16_t* modelPart);
  void ApplyOutputBinHCOMap(const char16_t* mapOption, int32_t productClass, int resynchronise, int index);
  int FindOptionIndex(const char16_t* feature, const char16_t* keyword);
  int ApplyCanonAccessoryHco(const char16_t* unitOption);
  int ApplyShAccessoryHco(const char16_t* unitOption);
  // ---- print-contract and PC accessory units, tab printing, job accounting ----
  void UpdatePcOutputBins();
  void ResetPcAccessoryUnits();
  void UpdateTabPrinting();
  void UpdateEmbeddedJobAccounting();

  // Fills `list` with the rows of one capability query; records the contract
  // level and version on the object and, with a connection, clears the
  // cached print-contract answers.
  BidiAttributeTableRows& SelectAttributeTable(BidiAttributeTableRows& list,
                                               QPrint::BidiPrinterConnectionIntf* connection);
  // 1 when the device took the request, else 0. A caller's list stays the caller's.
  int QueryCapabilities(BidiRequestNode** callerList);
  int StoreBidiAnswer(const char16_t* name, const BidiQueryItem& item, int level,
                      PrintContractCapabilityLists* lists);
  int WriteBidiCacheAnswer(const char16_t* name, HANDLE queue, const BYTE* data, DWORD size, int kind);
  bool ReadDataMapAttributeNames(std::vector<std::u16string>& names);
  // 2 when the port leads to a device (or on a cluster), 1 when it does not,
  // 0 when nobody can tell.
  int CheckPortConnection();

  // ---- print-contract answers ----
  bool HandlePrintContractAnswer(const char16_t* name, const BYTE* data, DWORD size, int kind,
                                 PrintContractCapabilityLists* lists);
  bool HandleSecurePrintAnswer(const char16_t* name, const BYTE* data, DWORD size, int kind,
                               PrintContractCapabilityLists* lists);
  bool CollectEncryptionAlgorithms(const BYTE* data, DWORD size, PrintContractCapabilityLists* lists);
  bool WriteMediaSizeList(PrintContractCapabilityLists* lists);
  bool WriteMediaTypeList(PrintContractCapabilityLists* lists);
  bool WriteEncryptionAlgorithmList(PrintContractCapabilityLists* lists);
  bool WriteKeyProviderList(PrintContractCapabilityLists* lists);
  void RefreshCustomQualityStrings(QPrint::BidiPrinterConnectionIntf* connection, HANDLE queue);

  const std::u16string& printerName() const { return printerName_; }
  HANDLE printer() const { return printer_; }
  bool passwordTypeResetAllowed = true;

 private:
  // Selections of the finishing routines, with the printer-properties mode;
  // nothing without a core UI helper.
  int SelectFinishingOption(const char16_t* feature, const char16_t* option);
  int SelectFinishingIndex(const char16_t* feature, int index);
  // The cached text answer (up to its first zero) when present.
  bool ReadBidiText(const char16_t* name, std::u16string* text);
  void UpdatePartnerUnits(const char16_t* format, int apply, bool canon);

  bool WriteCacheDword(const char16_t* name, DWORD value);
  bool WriteCacheText(const char16_t* name, const std::u16string& text);

  bool WriteBidiDword(const char16_t* name, DWORD value);
  bool WriteBidiText(const char16_t* name, const char16_t* text, DWORD minBytes = 0);
  // The cached value (new[] buffer in *data) when present.
  bool ReadBidi(const char16_t* name, std::vector<BYTE>* data, DWORD* type = nullptr);
  bool ReadUsableDword(const char16_t* name, DWORD* value);
  DWORD ReadPrinterDword(const char16_t* name, DWORD fallback, bool* present = nullptr);
  bool IsQuessaQueue();
  bool ModelNameKnown();
  // The name (else the description) of tray n, when readable and not blank.
  bool ReadTrayName(int n, std::u16string* name, bool allowBlank = false);
  int32_t TrayType(int n);
  void WriteInputSlotList(const std::vector<std::u16string>& slots, bool manual, bool envelope, bool internalExternal,
                          int internalCount, int externalCount);

  std::u16string printerName_;
  HANDLE printer_ = nullptr;  // owned only when OpenSession opened it
  bool ownsPrinter_ = false;
  bool comInitialised_ = false;
  int32_t status_ = 0;
  int32_t productClassFound_ = 0;
  DWORD registeredFlags_ = 0;
  char16_t* phdModels_[6] = {};
  char16_t* phdOptions_[6] = {};
  char16_t* trayModels_[16] = {};
  DWORD trayCapacities_[16] = {};
  std::vector<InstallableTrayRecord> trayRecords_;
};

// ---- finishing rules without an object ----
// The index of a feature's none option: the first keyword "NONE",
// "NOTINSTALLED" or "FALSE" (letter case ignored), else 0.
int NoneOptionIndex(const std::vector<std::u16string>& keywords);
// The optional-output-bin option for the print-contract bin types; a list of
// the standard bin alone is emptied. `option` (256 characters) keeps the
// current choice when no rule applies.
void SelectPcOptionalOutputBin(std::vector<DWORD>* binTypes, char16_t option[256]);
// The output-bin option for the device's short answers (256 characters).
void SelectVksOutputBinOption(const std::vector<std::u16string>& answers, char16_t option[256]);
// True when one of the texts equals `text`, letter case ignored.
bool IsTextInList(const char16_t* const* first, const char16_t* const* last, const char16_t* text);

// The update now of the Device Settings tree: the tree's binding (core UI
// helper over the printer-properties items, helper XML, PDL type) goes to a
// CBIDI made for the run, the device is asked, fresh answers are applied and
// the status is written. `requested`: an update the printer selection asked
// for (QuesUpdateNow) rather than the person's choice. `sheet` may carry the
// window property "QuesInUpdateNow". Returns the status reported.
struct UpdateNowOutcome {
  DWORD status = 0;      // the status written to EACStatus
  int ran = 0;           // AutoConfigure ran (the port allows a run)
  int result = 0;        // what AutoConfigure returned
  int applied = 0;       // the answers reached the installable options
  int errorShown = 0;    // the communication error was shown
};
// `afterRun`, when given, is called with the session's CBIDI right after a
// run that asked the device (the sheet's owner decides the warm-up command
// there).
UpdateNowOutcome RunDeviceSettingsUpdateNow(CJXTreeView& tree, HANDLE printer, const char16_t* printerName,
                                            bool requested, HWND sheet,
                                            const std::function<void(CBIDI&)>& afterRun = {});


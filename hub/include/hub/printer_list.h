// Managed printer lists: the driver's own list format and the fleet
// ("QRL:") device list, read into printer entries, and the reader that
// follows nested lists and files each entry as a print path in a group.
#pragma once
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hub/print_path.h"
#include "hub/sax_parser.h"

namespace QPrint {

// One printer of a list. Kept in memory only (never stored as bytes).
struct PrinterEntry {
  DWORD kind = 7;
  std::u16string groupName, comment, printerName, address, model, costPerPage, location, communityName;
  DWORD addressKind = 4;  // 0 host name, 1 IPv4, 2 IPX/SPX, 3 UNC path, 4 none
  bool jobDelivery = false;
  bool securePrinter = false;
  std::u16string extConfigAddress;
  DWORD extConfigType = 4;  // 0..3, 4 none
  std::u16string pdlPostScript, pdlPcl5, pdlPcl6, pdlPcl3;
  std::u16string jobDeliveryUrl, jobDeliveryModule, jobDeliveryModuleApi, jobCompleteUrl, jobCompleteExe,
      jobCompleteModule, jobCompleteApi, preProcessModule, preProcessApi, intentLocalFolder, intentUrl;
  DWORD intentType = 0;
  DWORD reuseBrowserSession = 0;
  DWORD verificationType = 0;
  std::u16string verificationAddress;
  std::u16string accountingModule, accountingApiName, accountingUrl;
  std::u16string destinationType, processingType;
  std::vector<std::pair<std::u16string, std::u16string>> processingModules;  // (name, order)
};

struct PrinterFlags {
  DWORD hardDisk = 2;    // 0 not installed, 1 installed, 2 unknown
  DWORD duplexUnit = 2;  // the same
  bool validateDevice = true;
  bool colorOff = false;
};

class CustomPrinterListParser : public MSSAXParser {
 public:
  CustomPrinterListParser();

  using NestedListCallback = std::function<void(const std::u16string& name, const std::u16string& xmlfile, bool fleet)>;
  using PrinterCallback = std::function<void(PrinterEntry& entry, const PrinterFlags& flags)>;
  using RefreshCallback = std::function<void(DWORD value)>;
  virtual void SetNestedListCallback(NestedListCallback callback) { nested_ = std::move(callback); }
  virtual void SetPrinterCallback(PrinterCallback callback) { printer_ = std::move(callback); }
  virtual void SetRefreshCallback(RefreshCallback callback) { refresh_ = std::move(callback); }
  // The device acceptance test a printer's model must pass to be reported
  // (the chooser's, unless another is set).
  using AcceptanceTest = std::function<bool(const std::u16string& model)>;
  void SetAcceptanceTest(AcceptanceTest test) { accept_ = std::move(test); }

  void OnStringElement(LevelData& level, const std::u16string& text) override;
  void OnIntegerElement(LevelData& level, DWORD number) override;
  void OnBooleanElement(LevelData& level, bool value) override;
  void OnContainerEnd(LevelData& level, const std::u16string& text) override;

 protected:
  explicit CustomPrinterListParser(const ElementTableEntry* table, bool fleet);
  void ResetPending();

  bool fleet_ = false;
  PrinterEntry entry_;
  PrinterFlags flags_;
  std::u16string listName_, listFile_;
  bool listFleet_ = false;
  std::u16string moduleName_, moduleOrder_;
  // Fleet lists: the address candidates and naming parts.
  std::u16string hwAddress_, sysName_, hostName_, ipv4_, ipx_;
  NestedListCallback nested_;
  PrinterCallback printer_;
  RefreshCallback refresh_;
  AcceptanceTest accept_;
};

class QRLPrinterListParser : public CustomPrinterListParser {
 public:
  QRLPrinterListParser();
};

class ResourceLoader;

class ManagedListParser {
 public:
  struct Group {
    std::u16string name;
    std::vector<std::shared_ptr<PrintPath>> paths;
    bool isDefault = false;
  };
  using EntryCallback = std::function<void(PrinterEntry& entry, const PrinterFlags& flags)>;

  // Lists nest at most this deep; deeper ones are refused.
  static constexpr DWORD kMaxNesting = 8;
  // One top-level parse reads at most this many lists, each once; more, or
  // a list named again, is refused.
  static constexpr DWORD kMaxListsPerParse = 64;

  ManagedListParser();
  virtual ~ManagedListParser();
  virtual DWORD ProcessEntry(PrinterEntry& entry, const PrinterFlags& flags, EntryCallback callback);
  // 0 read (also when the list could not be fetched), 3 empty source, 5
  // cancelled, 6 refused (nested too deep, a list that leads back to
  // itself, one this parse has read already, or one past the parse's bound
  // of lists). `added`: groups created meanwhile.
  virtual DWORD ParseList(const std::u16string& source, DWORD* added, EntryCallback callback, DWORD mode);
  virtual void SetSourceName(const std::u16string& name);
  // The device acceptance test of the chooser for a model, asked once per model.
  bool IsAcceptedModel(const std::u16string& model);
  virtual void Clear();
  virtual void Cancel() { cancelled_ = true; }
  virtual void LoadAndParse(CustomPrinterListParser& reader, const std::u16string& source);
  virtual void ApplyPrinterInfo(PrintPath& path, const PrinterEntry& entry);
  virtual void ApplyJobDelivery(const PrinterEntry& entry, PrintPath& path);
  virtual void ApplyJobAccounting(const PrinterEntry& entry, PrintPath& path);
  virtual void ApplyDestinationVerification(const PrinterEntry& entry, PrintPath& path);
  virtual void ApplyExternalConfig(const PrinterEntry& entry, PrintPath& path);

  // Newest group first.
  Group* GetGroup(DWORD index, std::u16string& name);
  Group* FindList(const std::u16string& name);
  Group* FindDefaultGroup(std::u16string& name);
  Group* AddGroup(const std::u16string& name, bool isDefault);
  DWORD groupCount() const { return groupCount_; }
  // What the last top-level parse left out for a bound (lists nested too
  // deep, past the count of lists, list files too large), in words; empty
  // when it left nothing out.
  const std::u16string& problem() const { return problem_; }
  void SetDefaultGroupName(const std::u16string& name) { defaultGroup_ = name; }
  // The lists this parser fetched afresh since it was made or cleared.
  const std::vector<std::u16string>& fetched() const { return fetched_; }
  // Lists another parse fetched just now (its fetched()): this parser's
  // next reads take their copies instead of fetching them again, until it
  // is cleared.
  void UseCopiesFetched(const std::vector<std::u16string>& sources) { fresh_ = sources; }

 private:
  void OnListPrinter(PrinterEntry& entry, const PrinterFlags& flags);
  void TellWhatWasLeftOut();
  const ResourceLoader& Resources();

  std::unique_ptr<ResourceLoader> resources_;  // the hub's strings, loaded at first use
  // The colour-override key of the list being read (opened at its first
  // use) and the names it held then; the acceptance verdicts by model.
  HKEY colorKey_ = nullptr;
  std::u16string colorKeyPath_;
  std::vector<std::u16string> colorNames_;
  std::vector<std::pair<std::u16string, bool>> accepted_;
  HKEY ColorKey(bool create);

  std::list<Group> groups_;
  DWORD groupCount_ = 0;
  EntryCallback callback_;
  std::u16string defaultGroup_;
  std::u16string sourceName_;
  bool reload_ = true;
  std::u16string currentSource_;
  DWORD depth_ = 0;
  bool cancelled_ = false;
  std::vector<std::u16string> chain_;  // the lists being read, outermost first
  std::vector<std::u16string> read_;   // the lists this top-level parse has read
  std::vector<std::u16string> fetched_, fresh_;
  // What this top-level parse left out for a bound, told by problem().
  DWORD tooDeep_ = 0, pastCount_ = 0;
  std::vector<std::u16string> tooLarge_;
  std::u16string problem_;
};

// Copies of a list entry into a print path (job delivery and accounting).
void CopyListJobDelivery(const PrinterEntry& entry, PrintPath& path);
bool CopyListJobAccounting(const PrinterEntry& entry, PrintPath& path);
void CopyListProcessingModules(const PrinterEntry& entry, PrintPath& path);

// The mark in front of a job delivery address.
inline constexpr const char16_t* kJobDeliveryAddressMark = u"^_//_^";

}  // namespace QPrint

// The generic driver's UI core for one call or one sheet: the queue, its
// description file, the UI plug-in bound from the driver's INI, and the
// DEVMODE operations it does with the plug-in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gpd.h"
#include "platform/unidrv_devmode.h"
#include "platform/unidrv_driver.h"
#include "win32/compstui.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"
#include "win32/unidrv_oemui.h"
#include "win32/unidrv_ui.h"

namespace unidrvui {

class UiCore;

// What the plug-in holds as POEMUIOBJ: the published record, then the core.
struct UiObject {
  OEMUIOBJ obj;
  UiCore* core;
};

// The services published to the plug-in; it lives inside the core.
class DriverUi final : public IPrintOemDriverUI {
 public:
  explicit DriverUi(UiCore* core) : core_(core) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                PDWORD pcbNeeded, PDWORD pdwOptionsReturned) override;
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) override;
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                               DWORD dwMode) override;

 private:
  UiCore* core_;
};

// The tree of one sheet: driver items then the plug-in's, with the storage
// the records point into.
struct ItemTree {
  std::vector<OPTITEM> items;
  DWORD driverCount = 0;
  std::vector<std::unique_ptr<OPTTYPE>> types;
  std::vector<std::unique_ptr<std::vector<OPTPARAM>>> params;
  std::vector<std::unique_ptr<USERDATA>> userData;
  std::vector<std::unique_ptr<std::u16string>> texts;
  std::vector<std::string> keywords;  // stable: reserved before use
  std::vector<std::unique_ptr<EXTCHKBOX>> checkBoxes;
};

class UiCore {
 public:
  // Opens the queue (by handle, or by name when the handle is null) and
  // binds the plug-in. Null with the last error set when the queue or its
  // description file cannot be read or the plug-in refuses to bind.
  static std::unique_ptr<UiCore> Open(HANDLE printer, const char16_t* name);
  // For a driver alone (driver events): its files from the record.
  static std::unique_ptr<UiCore> OpenDriver(const DRIVER_INFO_3W& driver);
  ~UiCore();

  HANDLE printer() const { return printer_; }
  const std::u16string& name() const { return name_; }
  const platform::GpdFile& gpd() const { return *gpd_; }
  platform::UnidrvPersonality personality() const { return personality_; }
  IPrintOemUI* ui() const { return ui_; }
  IPrintOemUI2* ui2() const { return ui2_; }
  POEMUIOBJ uiobj() { return &object_.obj; }
  HMODULE pluginModule() const { return module_; }

  // The printer's own options (installable and sticky features).
  const platform::GpdSelections& printerSelections() const { return printerSelections_; }
  bool IsPrinterFeature(const platform::GpdFeature& f) const;
  bool WritePrinterSelections(const platform::GpdSelections& selections);

  // DEVMODE operations: the driver's default, and a caller's DEVMODE merged
  // over it (public fields, the core's area, the plug-in's area).
  std::vector<BYTE> DefaultDevmode();
  std::vector<BYTE> MergedDevmode(const DEVMODEW* in);
  DWORD DevmodeSize();       // the plug-in's area
  DWORD DevmodeTotalSize();  // the whole record
  void* PluginArea(std::vector<BYTE>& devmode);
  platform::GpdSelections Selections(const std::vector<BYTE>& devmode) const;

  // The working DEVMODE and item tree of the sheet that is up (for the
  // services the plug-in calls back).
  std::vector<BYTE>* working = nullptr;
  ItemTree* tree = nullptr;
  bool deviceTree = false;
  platform::GpdSelections* deviceSelections = nullptr;

  // Sets the warning overlays of the driver items from the constraints.
  void UpdateOverlays();
  // A driver item's feature keyword, or null for the plug-in's items.
  const char* FeatureOf(const OPTITEM& item) const;
  // Moves a driver item's selection into the working selections.
  void TakeItem(const OPTITEM& item);

 private:
  UiCore() : driverUi_(this) {}
  bool Bind(const std::u16string& ini);

  HANDLE printer_ = nullptr;
  bool ownHandle_ = false;
  std::u16string name_;
  platform::UnidrvDriverFiles files_;
  std::shared_ptr<const platform::GpdFile> gpd_;
  platform::UnidrvPersonality personality_ = platform::UnidrvPersonality::Gpd;
  platform::GpdSelections printerSelections_;
  HMODULE module_ = nullptr;
  IPrintOemUI* ui_ = nullptr;
  IPrintOemUI2* ui2_ = nullptr;
  IPrintCoreHelper* helper_ = nullptr;
  DWORD pluginSize_ = 0;
  bool sized_ = false;
  DriverUi driverUi_;
  OEMUIPROCS procs_{};
  UiObject object_{};
};

// Sheets (sheets.cpp).
LONG DocumentSheets(PPROPSHEETUI_INFO info, LPARAM lParam);
LONG DeviceSheets(PPROPSHEETUI_INFO info, LPARAM lParam);

// Live print-ticket providers and locks on their factory (print_ticket.cpp).
LONG PrintTicketObjects();

// The copies item of the document tree (copies_item.cpp): the copy count is
// its selection, the collate box its extended check box (hidden when the
// device does not collate). No feature of the description file stands
// behind it, so it names no keyword.
constexpr WORD kCopiesItem = 3;
constexpr LONG kMaxCopies = 9999;

// The core's own answer to a capability the description file does not hold
// (the DEVMODE's own fields, copies, TrueType, dependent files, extents);
// -1 (as DWORD) for any other (core_caps.cpp).
DWORD CoreDeviceCapabilities(UiCore& core, WORD capability, void* output);
OPTITEM CopiesItem(ItemTree& tree, const DEVMODEW& devmode, bool collates);
bool IsCopiesItem(const ItemTree& tree, const OPTITEM& item);
// The item's count (held to 1..kMaxCopies) and, while its collate box
// shows, the collation go into the DEVMODE's public fields.
void TakeCopiesItem(const OPTITEM& item, DEVMODEW* devmode);

// The pages-per-sheet item (nup_item.cpp): its selection is the option the
// core's area of the DEVMODE keeps (platform::ReadCoreNupOption).
constexpr WORD kNupItem = 4;
OPTITEM NupItem(ItemTree& tree, WORD option);
bool IsNupItem(const ItemTree& tree, const OPTITEM& item);

}  // namespace unidrvui

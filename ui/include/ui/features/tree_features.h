// Two features of the framework that live on the sheet's trees only: the
// page order kept in step with the way the output bin stacks the sheets and
// with two-sided and tab printing, and the hidden device-tree item that
// records whether the device understands a PCL XL version above 2.0.
#pragma once
#include "foundation/multi_type_string.h"
#include "ui/features/feature.h"

class PageOrderFeature : public TreeviewFeature {
 public:
  PageOrderFeature(const MultiTypeString& printer, const MultiTypeString& model);
  ~PageOrderFeature() override;

  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnReinitialize(NOTIFICATION* n) override { return OnInitialization(n); }
  HRESULT OnCommand(NOTIFICATION* n) override { return SyncPageOrder(n); }
  const char16_t* GetName() override { return u"JXPageOrder"; }
  uint32_t GetUIMode() override { return 1; }
  // The page order is only ever set by index.
  HRESULT updateFeature(CJXTreeView*, const char16_t*) override { return E_FAIL; }
  HRESULT updateFeatureByIndex(CJXTreeView* treeView, int32_t index) override;
  // The order the stacking requires, after asking the user where the mode
  // says so; E_ABORT when the user cancelled.
  virtual HRESULT SyncPageOrder(NOTIFICATION* n);

  bool hasDuplexModel() const { return duplexModel_ != nullptr; }

 private:
  HRESULT Tell(NOTIFICATION* n, int32_t mode, bool backToFront, bool duplexOn);

  int32_t tabPrinting_ = 0;
  MultiTypeString printerName_;
  MultiTypeString modelName_;
  DuplexOrientationFeatureModel* duplexModel_ = nullptr;  // owned, may be absent
};

class PCL6VersionFeature : public TreeviewFeature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnApplyNow(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"JXPCL6Version"; }
  uint32_t GetUIMode() override { return 2; }
  // True when the device understands a PCL XL version above 2.0.
  virtual bool SupportsNewerPcl6(HANDLE printer);
  // Option 0 ("2.1") or option 1 ("2.0") after the device.
  virtual HRESULT SelectVersion(NOTIFICATION* n);

 private:
  HRESULT HideAndSelect(NOTIFICATION* n);
};

class XMLParserBase;
class IJXCoreUIHelper;

// The device-tree switch of the status-notification component: hidden where
// the component or the model cannot notify, greyed when the user switched
// notifications off for every printer, and the queue's choice written where
// the component reads it.
class NTXDisableEnableFeature : public TreeviewFeature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnApplyNow(NOTIFICATION* n) override;
  HRESULT OnSelChange(NOTIFICATION* n) override { return n ? 0 : E_FAIL; }
  const char16_t* GetName() override { return u"NTXEnableDisable"; }
  uint32_t GetUIMode() override { return 2; }

  // Component installed, not a PCL 3 driver and the model supports it.
  static bool IsAvailable(CJXTreeView* treeView);
  // Whether the component's file is among the driver's files; the answer is
  // also kept as the process-wide component flag.
  static bool IsComponentInstalled(HANDLE printer);
  static bool IsNotPcl3Driver(const char16_t* printerName);
  static bool IsSupportedByModel(CJXTreeView* treeView, XMLParserBase* parser = nullptr);
  // 0 disabled for all printers, 1 off for this queue, 2 on.
  static int32_t GetNotificationState(CJXTreeView* treeView);
  // After the device's configuration was read: the queue's support values.
  // 1 when written, 0 without helper, engine or component.
  static int32_t UpdateDeviceSupport(IJXCoreUIHelper* helper, CJXTreeView* engine, XMLParserBase* parser);
  static bool componentFlag();
  static void SetComponentFlag(bool installed);
};

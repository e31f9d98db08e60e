// The feature framework: one driver feature bound to its value (a
// FeatureModel), its view (a tree item or a control on one of the driver's
// tabs) and the features that react when it changes (its observers). The
// tabs and the tree callbacks hand every message to each feature of their
// list as a NOTIFICATION; the feature answers it through one of its
// handlers, then lets its observers update themselves.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "settings/models/feature_model.h"
#include "win32/base.h"
#include "win32/unidrv_ui.h"

class CJXTreeView;
class Feature;

// Messages a feature understands.
inline constexpr uint32_t FMSG_DEVICE_TREE_APPLY = 6;
inline constexpr uint32_t FMSG_NOTIFY = 78;  // WM_NOTIFY
inline constexpr uint32_t FMSG_HELP = 83;    // WM_HELP
inline constexpr uint32_t FMSG_REINITIALIZE = 97;
inline constexpr uint32_t FMSG_INITIALIZE_DOCUMENT_TREE = 98;
inline constexpr uint32_t FMSG_INITIALIZE_DEVICE_TREE = 99;
inline constexpr uint32_t FMSG_LOAD_SETTINGS = 100;
inline constexpr uint32_t FMSG_CONTEXTMENU = 123;  // WM_CONTEXTMENU
inline constexpr uint32_t FMSG_INITDIALOG = 272;   // WM_INITDIALOG
inline constexpr uint32_t FMSG_COMMAND = 273;      // WM_COMMAND

struct NOTIFICATION {
  CJXTreeView* treeView = nullptr;
  uint32_t message = 0;
  int32_t wParam = 0;
  int32_t controlId = 0;
  HWND controlWindow = nullptr;
  HWND dialogWindow = nullptr;
  Feature* sender = nullptr;
  void* settings = nullptr;
};

class FeatureObserver {
 public:
  virtual ~FeatureObserver() = default;
  virtual HRESULT Update(NOTIFICATION* notification) = 0;
};

// Observers by name, in the ordinal order of their UTF-16 code units.
class FeatureObservee {
 public:
  virtual ~FeatureObservee() = default;
  virtual HRESULT Attach(Feature* observer);
  virtual Feature* Find(const std::u16string& name);

 protected:
  std::map<std::u16string, Feature*> observers_;  // not owned
};

class FeatureControl {
 public:
  virtual ~FeatureControl() = default;
  virtual HRESULT Hide() = 0;
  virtual HRESULT Show() = 0;
  virtual HRESULT Enable() = 0;
  virtual HRESULT Disable() = 0;
  virtual std::u16string GetText() = 0;
  virtual HRESULT IsDisabled() = 0;
  virtual HRESULT IsVisible() = 0;
};

// A feature's item of the sheet's tree.
class TreeviewFeatureControl : public FeatureControl {
 public:
  explicit TreeviewFeatureControl(OPTITEM* item = nullptr) : item_(item) {}
  void SetItem(OPTITEM* item) { item_ = item; }
  OPTITEM* item() const { return item_; }
  HRESULT Hide() override;
  HRESULT Show() override;
  HRESULT Enable() override;
  HRESULT Disable() override;
  std::u16string GetText() override;
  HRESULT IsDisabled() override;
  HRESULT IsVisible() override;

 protected:
  OPTITEM* item_;  // not owned
};

// A control on one of the driver's tabs.
class PropertyPageFeatureControl : public TreeviewFeatureControl {
 public:
  PropertyPageFeatureControl(HWND control, HWND dialog, int32_t controlId)
      : control_(control), dialog_(dialog), controlId_(controlId) {}
  HRESULT Hide() override;
  HRESULT Show() override;
  HRESULT Enable() override;
  HRESULT Disable() override;
  std::u16string GetText() override;
  HRESULT IsDisabled() override;
  HRESULT IsVisible() override;
  virtual HWND GetHandle() { return GetControlWindow(); }
  virtual int32_t GetControlID() { return GetDialogItemId(); }
  virtual bool SetDialogWindow(HWND dialog);
  virtual HWND GetDialogWindow();
  virtual int32_t GetDialogItemId() { return controlId_; }
  virtual HWND GetControlWindow();

 protected:
  HWND control_;
  HWND dialog_;
  int32_t controlId_;
};

class ButtonFeatureControl : public PropertyPageFeatureControl {
 public:
  using PropertyPageFeatureControl::PropertyPageFeatureControl;
};
class ComboBoxFeatureControl : public PropertyPageFeatureControl {
 public:
  using PropertyPageFeatureControl::PropertyPageFeatureControl;
};
class CheckboxFeatureControl : public ButtonFeatureControl {
 public:
  using ButtonFeatureControl::ButtonFeatureControl;
  virtual int32_t SetCheck(int32_t state);
  virtual int32_t GetCheck();

 protected:
  int32_t checked_ = 0;
};

class Feature : public FeatureObserver, public FeatureObservee {
 public:
  Feature() = default;
  ~Feature() override;
  Feature(const Feature&) = delete;
  Feature& operator=(const Feature&) = delete;

  // The single entry point of the tabs and the engine for each feature of a
  // list: the handler of the message, then the observers (whose answer is
  // the result), unless the handler answered E_ABORT.
  HRESULT HandleNotification(NOTIFICATION* notification);
  HRESULT NotifyObservers(NOTIFICATION* notification);

  HRESULT Update(NOTIFICATION*) override { return E_NOTIMPL; }
  virtual HRESULT ApplySettings(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT CheckArgument(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT AttachFeatureControl(FeatureControl* control);
  virtual HRESULT AttachFeatureModel(FeatureModel* model);
  virtual HRESULT SetHelpContext(const char16_t* context);
  virtual HRESULT OnInitialization(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnReinitialize(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnCommand(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnApplyNow(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnSetActive(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnButtonClicked(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnSelChange(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnHelp(NOTIFICATION*) { return E_NOTIMPL; }
  virtual HRESULT OnLoadSettings(NOTIFICATION*) { return E_NOTIMPL; }
  virtual const char16_t* GetName() = 0;
  virtual int32_t GetHelpID() { return 0; }
  virtual HRESULT CreateFeatureControl() { return 0; }
  virtual HRESULT Reserved() { return 0; }

  std::u16string GetNameString() { return GetName() ? GetName() : u""; }
  FeatureControl* control() const { return control_; }
  FeatureModel* model() const { return model_; }
  const char16_t* helpContext() const { return helpContext_; }

 protected:
  FeatureControl* control_ = nullptr;  // owned
  FeatureModel* model_ = nullptr;      // owned
  const char16_t* helpContext_ = nullptr;  // the manager's
  std::u16string helpTopic_;
};

class TreeviewFeature : public Feature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override { return AcceptNotification(n); }
  HRESULT OnApplyNow(NOTIFICATION* n) override { return AcceptNotification(n); }
  HRESULT OnSelChange(NOTIFICATION* n) override { return AcceptNotification(n); }
  HRESULT CreateFeatureControl() override;
  // 1 document settings, 2 the device settings tree.
  virtual uint32_t GetUIMode() = 0;
  virtual HRESULT updateFeature(CJXTreeView* treeView, const char16_t* option);
  virtual HRESULT updateFeatureByIndex(CJXTreeView* treeView, int32_t index);
  virtual int getFeature(CJXTreeView* treeView);

  OPTITEM* treeItem() const { return item_; }

 protected:
  static HRESULT AcceptNotification(NOTIFICATION* n) { return n ? 0 : E_INVALIDARG; }
  OPTITEM* item_ = nullptr;  // the sheet's, found on demand
};

class PropertyPageFeature : public TreeviewFeature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnCommand(NOTIFICATION* n) override;
  HRESULT OnApplyNow(NOTIFICATION* n) override;
  HRESULT OnSetActive(NOTIFICATION* n) override;
  HRESULT OnHelp(NOTIFICATION* n) override;
  HRESULT updateFeature(CJXTreeView* treeView, const char16_t* option) override;
  HRESULT updateFeatureByIndex(CJXTreeView* treeView, int32_t index) override;
  virtual HRESULT updateControl(CJXTreeView* treeView);
  virtual const std::u16string& GetHelpTopic(int32_t helpId);

 protected:
  HRESULT validateEventIsForThisFeature(NOTIFICATION* n);
  PropertyPageFeatureControl* pageControl() const { return dynamic_cast<PropertyPageFeatureControl*>(control_); }
};

class ButtonFeature : public PropertyPageFeature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnSetActive(NOTIFICATION* n) override;
  HRESULT OnButtonClicked(NOTIFICATION* n) override;
};

class BooleanFeature : public ButtonFeature {
 public:
  virtual int32_t IsChecked();
};

class ComboBoxFeature : public PropertyPageFeature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnSetActive(NOTIFICATION* n) override;
  HRESULT OnApplyNow(NOTIFICATION* n) override;
  // Combo-box selections are handled by the tab itself.
  HRESULT OnSelChange(NOTIFICATION* n) override;
};

// The last diagnostic a feature operation gave (empty when none); kept per
// thread for tests and the debug output.
const std::string& LastFeatureDiagnostic();
// Records the diagnostic of a failed check of a feature outside the framework.
void NoteFeatureDiagnostic(const char* text);

// The features of the Color page that keep its controls in step with the
// Huelight simple-colour mode and with grayscale printing: Huelight on
// greys the Tintora controls, the colour themes and the output profiles and
// puts them back to their defaults; the ink grayscale list shows only while
// grayscale is chosen.
#pragma once
#include <cstdint>

#include "ui/features/feature.h"
#include "ui/features/feature_manager.h"

// The feature object of a colour kind (null for the other kinds).
Feature* NewColorFeature(FeatureKind kind);

class HuelightFeature : public BooleanFeature {
 public:
  explicit HuelightFeature(int32_t seed = -2) : state_(seed), initialState_(seed) {}
  ~HuelightFeature() override;
  HRESULT ApplySettings(NOTIFICATION* n) override;
  HRESULT CheckArgument(NOTIFICATION* n) override { return n ? 0 : E_INVALIDARG; }
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnSetActive(NOTIFICATION* n) override;
  HRESULT OnButtonClicked(NOTIFICATION* n) override;
  HRESULT OnLoadSettings(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"JXHuelight"; }
  int32_t GetHelpID() override { return 15822; }
  HRESULT CreateFeatureControl() override;
  int32_t IsChecked() override;
  uint32_t GetUIMode() override { return 1; }
  virtual bool IsSupported();
  virtual bool IsEnabled() { return true; }

  int32_t state() const { return state_; }
  int32_t initialState() const { return initialState_; }
  void SetState(int32_t state) { state_ = state; }

 private:
  bool FindItem(CJXTreeView* tree);
  int32_t state_;
  int32_t initialState_;
  // The state came from the model's answer to an undecided one, not from
  // the settings or the person.
  bool resolved_ = false;
  TreeviewFeatureControl* treeControl_ = nullptr;  // owned
};

class PrintInGrayScaleFeature : public BooleanFeature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT OnSetActive(NOTIFICATION* n) override;
  HRESULT OnButtonClicked(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"JXPrintInGrayScale"; }
  HRESULT CreateFeatureControl() override;
  uint32_t GetUIMode() override { return 1; }
};

class TintoraSettingsFeature : public PropertyPageFeature {
 public:
  HRESULT Update(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"TintoraSettings"; }
  uint32_t GetUIMode() override { return 1; }
  bool huelightOn() const { return huelightOn_; }

 private:
  bool huelightOn_ = false;
};

// The combo-box features of the page: they follow Huelight (or, for the
// PostScript ink form, grayscale) and leave selections to the page.
class ColorComboFeature : public ComboBoxFeature {
 public:
  HRESULT OnInitialization(NOTIFICATION* n) override;
  HRESULT CreateFeatureControl() override;
  uint32_t GetUIMode() override { return 1; }

 protected:
  virtual int32_t ControlId() const = 0;
  virtual const char* InitDiagnostic() const = 0;
};

class ColorThemeFeature : public ColorComboFeature {
 public:
  HRESULT Update(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"RGBColor"; }

 protected:
  int32_t ControlId() const override { return IDC_CBO_RGB_COLOR; }
  const char* InitDiagnostic() const override {
    return "ComboBoxFeature::OnInitialization failed in ButtonFeature::ColorThemeFeature.";
  }
};

class OutputProfile : public ColorComboFeature {
 public:
  HRESULT Update(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"OutputProfile"; }

 protected:
  int32_t ControlId() const override { return IDC_CBO_CMYK_INKS; }
  const char* InitDiagnostic() const override {
    return "ComboBoxFeature::OnInitialization failed in ButtonFeature::ColorThemeFeature.";
  }
};

class InkPdlGrayScaleFeature : public ColorComboFeature {
 public:
  HRESULT Update(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"JXInkPdlGrayScale"; }

 protected:
  int32_t ControlId() const override { return IDC_CBO_INKPDL_GRAYSCALE; }
  const char* InitDiagnostic() const override {
    return "ComboBoxFeature::OnInitialization failed in ButtonFeature::InkPdlGrayScaleFeature.";
  }
  // The default ink option selected: 0, E_FAIL when there is none to select.
  HRESULT SelectDefaultInk(CJXTreeView* tree);
  bool ShowWhenGray(CJXTreeView* tree, const char16_t* sender);
};

class InkPdlGrayScaleFeaturePS : public InkPdlGrayScaleFeature {
 public:
  HRESULT Update(NOTIFICATION* n) override;
  const char16_t* GetName() override { return u"JCLJXInkPdlGrayScale"; }
};

// The feature managers: one per printer-language family creates the
// framework's features, wires who observes whom and hands them out by GPD
// keyword. The engine keeps one factory with a manager slot per PDL type.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "foundation/multi_type_string.h"
#include "ui/features/feature.h"

// The features a manager knows, in no particular order.
enum class FeatureKind : int {
  kNtxEnableDisable,
  kPcl6Version,
  kPrintInGrayScale,
  kTintoraSettings,
  kColorTheme,
  kHuelight,
  kOutputProfile,
  kInkPdlGrayScale,
  kInkPdlGrayScalePS,
  kPageOrder,
};

// The GPD keyword a feature of that kind answers to.
const char16_t* FeatureKindName(FeatureKind kind);

// Colour-tab control ids of the features shown there.
inline constexpr int32_t IDC_CHK_GRAYSCALE = 422;
inline constexpr int32_t IDC_CBO_RGB_COLOR = 561;
inline constexpr int32_t IDC_CHK_HUELIGHT = 1085;
inline constexpr int32_t IDC_CBO_CMYK_INKS = 446;
inline constexpr int32_t IDC_CBO_INKPDL_GRAYSCALE = 1049;

class FeatureManager {
 public:
  FeatureManager() = default;
  virtual ~FeatureManager();
  FeatureManager(const FeatureManager&) = delete;
  FeatureManager& operator=(const FeatureManager&) = delete;

  virtual HRESULT ConnectObservers();
  virtual HRESULT CreatePDLFeatures();
  virtual HRESULT CreateInkPdlGrayScaleFeature();
  virtual HRESULT ConnectGrayScaleObservers();

  HRESULT SetPrinterAndModel(const char16_t* printer, const char16_t* model);
  HRESULT SetHelpFile(const char16_t* path);
  void SetSettings(void* settings) { settings_ = settings; }
  // The first call on an empty map creates every feature.
  Feature* GetFeature(const char16_t* name);
  size_t FeatureCount() const { return features_.size(); }
  const char16_t* helpContext() const { return helpContext_.empty() ? nullptr : helpContext_.c_str(); }
  MultiTypeString& printerName() { return printerName_; }
  MultiTypeString& modelName() { return modelName_; }
  // The Huelight state the Huelight feature starts from: the settings'
  // field, or -2 (undecided) without settings.
  int32_t HuelightSeed() const;

 protected:
  // The parts of one feature. A kind whose feature class is not part of the
  // plug-in yet answers null, and the feature stays out of the map.
  virtual Feature* NewFeature(FeatureKind kind);
  virtual FeatureControl* NewControl(FeatureKind kind);
  virtual FeatureModel* NewModel(FeatureKind kind);

  HRESULT CreateFeature(FeatureKind kind);
  void CreateHelpContext();
  HRESULT CreateNTXFeature() { return CreateFeature(FeatureKind::kNtxEnableDisable); }
  HRESULT CreatePCL6VersionFeature() { return CreateFeature(FeatureKind::kPcl6Version); }
  HRESULT CreatePageOrderFeature() { return CreateFeature(FeatureKind::kPageOrder); }
  HRESULT ConnectHuelightObservers();
  void AddFeature(Feature* feature, FeatureControl* control, FeatureModel* model);
  void DeleteFeatures();
  Feature* Lookup(const char16_t* name);

  std::map<std::u16string, Feature*> features_;  // owned
  void* settings_ = nullptr;                       // the sheet's private settings, not owned
  std::u16string helpContext_;
  MultiTypeString printerName_;
  MultiTypeString modelName_;
  MultiTypeString helpFile_;
};

class FeatureManagerPS : public FeatureManager {
 public:
  HRESULT ConnectObservers() override;
  HRESULT CreatePDLFeatures() override;
  HRESULT CreateInkPdlGrayScaleFeature() override;
  HRESULT ConnectGrayScaleObservers() override;
};

class FeatureManagerFactory {
 public:
  FeatureManagerFactory() = default;
  virtual ~FeatureManagerFactory();
  FeatureManagerFactory(const FeatureManagerFactory&) = delete;
  FeatureManagerFactory& operator=(const FeatureManagerFactory&) = delete;

  // PDL 1 and 2 their own manager, 3 the PostScript one, 4 the PCL 3 one;
  // any other type null. Created on first request and kept.
  FeatureManager* GetFeatureManager(int32_t pdlType);
  FeatureManager* GetFeatureManagerPS() { return GetFeatureManager(3); }
  FeatureManager* GetFeatureManagerPCL3() { return GetFeatureManager(4); }

 protected:
  virtual FeatureManager* NewManager(int32_t pdlType);

 private:
  FeatureManager* managers_[4] = {};
};

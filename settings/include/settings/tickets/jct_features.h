// Job-capability features: one named capability of the device each, read
// from a JCT document (or a device description in its "/device/other" form),
// kept as one printer-data text and set from that text again.
//
// A single-value feature holds one word; an options feature a default and a
// list of options, stored as one ";"-separated text whose first entry is the
// default; the image-adjustment feature an image-adjustment list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/multi_type_string.h"
#include "settings/models/feature_model.h"

namespace QPrint {
class XMLTicket;
}

// The path every JCT document describes its features under, and the one of
// a device description file.
inline constexpr char16_t kJctFeaturePath[] = u"/Capabilities/Task/Values/Feature";
inline constexpr char16_t kDeviceXmlFeaturePath[] = u"/device/other/Feature";

class JCTFeature {
 public:
  explicit JCTFeature(const MultiTypeString& name);
  virtual ~JCTFeature();
  JCTFeature(const JCTFeature&) = delete;
  JCTFeature& operator=(const JCTFeature&) = delete;

  virtual bool SetDefault() = 0;                            // 1
  virtual bool GetValue(MultiTypeString& out) = 0;          // 2
  virtual bool SetValue(MultiTypeString& text) = 0;         // 3
  virtual bool LoadFromTicket(QPrint::XMLTicket* ticket) = 0;  // 4

  MultiTypeString& name() { return name_; }
  // -1 never read from a document, 0 the last read failed, 1 it succeeded.
  int32_t state() const { return state_; }
  bool hasValue() const { return hasValue_; }

 protected:
  MultiTypeString name_;
  int32_t state_ = -1;
  bool hasValue_ = false;
};

class JCTBooleanFeature : public JCTFeature {
 public:
  JCTBooleanFeature(const MultiTypeString& name, const MultiTypeString& initialValue, const MultiTypeString& path,
                    const MultiTypeString& onText, const MultiTypeString& offText);
  bool SetDefault() override;
  bool GetValue(MultiTypeString& out) override;
  bool SetValue(MultiTypeString& text) override;
  bool LoadFromTicket(QPrint::XMLTicket* ticket) override;
  // 1 for the on text, 0 for the off text, -1 otherwise.
  virtual int32_t GetTriState();          // 5
  virtual MultiTypeString GetValueText();  // 6

  MultiTypeString& path() { return path_; }

 protected:
  // How a document text becomes the stored value: false when the text is
  // not one of the feature's words; keep leaves the value as it was.
  virtual bool MapDocumentText(const std::u16string& text, std::u16string& stored, bool& keep);

  MultiTypeString value_;
  MultiTypeString path_;
  MultiTypeString onText_;
  MultiTypeString offText_;
};

// "enabled" / "disabled" features.
class JCTEnableDisableFeature : public JCTBooleanFeature {
 public:
  JCTEnableDisableFeature(const MultiTypeString& name, const MultiTypeString& path);

 protected:
  bool MapDocumentText(const std::u16string& text, std::u16string& stored, bool& keep) override;
};

class JCTHuelight : public JCTEnableDisableFeature {
 public:
  JCTHuelight();
};
class JCTImageIdentification : public JCTEnableDisableFeature {
 public:
  JCTImageIdentification();
};
class JCTJPEGArtifactReduction : public JCTEnableDisableFeature {
 public:
  JCTJPEGArtifactReduction();
};
class JCTJPEGPassthrough : public JCTEnableDisableFeature {
 public:
  JCTJPEGPassthrough();
};
class JCTPNGPassthrough : public JCTEnableDisableFeature {
 public:
  JCTPNGPassthrough();
};

// "true"/"1" and "false"/"0", stored as "true" / "false".
class JCTEconoMode : public JCTBooleanFeature {
 public:
  JCTEconoMode();
};

class JCTDuplexOrientation : public JCTBooleanFeature {
 public:
  JCTDuplexOrientation();

 protected:
  bool MapDocumentText(const std::u16string& text, std::u16string& stored, bool& keep) override;
};

class JCTOutputBinOrientation : public JCTBooleanFeature {
 public:
  JCTOutputBinOrientation();

 protected:
  bool MapDocumentText(const std::u16string& text, std::u16string& stored, bool& keep) override;
};

// "device" / "host"; "none" is read but keeps the value.
class JCTPNGTransparency : public JCTBooleanFeature {
 public:
  JCTPNGTransparency();

 protected:
  bool MapDocumentText(const std::u16string& text, std::u16string& stored, bool& keep) override;
};

class JCTOptionsFeature : public JCTFeature {
 public:
  JCTOptionsFeature(const MultiTypeString& name, const MultiTypeString& separator, const MultiTypeString& defaultList,
                    const MultiTypeString& featurePath, const MultiTypeString& defaultPath,
                    const MultiTypeString& optionPath, const MultiTypeString& optionValuePath);
  ~JCTOptionsFeature() override;
  bool SetDefault() override;
  // The options joined by the separator (not terminated by it).
  bool GetValue(MultiTypeString& out) override;
  // Splits at every separator character, skipping empty pieces; the first
  // piece becomes the current (default) option.
  bool SetValue(MultiTypeString& text) override;
  bool LoadFromTicket(QPrint::XMLTicket* ticket) override;
  virtual bool GetOptions(std::vector<MultiTypeString>& out);  // 5
  virtual bool LoadOptions(QPrint::XMLTicket* ticket);          // 6

  MultiTypeString& current() { return current_; }
  MultiTypeString& defaultPath() { return defaultPath_; }
  const std::vector<std::u16string>* options() const { return options_.get(); }

 protected:
  // Entries every stored list must hold (appended when missing).
  virtual void AddRequiredEntries(std::vector<std::u16string>&) {}

  std::unique_ptr<std::vector<std::u16string>> options_;
  MultiTypeString current_;
  MultiTypeString separator_;
  MultiTypeString featurePath_;
  MultiTypeString defaultPath_;
  MultiTypeString optionPath_;
  MultiTypeString optionValuePath_;
  MultiTypeString defaultList_;
};

class JCTMediaSize : public JCTOptionsFeature {
 public:
  JCTMediaSize();
  // The default read at the feature path + "/Default" + defaultValuePath.
  explicit JCTMediaSize(const MultiTypeString& defaultValuePath);

 protected:
  void AddRequiredEntries(std::vector<std::u16string>& list) override;
};

class JCTMediaType : public JCTOptionsFeature {
 public:
  JCTMediaType();
  explicit JCTMediaType(const MultiTypeString& defaultValuePath);

 protected:
  void AddRequiredEntries(std::vector<std::u16string>& list) override;
};

class JCTSecurePrintAlgorithm : public JCTOptionsFeature {
 public:
  explicit JCTSecurePrintAlgorithm(bool deviceXml = false);
};

class JCTSecurePrintHashMethod : public JCTOptionsFeature {
 public:
  explicit JCTSecurePrintHashMethod(bool deviceXml = false);
};

// Options are key-provider descriptors such as
// "os_GwgcxtfaGvetlrgt_q2={unicode,4,32}".
class JCTSecurePrintKeyProvider : public JCTOptionsFeature {
 public:
  explicit JCTSecurePrintKeyProvider(bool deviceXml = false);
  bool LoadOptions(QPrint::XMLTicket* ticket) override;
};

class JCTImageAdjustments : public JCTFeature {
 public:
  JCTImageAdjustments();
  // Also for a device description: the feature element's path.
  explicit JCTImageAdjustments(const MultiTypeString& featurePath);
  bool SetDefault() override;
  bool GetValue(MultiTypeString& out) override;
  bool SetValue(MultiTypeString& text) override;
  bool LoadFromTicket(QPrint::XMLTicket* ticket) override;
  virtual ImageAdjustmentList& GetAdjustmentList();                                      // 5
  virtual DataDictionary::ImageAdjustment* FindAdjustment(MultiTypeString& imageType);  // 6

 private:
  MultiTypeString featurePath_;
  ImageAdjustmentList list_;
};

// The fifteen standard features, in the order the manager creates them.
inline constexpr int kStandardJCTFeatureCount = 15;
extern const char16_t* const kStandardJCTFeatureNames[kStandardJCTFeatureCount];
// A new feature of that name (null for a name that is not standard).
JCTFeature* CreateStandardJCTFeature(const char16_t* name);

// The built-in lists of the two media features.
extern const char16_t kDefaultMediaSizeList[];
extern const char16_t kDefaultMediaTypeList[];

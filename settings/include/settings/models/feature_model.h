// Feature models: for one printer and one feature, whether the device offers
// the feature and what its value is, asked of up to four sources in a fixed
// order (the model's own persisted state, the job-capability data, the
// device's helper XML, the GPD), each remembered as -1 (not known), 0 (not
// offered) or 1 (offered). The persisted state text is the four source tags
// ("[JCT:1]", "[GPD:-1]", "[DXML:-1]", "[REG:0]" ...) followed by the value.
//
// Also here: the data-dictionary value words of device and job tickets and the
// image-adjustment records (per-image-type photo enhancement settings) with
// their compact text form, e.g.
//   [Photo(device)(Contrast:middle ShadowDetail:low Sharpening:middle
//   Smoothing:disabled SmartFocus:high RedEye:true PetEye:false)][Text(host)()]
#pragma once
#include <cstdint>
#include <list>

#include "foundation/multi_type_string.h"
#include "win32/base.h"

namespace QPrint {
class XMLTicket;
}

// Source states.
inline constexpr int32_t kFeatureStateUnknown = -1;
inline constexpr int32_t kFeatureStateOff = 0;
inline constexpr int32_t kFeatureStateOn = 1;

class FeatureModel {
 public:
  FeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName, const MultiTypeString& key,
               const MultiTypeString& initialValue);
  FeatureModel(const FeatureModel&) = delete;
  FeatureModel& operator=(const FeatureModel&) = delete;

  virtual ~FeatureModel();                                    // 0
  virtual bool IsLocked();                                    // 1
  virtual bool IsSupported();                                 // 2
  // Reset and Evaluate when nothing is known yet or when forced; else true.
  virtual bool Refresh(bool force);                           // 3
  virtual bool Evaluate();                                    // 4
  virtual bool Persist();                                     // 5
  virtual MultiTypeString GetStateText();                     // 6
  virtual bool SetStateText(MultiTypeString& text);           // 7
  virtual void Reset();                                       // 8
  virtual bool WriteState(MultiTypeString& name);             // 9
  virtual bool QueryRegistry(MultiTypeString& name);          // 10
  virtual bool QueryJCT();                                    // 11
  virtual bool QueryDXML();                                   // 12
  virtual bool QueryGPD();                                    // 13
  virtual void AppendJCTState(MultiTypeString& text);         // 14
  virtual void AppendDXMLState(MultiTypeString& text);        // 15
  virtual void AppendREGState(MultiTypeString& text);         // 16
  virtual void AppendGPDState(MultiTypeString& text);         // 17
  virtual void AppendValue(MultiTypeString& text);            // 18
  virtual bool ParseJCTState(MultiTypeString& text);          // 19
  virtual bool ParseDXMLState(MultiTypeString& text);         // 20
  virtual bool ParseREGState(MultiTypeString& text);          // 21
  virtual bool ParseGPDState(MultiTypeString& text);          // 22
  virtual bool AcceptStateText(MultiTypeString& rest);        // 23

  int32_t jctState() const { return jctState_; }
  int32_t dxmlState() const { return dxmlState_; }
  int32_t gpdState() const { return gpdState_; }
  int32_t regState() const { return regState_; }
  MultiTypeString& value() { return value_; }
  MultiTypeString& key() { return key_; }
  MultiTypeString& printerName() { return printerName_; }
  MultiTypeString& modelName() { return modelName_; }

 protected:
  MultiTypeString printerName_;
  MultiTypeString modelName_;
  MultiTypeString key_;
  bool supported_ = false;
  MultiTypeString value_;
  int32_t jctState_ = kFeatureStateUnknown;
  int32_t dxmlState_ = kFeatureStateUnknown;
  int32_t gpdState_ = kFeatureStateUnknown;
  int32_t regState_ = kFeatureStateUnknown;
};

class BooleanFeatureModel : public FeatureModel {
 public:
  BooleanFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName, const MultiTypeString& key,
                      const MultiTypeString& initialValue, const MultiTypeString& onText, const MultiTypeString& offText);
  ~BooleanFeatureModel() override;
  // The value read under "PrinterDriverData\JCTData" (or "...\XMLData") when
  // it is the on or the off text.
  bool QueryJCT() override;
  bool QueryDXML() override;
  virtual bool IsOn();                                   // 24
  virtual MultiTypeString GetOptionText(bool on);        // 25
  virtual bool IsOnValue(MultiTypeString& text);         // 26

 protected:
  bool QueryPrinterData(const char16_t* keyName, int32_t& state);
  MultiTypeString onText_;
  MultiTypeString offText_;
};

class DuplexOrientationFeatureModel : public BooleanFeatureModel {
 public:
  DuplexOrientationFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName);
};

class OutputBinOrientationFeatureModel : public BooleanFeatureModel {
 public:
  OutputBinOrientationFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName);
};

class HuelightFeatureModel : public BooleanFeatureModel {
 public:
  HuelightFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName);
  bool IsSupported() override;
  bool IsOn() override;
};

class TintoraFeatureModel : public FeatureModel {
 public:
  TintoraFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName);
  bool IsLocked() override;
};

class InkPdlGrayScaleFeatureModel : public FeatureModel {
 public:
  InkPdlGrayScaleFeatureModel(const MultiTypeString& printerName, const MultiTypeString& modelName);
  bool QueryRegistry(MultiTypeString& name) override;
  bool QueryDXML() override;
  virtual MultiTypeString GetValue();        // 24
  virtual MultiTypeString GetValueCopy();    // 25
  virtual int32_t GetDXMLState();            // 26
  virtual int32_t GetREGState();             // 27
};

namespace DataDictionary {

// Invalid values of the conversions.
inline constexpr int32_t kEnabledInvalid = 2;
inline constexpr int32_t kFaceInvalid = 2;
inline constexpr int32_t kLocationInvalid = 3;
inline constexpr int32_t kTriStateInvalid = -1;
inline constexpr int32_t kLevelInvalid = 10;

// Colour-space conversion locations.
inline constexpr int32_t kLocationDevice = 0;
inline constexpr int32_t kLocationHost = 1;
inline constexpr int32_t kLocationNone = 2;

struct VistrelSettings {
  int32_t contrast = kLevelInvalid;
  int32_t shadowDetail = kLevelInvalid;
  int32_t sharpening = kLevelInvalid;
  int32_t smoothing = kLevelInvalid;
  int32_t smartFocus = kLevelInvalid;
  int32_t redEye = kTriStateInvalid;
  int32_t petEye = kTriStateInvalid;
};

struct ImageAdjustment {
  MultiTypeString imageType;
  bool settingsPresent = false;
  int32_t location = kLocationDevice;
  VistrelSettings settings;
};

}  // namespace DataDictionary

// A list that owns the items it holds.
template <typename T>
class PointerList;

template <typename T>
class PointerList<T*> {
 public:
  PointerList() = default;
  PointerList(const PointerList&) = delete;
  PointerList& operator=(const PointerList&) = delete;
  virtual ~PointerList() { Clear(); }
  virtual void Clear() {
    while (!items_.empty()) {
      delete items_.front();
      items_.pop_front();
    }
  }
  // Unlinks every node holding the item, deletes it once, nulls the pointer.
  virtual void Remove(T*& item) {
    if (!item) return;
    items_.remove(item);
    delete item;
    item = nullptr;
  }
  void Append(T* item) { items_.push_back(item); }
  bool IsEmpty() const { return items_.empty(); }
  size_t Count() const { return items_.size(); }
  typename std::list<T*>::iterator begin() { return items_.begin(); }
  typename std::list<T*>::iterator end() { return items_.end(); }

 private:
  std::list<T*> items_;
};

using ImageAdjustmentList = PointerList<DataDictionary::ImageAdjustment*>;

namespace DataDictionary {

// Value words (exact, case-sensitive); a number outside a table gives "".
int32_t ParseEnabledState(MultiTypeString& text);        // "enabled" 0, "disabled" 1, else 2
MultiTypeString EnabledStateToText(int32_t value);
int32_t ParseFaceOrientation(MultiTypeString& text);     // "FaceUp" 0, "FaceDown" 1, else 2
MultiTypeString FaceOrientationToText(int32_t value);
int32_t ParseColorSpaceLocation(MultiTypeString& text);  // "device" 0, "host" 1, "none" 2, else 3
MultiTypeString ColorSpaceLocationToText(int32_t value);
int32_t ParseTriState(MultiTypeString& text);            // "true"/"1" 1, "false"/"0" 0, else -1
MultiTypeString TriStateToText(int32_t value);           // 1 "true", 0 "false", -1 "maybe"
int32_t ParseLevel(MultiTypeString& text);               // "disabled" 0 .. "invalid" 9, else 10
MultiTypeString LevelToText(int32_t value);

// Ticket readers (value at the path with use-cached true); false for a null
// ticket, no value, or a word outside the table (the output is still set).
bool ReadTicketText(QPrint::XMLTicket* ticket, MultiTypeString& path, MultiTypeString& text);
bool ReadTicketEnabledState(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value);
bool ReadTicketFaceOrientation(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value);
bool ReadColorSpaceLocation(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value);
bool ReadTicketLevel(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value);
bool ReadTicketTriState(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value);
// All seven settings below the path; set only when all read validly.
bool ReadVistrelSettings(QPrint::XMLTicket* ticket, MultiTypeString& path, VistrelSettings& settings);
// Image type, location and settings of one dd:ImageAdjustment element.
bool ReadImageAdjustment(QPrint::XMLTicket* ticket, MultiTypeString& elementPath, ImageAdjustment& adjustment);
// Every dd:ImageAdjustment of the option at optionPath, in document order
// (counted among the children of dd:ImageAdjustments, addressed [1]..[n]).
bool ReadImageAdjustments(QPrint::XMLTicket* ticket, MultiTypeString& optionPath, ImageAdjustmentList& list);

// Text form.
MultiTypeString FormatVistrelSettings(const VistrelSettings& settings);
bool ParseVistrelSettings(MultiTypeString& text, VistrelSettings& settings);
MultiTypeString FormatImageAdjustment(ImageAdjustment& adjustment);
ImageAdjustment* ParseImageAdjustment(MultiTypeString& text);
MultiTypeString FormatImageAdjustmentList(ImageAdjustmentList& list);
bool ParseImageAdjustmentList(MultiTypeString& text, ImageAdjustmentList& list);
// The last item of that image type, or null.
ImageAdjustment* FindImageAdjustment(MultiTypeString& imageType, ImageAdjustmentList& list);

}  // namespace DataDictionary

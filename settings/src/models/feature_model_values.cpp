// Data-dictionary value words of tickets and the image-adjustment records.
#include <string>
#include <vector>

#include "settings/models/feature_model.h"
#include "settings/tickets/jct_ticket.h"

namespace DataDictionary {

namespace {

struct Word {
  const char16_t* text;
  int32_t value;
};

const Word kEnabled[] = {{u"enabled", 0}, {u"disabled", 1}};
const Word kFace[] = {{u"FaceUp", 0}, {u"FaceDown", 1}};
const Word kLocation[] = {{u"device", 0}, {u"host", 1}, {u"none", 2}};
const Word kTriRead[] = {{u"true", 1}, {u"1", 1}, {u"false", 0}, {u"0", 0}};
const Word kTriWrite[] = {{u"true", 1}, {u"false", 0}, {u"maybe", -1}};
const Word kLevels[] = {{u"disabled", 0}, {u"lower3", 1}, {u"lower", 2},       {u"low", 3},      {u"middle", 4},
                        {u"high", 5},     {u"higher", 6}, {u"higher3", 7},     {u"useDefaults", 8}, {u"invalid", 9}};

template <size_t N>
int32_t Parse(const Word (&table)[N], MultiTypeString& text, int32_t invalid) {
  std::u16string t(text.GetWide());
  for (const Word& w : table)
    if (t == w.text) return w.value;
  return invalid;
}

template <size_t N>
MultiTypeString ToText(const Word (&table)[N], int32_t value) {
  for (const Word& w : table)
    if (w.value == value) return MultiTypeString(w.text);
  return MultiTypeString(u"");
}

const char16_t* const kLevelNames[] = {u"Contrast", u"ShadowDetail", u"Sharpening", u"Smoothing", u"SmartFocus"};

int32_t* LevelField(VistrelSettings& s, int i) {
  int32_t* fields[] = {&s.contrast, &s.shadowDetail, &s.sharpening, &s.smoothing, &s.smartFocus};
  return fields[i];
}

bool Complete(const VistrelSettings& s) {
  for (int32_t v : {s.contrast, s.shadowDetail, s.sharpening, s.smoothing, s.smartFocus})
    if (v == kLevelInvalid) return false;
  return s.redEye != kTriStateInvalid && s.petEye != kTriStateInvalid;
}

// Splits at any of the characters; with keepEmpty false, empty pieces are dropped.
std::vector<std::u16string> Split(const std::u16string& text, const std::u16string& chars, bool keepEmpty) {
  std::vector<std::u16string> pieces;
  std::u16string piece;
  for (char16_t c : text) {
    if (chars.find(c) != std::u16string::npos) {
      if (keepEmpty || !piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (keepEmpty || !piece.empty()) pieces.push_back(piece);
  return pieces;
}

template <class Parser>
bool ReadWord(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value, Parser parse, int32_t invalid) {
  MultiTypeString text;
  if (!ReadTicketText(ticket, path, text)) return false;
  value = parse(text);
  return value != invalid;
}

MultiTypeString Join(MultiTypeString& base, const char16_t* rest) {
  return MultiTypeString(std::u16string(base.GetWide()) + rest);
}

}  // namespace

int32_t ParseEnabledState(MultiTypeString& text) { return Parse(kEnabled, text, kEnabledInvalid); }
MultiTypeString EnabledStateToText(int32_t value) { return ToText(kEnabled, value); }
int32_t ParseFaceOrientation(MultiTypeString& text) { return Parse(kFace, text, kFaceInvalid); }
MultiTypeString FaceOrientationToText(int32_t value) { return ToText(kFace, value); }
int32_t ParseColorSpaceLocation(MultiTypeString& text) { return Parse(kLocation, text, kLocationInvalid); }
MultiTypeString ColorSpaceLocationToText(int32_t value) { return ToText(kLocation, value); }
int32_t ParseTriState(MultiTypeString& text) { return Parse(kTriRead, text, kTriStateInvalid); }
MultiTypeString TriStateToText(int32_t value) { return ToText(kTriWrite, value); }
int32_t ParseLevel(MultiTypeString& text) { return Parse(kLevels, text, kLevelInvalid); }
MultiTypeString LevelToText(int32_t value) { return ToText(kLevels, value); }

bool ReadTicketText(QPrint::XMLTicket* ticket, MultiTypeString& path, MultiTypeString& text) {
  if (!ticket) return false;
  std::u16string value;
  if (!ticket->GetValue(path.GetWide(), &value, true)) return false;
  text = value;
  return true;
}

bool ReadTicketEnabledState(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value) {
  return ReadWord(ticket, path, value, ParseEnabledState, kEnabledInvalid);
}
bool ReadTicketFaceOrientation(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value) {
  return ReadWord(ticket, path, value, ParseFaceOrientation, kFaceInvalid);
}
bool ReadColorSpaceLocation(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value) {
  return ReadWord(ticket, path, value, ParseColorSpaceLocation, kLocationInvalid);
}
bool ReadTicketLevel(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value) {
  return ReadWord(ticket, path, value, ParseLevel, kLevelInvalid);
}
bool ReadTicketTriState(QPrint::XMLTicket* ticket, MultiTypeString& path, int32_t& value) {
  return ReadWord(ticket, path, value, ParseTriState, kTriStateInvalid);
}

bool ReadVistrelSettings(QPrint::XMLTicket* ticket, MultiTypeString& path, VistrelSettings& settings) {
  if (!ticket) return false;
  VistrelSettings read;
  for (int i = 0; i < 5; ++i) {
    MultiTypeString p = Join(path, (std::u16string(u"/dd:") + kLevelNames[i]).c_str());
    if (!ReadTicketLevel(ticket, p, *LevelField(read, i))) return false;
  }
  MultiTypeString red = Join(path, u"/dd:RedEye");
  MultiTypeString pet = Join(path, u"/dd:PetEye");
  if (!ReadTicketTriState(ticket, red, read.redEye) || !ReadTicketTriState(ticket, pet, read.petEye)) return false;
  settings = read;
  return true;
}

bool ReadImageAdjustment(QPrint::XMLTicket* ticket, MultiTypeString& elementPath, ImageAdjustment& adjustment) {
  if (!ticket) return false;
  MultiTypeString typePath = Join(elementPath, u"/dd:ImageType");
  MultiTypeString locationPath = Join(elementPath, u"/dd:ColorSpaceConversionLocation");
  MultiTypeString settingsPath = Join(elementPath, u"/dd:VistrelTechnologySettings");
  MultiTypeString type;
  int32_t location = kLocationInvalid;
  if (!ReadTicketText(ticket, typePath, type) || !ReadColorSpaceLocation(ticket, locationPath, location)) return false;
  VistrelSettings settings;
  bool present = ReadVistrelSettings(ticket, settingsPath, settings);
  adjustment.imageType = type;
  adjustment.location = location;
  adjustment.settings = settings;
  adjustment.settingsPresent = present;
  return true;
}

bool ReadImageAdjustments(QPrint::XMLTicket* ticket, MultiTypeString& optionPath, ImageAdjustmentList& list) {
  list.Clear();
  if (!ticket) return false;
  // The adjustments are the children of dd:ImageAdjustments, and positions
  // start at 1: counting below the first dd:ImageAdjustment, or starting at
  // [0], would miss adjustments.
  std::u16string container = std::u16string(optionPath.GetWide()) + u"/Option/dd:ImageAdjustments";
  int32_t count = 0;
  if (!ticket->GetChildCount(container, &count)) return false;
  for (int32_t i = 1; i <= count; ++i) {
    MultiTypeString element(container + u"/dd:ImageAdjustment" + QPrint::MakeIndexPredicate(i));
    auto* adjustment = new ImageAdjustment();
    if (ReadImageAdjustment(ticket, element, *adjustment))
      list.Append(adjustment);
    else
      delete adjustment;
  }
  return true;
}

MultiTypeString FormatVistrelSettings(const VistrelSettings& s) {
  if (!Complete(s)) return MultiTypeString(u"");
  VistrelSettings copy = s;
  std::u16string text;
  for (int i = 0; i < 5; ++i) {
    if (!text.empty()) text += u' ';
    text += std::u16string(kLevelNames[i]) + u":" + LevelToText(*LevelField(copy, i)).GetWide();
  }
  text += std::u16string(u" RedEye:") + TriStateToText(s.redEye).GetWide();
  text += std::u16string(u" PetEye:") + TriStateToText(s.petEye).GetWide();
  return MultiTypeString(text);
}

bool ParseVistrelSettings(MultiTypeString& text, VistrelSettings& settings) {
  settings = VistrelSettings();
  std::u16string t(text.GetWide());
  if (t.empty()) return false;
  std::vector<std::u16string> pieces = Split(t, u" :", true);
  if (pieces.size() % 2 != 0) return false;
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    MultiTypeString value(pieces[i + 1]);
    bool level = false;
    for (int k = 0; k < 5; ++k) {
      if (pieces[i] == kLevelNames[k]) {
        *LevelField(settings, k) = ParseLevel(value);
        level = true;
      }
    }
    if (level) continue;
    if (pieces[i] == u"RedEye") settings.redEye = ParseTriState(value);
    else if (pieces[i] == u"PetEye") settings.petEye = ParseTriState(value);
  }
  return Complete(settings);
}

MultiTypeString FormatImageAdjustment(ImageAdjustment& adjustment) {
  std::u16string text(adjustment.imageType.GetWide());
  text += u"(";
  text += ColorSpaceLocationToText(adjustment.location).GetWide();
  text += u")(";
  if (adjustment.settingsPresent) text += FormatVistrelSettings(adjustment.settings).GetWide();
  text += u")";
  return MultiTypeString(text);
}

ImageAdjustment* ParseImageAdjustment(MultiTypeString& text) {
  std::vector<std::u16string> pieces = Split(std::u16string(text.GetWide()), u"()", false);
  if (pieces.size() < 2 || pieces.size() > 3) return nullptr;
  MultiTypeString locationWord(pieces[1]);
  int32_t location = ParseColorSpaceLocation(locationWord);
  if (location == kLocationInvalid) return nullptr;
  auto* adjustment = new ImageAdjustment();
  adjustment->imageType = pieces[0];
  adjustment->location = location;
  MultiTypeString settings(pieces.size() == 3 ? pieces[2] : std::u16string());
  adjustment->settingsPresent = ParseVistrelSettings(settings, adjustment->settings);
  return adjustment;
}

MultiTypeString FormatImageAdjustmentList(ImageAdjustmentList& list) {
  std::u16string text;
  for (ImageAdjustment* item : list) {
    if (!item) continue;
    std::u16string one(FormatImageAdjustment(*item).GetWide());
    if (!one.empty()) text += u"[" + one + u"]";
  }
  return MultiTypeString(text);
}

bool ParseImageAdjustmentList(MultiTypeString& text, ImageAdjustmentList& list) {
  list.Clear();
  std::u16string t(text.GetWide());
  if (t.empty()) return true;
  for (const std::u16string& piece : Split(t, u"[]", false)) {
    MultiTypeString one(piece);
    if (ImageAdjustment* adjustment = ParseImageAdjustment(one)) list.Append(adjustment);
  }
  return true;
}

ImageAdjustment* FindImageAdjustment(MultiTypeString& imageType, ImageAdjustmentList& list) {
  ImageAdjustment* found = nullptr;
  for (ImageAdjustment* item : list)
    if (item && item->imageType.Equals(imageType)) found = item;
  return found;
}

}  // namespace DataDictionary

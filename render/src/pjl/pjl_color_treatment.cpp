// Colour-treatment options of the job set-up as PCL XL graphics-state operators.
#include <string>

#include "render/pjl/pjl_header.h"
#include "platform/text.h"

namespace {

enum class Kind { RgbOne, RgbAll, HalftoneOne, HalftoneAll, NeutralGreys, EdgeControl };

constexpr char kAll = 0x1D, kText = 0x1E, kVector = 0x1F, kRaster = 0x20;

struct Entry {
  int id;
  const char16_t* feature;
  char scope;
  Kind kind;
};

constexpr Entry kEntries[] = {
    {42, u"JXTintora_ColorOptions_RGBColor", kAll, Kind::RgbAll},
    {43, u"JXTintora_ColorOptions_Halftone", kAll, Kind::HalftoneAll},
    {44, u"JXTintora_Text_NeutralGrays", kText, Kind::NeutralGreys},
    {45, u"JXTintora_Text_Halftone", kText, Kind::HalftoneOne},
    {46, u"JXTintora_Graphics_NeutralGrays", kVector, Kind::NeutralGreys},
    {47, u"JXTintora_Graphics_Halftone", kVector, Kind::HalftoneOne},
    {48, u"JXTintora_Photo_NeutralGrays", kRaster, Kind::NeutralGreys},
    {49, u"JXTintora_Photo_Halftone", kRaster, Kind::HalftoneOne},
    {50, u"JXTintora_ColorOptions_EdgeControl", kAll, Kind::EdgeControl},
    {56, u"JXTintora_Text_RGBColor", kText, Kind::RgbOne},
    {57, u"JXTintora_Graphics_RGBColor", kVector, Kind::RgbOne},
    {58, u"JXTintora_Photo_RGBColor", kRaster, Kind::RgbOne},
};

const Entry* Find(int id) {
  for (const auto& e : kEntries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

struct Named {
  const char16_t* name;
  int value;
};

template <size_t N>
int Lookup(const Named (&table)[N], std::u16string_view option) {
  for (const auto& n : table) {
    if (platform::EqualsNoCase(option, n.name)) return n.value;
  }
  return -1;
}

void Operator(std::string& out, int value, char scope, char op) {
  out += '\xC0';
  out += static_cast<char>(value);
  out += '\xF8';
  out += scope;
  out += op;
}

}  // namespace

const char16_t* ColorTreatmentFeature(int callbackId) {
  const Entry* e = Find(callbackId);
  return e ? e->feature : nullptr;
}

std::string BuildColorTreatmentBytes(int callbackId, std::u16string_view option) {
  const Entry* e = Find(callbackId);
  std::string out;
  if (!e) return out;
  static constexpr Named kRgbOne[] = {{u"Default(sRGB)", 1}, {u"Vivid", 2}, {u"Device", 0}};
  static constexpr Named kRgbAll[] = {{u"Default(sRGB)", 1}, {u"Vivid", 2},       {u"Device", 0},
                                      {u"Adobe_RGB", 11},    {u"PhotoImage", 8}, {u"None", 0}};
  static constexpr Named kHalftone[] = {{u"Smooth", 2}, {u"Detail", 0}};
  static constexpr Named kGreys[] = {{u"BlackOnly", 0}, {u"4-Color", 1}};
  static constexpr Named kEdge[] = {{u"Off", 0}, {u"Light", 1}, {u"Normal", 2}, {u"Maximum", 3}};
  static constexpr int kAdaptive[] = {0, 1, 1, 1};
  static constexpr int kTrapping[] = {0, 3, 2, 1};
  int v = -1;
  switch (e->kind) {
    case Kind::RgbOne:
      if ((v = Lookup(kRgbOne, option)) >= 0) Operator(out, v, e->scope, 0x58);
      break;
    case Kind::RgbAll:
      if ((v = Lookup(kRgbAll, option)) >= 0) Operator(out, v, kAll, 0x58);
      break;
    case Kind::HalftoneOne:
      if ((v = Lookup(kHalftone, option)) >= 0) Operator(out, v, e->scope, 0x6D);
      break;
    case Kind::HalftoneAll:
      if ((v = Lookup(kHalftone, option)) >= 0) {
        for (char scope : {kText, kVector}) {
          out += '\xC0';
          out += static_cast<char>(v);
          out += '\xF8';
          out += scope;
        }
        Operator(out, v, kRaster, 0x6D);
      }
      break;
    case Kind::NeutralGreys:
      if ((v = Lookup(kGreys, option)) >= 0) Operator(out, v, e->scope, 0x7E);
      break;
    case Kind::EdgeControl:
      if ((v = Lookup(kEdge, option)) >= 0) {
        Operator(out, kAdaptive[v], kAll, static_cast<char>(0x94));
        Operator(out, kTrapping[v], kAll, static_cast<char>(0x92));
      }
      break;
  }
  return out;
}

bool IsColorTreatmentAllowed(const std::optional<std::vector<BYTE>>& colorFlag) {
  if (!colorFlag || colorFlag->empty()) return true;
  return (*colorFlag)[0] == 1;
}

#include "settings/tickets/jct_capabilities.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/byte_codec.h"
#include "settings/tickets/jct_manager.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

using Row = JCTCapabilityTables::Row;

const Row kPaperSizes[kPaperSizeRows] = {
    {u"na_letter_8.5x11in", u"LETTER"},
    {u"na_legal_8.5x14in", u"LEGAL"},
    {u"na_executive_7.25x10.5in", u"EXECUTIVE"},
    {u"na_invoice_5.5x8.5in", u"STATEMENT"},
    {u"na_foolscap_8.5x13in", u"8_5X13"},
    {u"na_ledger_11x17in", u"11X17"},
    {u"na_tabloid-extra_12x18in", u"12X18"},
    {u"na_index-3x5_3x5in", u"3X5"},
    {u"na_index-4x6_4x6in", u"4X6"},
    {u"na_5x7_5x7in", u"5X7"},
    {u"na_index-5x8_5x8in", u"5X8"},
    {u"iso_a3_297x420mm", u"A3"},
    {u"iso_a4_210x297mm", u"A4"},
    {u"iso_a5_148x210mm", u"A5"},
    {u"iso_a6_105x148mm", u"A6"},
    {u"iso_ra3_305x430mm", u"RA3"},
    {u"iso_sra3_320x450mm", u"SRA3"},
    {u"iso_ra4_215x305mm", u"RA4"},
    {u"iso_sra4_225x320mm", u"SRA4"},
    {u"jis_b4_257x364mm", u"B4"},
    {u"jis_b5_182x257mm", u"B5"},
    {u"jis_b6_128x182mm", u"B6_JIS"},
    {u"om_small-photo_100x150mm", u"10X15CM"},
    {u"oe_photo-l_3.5x5in", u"L_9_x_13_CM"},
    {u"prc_8k_270x390mm", u"8K_270_390"},
    {u"prc_16k_195x270mm", u"16K_195_270"},
    {u"prc_8k_260x368mm", u"8K_260_368"},
    {u"prc_16k_184x260mm", u"16K_184_260"},
    {u"prc_8k_273x394mm", u"8K"},
    {u"prc_16k_197x273mm", u"16K"},
    {u"jpn_hagaki_100x148mm", u"JAPANESE_POSTCARD"},
    {u"jpn_oufuku_148x200mm", u"DBL_JAPANESE_POSTCARD_ROTATED"},
    {u"na_number-9_3.875x8.875in", u"ENV_9"},
    {u"na_number-10_4.125x9.5in", u"ENV_10"},
    {u"na_monarch_3.875x7.5in", u"ENV_MONARCH"},
    {u"iso_b5_176x250mm", u"ENV_B5"},
    {u"iso_c5_162x229mm", u"ENV_C5"},
    {u"iso_c6_114x162mm", u"ENV_C6"},
    {u"iso_c4_229x324mm", u"ENV_C4"},
    {u"iso_dl_110x220mm", u"ENV_DL"},
    {u"jis_exec_216x330mm", u"EXECUTIVE_JIS"},
    {u"jpn_chou4_90x205mm", u"JENV_CHOU4"},
    {u"jpn_chou3_120x235mm", u"JENV_CHOU3"},
    {u"custom", u"CUSTOMSIZE"},
    {u"index-4x6", u"4X6"},
    {u"index-5x8", u"5X8"},
    {u"na_legal_8.5x13.5in", u"Oficio_216x343mm"},
    {u"na_legal_8.5x13.67in", u"Oficio_216x347mm"},
    {u"na_oficio_8.5x13.4in", u"Oficio_216x340mm"},
};

const Row kMediaTypes[kMediaTypeRows] = {
    {u"auto", u"AUTO"},
    {u"plain", u"PLAIN"},
    {u"light", u"LIGHT"},
    {u"intermediate", u"INTERMEDIATE"},
    {u"bond", u"BOND"},
    {u"recycled", u"RECYCLED"},
    {u"midweight", u"MIDWEIGHT_96_110G"},
    {u"heavy", u"HEAVY"},
    {u"midweightGlossy", u"GLOSS"},
    {u"heavyGlossy", u"HEAVY_GLOSSY"},
    {u"matte", u"MATTE_TYPE"},
    {u"extraHeavy", u"EXTRA_HEAVY"},
    {u"extraHeavyGloss", u"EXTRA_HEAVY_GLOSSY"},
    {u"matteBrochure", u"MATTE_BROCHURE"},
    {u"cardstockGeneral", u"CARDSTOCK"},
    {u"cardstock", u"CARDSTOCK"},
    {u"cardstockGlossy", u"CARDGLOSSY"},
    {u"matteCover", u"MATTE_COVER"},
    {u"transparencyColorLaser", u"COLOR_TRANSPARENCY"},
    {u"generic_Transparency", u"TRANSPARENCY"},
    {u"transparency", u"MONO_TRANSPARENCY"},
    {u"transparencyMonoLaser", u"MONO_TRANSPARENCY"},
    {u"labels", u"LABELS"},
    {u"stationery-letterhead", u"LETTERHEAD"},
    {u"envelope", u"ENVELOPE"},
    {u"heavyEnvelope", u"HEAVY_ENVELOPE"},
    {u"stationery-preprinted", u"PREPRINTED"},
    {u"stationery-prepunched", u"PREPUNCHED"},
    {u"color", u"COLOR"},
    {u"rough", u"ROUGH"},
    {u"heavyRough", u"HEAVY_ROUGH"},
    {u"toughPaper", u"GLOSSY_FILM"},
    {u"filmOpaque", u"OPAQUEFILM"},
    {u"vellum", u"VELLUM"},
    {u"thickPlain", u"THICK_PLAIN"},
    {u"photoOther", u"OTHER_PHOTO_PAPER"},
    {u"transparencyOther", u"OTHER_TRANSPARENCY_FILMS"},
    {u"lightRough", u"LIGHT_ROUGH_TYPE"},
    {u"lightBond", u"LIGHT_BOND_TYPE"},
    {u"lightPaperboard", u"PAPERBOARD_221_255G"},
    {u"Paperboard", u"PAPERBOARD_256_300G"},
    {u"heavyPaperboard", u"PAPERBOARD_301G_PLUS"},
    {u"thin", u"THIN"},
    {u"cotton", u"COTTON"},
    {u"archive", u"ARCHIVE"},
    {u"thicker", u"THICKER"},
    {u"heavy_weight", u"HEAVY_WEIGHT"},
    {u"extra_heavy_weight_1", u"EXTRA_HEAVY_WEIGHT_1"},
    {u"extra_heavy_weight_2", u"EXTRA_HEAVY_WEIGHT_2"},
    {u"thin_cardstock", u"THIN_CARDSTOCK"},
    {u"thick_cardstock", u"THICK_CARDSTOCK"},
    {u"thin_glossy", u"THIN_GLOSSY"},
    {u"thick_glossy", u"THICK_GLOSSY"},
    {u"glossy_photo_111_130", u"GLOSSY_PHOTO_111_130"},
    {u"glossy_photo_131_175", u"GLOSSY_PHOTO_131_175"},
    {u"glossy_photo_176_220", u"GLOSSY_PHOTO_176_220"},
    {u"thick_envelope", u"THICK_ENVELOPE"},
    {u"thick", u"THICK"},
    {u"extra_heavy_weight_3", u"EXTRA_HEAVY_WEIGHT_3"},
    {u"extra_heavy_weight_4", u"EXTRA_HEAVY_WEIGHT_4"},
    {u"heavy_cardstock", u"HEAVY_CARDSTOCK"},
    {u"extra_heavy_cardstock_1", u"EXTRA_HEAVY_CARDSTOCK_1"},
    {u"extra_heavy_cardstock_2", u"EXTRA_HEAVY_CARDSTOCK_2"},
    {u"extra_heavy_weight", u"EXTRA_HEAVY_WEIGHT"},
    {u"plain_paper_light_recycled", u"PLAIN_PAPER_LIGHT"},
    {u"plain_paper_thick", u"PLAIN_PAPER_THICK"},
    {u"glossy", u"GLOSS"},
    {u"JX_AUTO", u"AUTO"},
    {u"JX_PLAIN", u"PLAIN"},
    {u"JX_LIGHT", u"LIGHT"},
    {u"JX_INTERMEDIATE", u"INTERMEDIATE"},
    {u"JX_BOND", u"BOND"},
    {u"JX_RECYCLED", u"RECYCLED"},
    {u"JX_LABELS", u"LABELS"},
    {u"JX_LETTERHEAD", u"LETTERHEAD"},
    {u"JX_ENVELOPE", u"ENVELOPE"},
    {u"JX_PREPRINTED", u"PREPRINTED"},
    {u"JX_PREPUNCHED", u"PREPUNCHED"},
    {u"JX_COLOR", u"COLOR"},
    {u"JX_ROUGH", u"ROUGH"},
    {u"JX_TOUGH", u"GLOSSY_FILM"},
    {u"JX_CARDSTOCK", u"CARDSTOCK"},
    {u"JX_EXTRAHEAVY", u"EXTRA_HEAVY"},
    {u"JX_EXTRAHEAVYGLOSSY", u"EXTRA_HEAVY_GLOSSY"},
    {u"JX_GLOSSY", u"GLOSS"},
    {u"JX_HEAVY", u"HEAVY"},
    {u"JX_HEAVYGLOSSY", u"HEAVY_GLOSSY"},
    {u"JX_TRANSPARENCY", u"TRANSPARENCY"},
    {u"shelfEdgeLabel", u"RETAIL_SHELF_EDGE_LABELS"},
    {u"tab", u"TAB_PAPER"},
    // The package's own branded media.
    {u"jx_matte_105g", u"JX_MATTE_105G"},
    {u"jx_matte_120g", u"JX_MATTE_120G"},
    {u"jx_matte_160g", u"JX_MATTE_160G"},
    {u"jx_matte_200g", u"JX_MATTE_200G"},
    {u"jx_matte_220g", u"JX_MATTE_220G"},
    {u"jx_glossy_130g", u"JX_GLOSSY_130G"},
    {u"jx_glossy_160g", u"JX_GLOSSY_160G"},
    {u"jx_glossy_200g", u"JX_GLOSSY_200G"},
    {u"jx_glossy_220g", u"JX_GLOSSY_220G"},
    {u"jx_softgloss_120g", u"JX_SOFTGLOSS_120G"},
    {u"jx_softgloss_150g", u"JX_SOFTGLOSS_150G"},
    {u"jx_softgloss_180g", u"JX_SOFTGLOSS_180G"},
    {u"jx_photo_glossy_200g", u"JX_PHOTO_GLOSSY_200G"},
    {u"jx_photo_glossy_250g", u"JX_PHOTO_GLOSSY_250G"},
    {u"jx_photo_matte_200g", u"JX_PHOTO_MATTE_200G"},
    {u"jx_photo_satin_250g", u"JX_PHOTO_SATIN_250G"},
    {u"jx_brochure_matte_120g", u"JX_BROCHURE_MATTE_120G"},
    {u"jx_brochure_glossy_120g", u"JX_BROCHURE_GLOSSY_120G"},
    {u"jx_brochure_matte_150g", u"JX_BROCHURE_MATTE_150G"},
    {u"jx_brochure_glossy_150g", u"JX_BROCHURE_GLOSSY_150G"},
    {u"jx_brochure_matte_180g", u"JX_BROCHURE_MATTE_180G"},
    {u"jx_brochure_glossy_180g", u"JX_BROCHURE_GLOSSY_180G"},
    {u"jx_brochure_matte_200g", u"JX_BROCHURE_MATTE_200G"},
    {u"jx_brochure_glossy_200g", u"JX_BROCHURE_GLOSSY_200G"},
    {u"jx_cover_matte_200g", u"JX_COVER_MATTE_200G"},
    {u"jx_cover_matte_250g", u"JX_COVER_MATTE_250G"},
    {u"jx_cover_glossy_250g", u"JX_COVER_GLOSSY_250G"},
    {u"jx_cover_glossy_300g", u"JX_COVER_GLOSSY_300G"},
    {u"jx_transparency_color", u"COLOR_TRANSPARENCY"},
    {u"jx_transparency_mono", u"MONO_TRANSPARENCY"},
    {u"jx_tough_paper", u"GLOSSY_FILM"},
    {u"jx_presentation_glossy_130g", u"JX_PRESENTATION_GLOSSY_130G"},
    {u"jx_presentation_matte_130g", u"JX_PRESENTATION_MATTE_130G"},
    {u"generic_jx_glossy_130g", u"JX_GLOSSY_130G"},
    {u"generic_jx_glossy_160g", u"JX_GLOSSY_160G"},
    {u"generic_jx_glossy_200g", u"JX_GLOSSY_200G"},
    {u"generic_jx_matte_105g", u"JX_MATTE_105G"},
    {u"generic_jx_matte_160g", u"JX_MATTE_160G"},
    {u"generic_jx_matte_200g", u"JX_MATTE_200G"},
    {u"generic_jx_cover_250g", u"JX_COVER_MATTE_250G"},
};

std::u16string Wide(const MultiTypeString& text) {
  MultiTypeString copy(text);
  return copy.IsEmpty() ? std::u16string() : std::u16string(copy.GetWide());
}

std::vector<std::u16string> Split(const std::u16string& text, char16_t at) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(at, start);
    if (end == std::u16string::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

bool ReadDevCaps(HANDLE printer, const char16_t* name, std::u16string& text) {
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, kJctDataKey, name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA) return false;
  std::vector<BYTE> buffer(needed, 0);
  DWORD read = 0;
  if (GetPrinterDataExW(printer, kJctDataKey, name, &type, buffer.data(), needed, &read) != ERROR_SUCCESS)
    return false;
  text = WideTextOfBytes(buffer.data(), std::min<size_t>(read, buffer.size()));
  return true;
}

void PutLe(BYTE* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

const JCTCapabilityTables::Row* PaperSizeTable() { return kPaperSizes; }
const JCTCapabilityTables::Row* MediaTypeTable() { return kMediaTypes; }

JCTCapabilityTables::JCTCapabilityTables(const char16_t* printerName) : printerName_(printerName ? printerName : u"") {
  Load(printerName);
}

JCTCapabilityTables::~JCTCapabilityTables() = default;

void JCTCapabilityTables::Load(const char16_t* printerName) {
  HANDLE printer = nullptr;
  std::u16string name(printerName ? printerName : u"");
  if (!name.empty() && OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) {
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataExW(printer, u"PrinterDriverData", u"JXPDLType", &type, reinterpret_cast<LPBYTE>(&value), 4,
                          &needed) == ERROR_SUCCESS &&
        type == REG_DWORD)
      pdlType_ = value;
  } else {
    printer = nullptr;
  }
  std::unique_ptr<JCTManager> manager(JCTManager::Create(printerName));
  if (manager) {
    hasJct_ = 1;
    auto& features = manager->features();
    std::vector<MultiTypeString> options;
    auto optionsOf = [&](const char16_t* feature) -> JCTOptionsFeature* {
      auto it = features.find(feature);
      return it == features.end() ? nullptr : dynamic_cast<JCTOptionsFeature*>(it->second);
    };
    if (JCTOptionsFeature* sizes = optionsOf(u"MediaSize"); sizes && sizes->GetOptions(options))
      AddMatches(options, kPaperSizes, kPaperSizeRows, paperSizes_);
    if (JCTOptionsFeature* types = optionsOf(u"MediaType"); types && types->GetOptions(options))
      AddMatches(options, kMediaTypes, kMediaTypeRows, mediaTypes_);
    JCTOptionsFeature* keys = optionsOf(u"SecurePrintKeyProviders");
    if (optionsOf(u"SecurePrintEncryptionAlgorithms") && keys) {
      securePrint_ = 1;
      keys->GetOptions(keyProviders_);
    }
    auto econo = features.find(u"EconoMode");
    if (econo != features.end() && econo->second) economyMode_ = 1;
  }
  if (printer) {
    LoadDevCaps(printer);
    ClosePrinter(printer);
  }
}

void JCTCapabilityTables::AddMatches(const std::vector<MultiTypeString>& options, const Row* table, int rows, Map& map) {
  if (!table) return;
  for (const MultiTypeString& option : options) {
    std::u16string name = Wide(option);
    for (int i = 0; i < rows; ++i) {
      if (_wcsicmp(name.c_str(), table[i].jctName) != 0) continue;
      std::u16string keyword = table[i].keyword;
      if (pdlType_ == 3 && _wcsicmp(name.c_str(), u"custom") == 0) keyword = u"CustomPageSize";
      map.emplace(keyword, name);
      break;
    }
  }
}

void JCTCapabilityTables::LoadDevCaps(HANDLE printer) {
  if (!printer) return;
  std::u16string text;
  if (ReadDevCaps(printer, u"PaperSizeDevCaps", text)) {
    for (const std::u16string& entry : Split(text, u';')) {
      std::vector<std::u16string> parts = Split(entry, u'|');
      if (parts.size() >= 2 && !parts[0].empty() && !parts[1].empty()) paperDisplayNames_.emplace(parts[1], parts[0]);
    }
  }
  if (ReadDevCaps(printer, u"MediaTypesDevCaps", text)) {
    for (const std::u16string& entry : Split(text, u';')) {
      size_t bar = entry.find(u'|');
      if (bar == std::u16string::npos || bar == 0 || bar + 1 >= entry.size()) continue;
      mediaDisplayNames_.emplace(entry.substr(bar + 1), entry.substr(0, bar));
    }
  }
}

CJCTDevCap::CJCTDevCap(const char16_t* printerName) : tables_(printerName) {
  const auto& sizes = tables_.paperSizes();
  paperCount_ = static_cast<int32_t>(sizes.size());
  if (sizes.count(u"CUSTOMSIZE") || sizes.count(u"CustomPageSize")) --paperCount_;
  mediaTypeCount_ = static_cast<int32_t>(tables_.mediaTypes().size());
}

CJCTDevCap::~CJCTDevCap() { delete paperUtility_; }

CPaperUtility& CJCTDevCap::EnsurePaperUtility(HANDLE printer) {
  if (!paperUtility_) {
    paperUtility_ = new CPaperUtility;
    paperUtility_->SetPrinter(printer);
    paperUtility_->LoadForms(printer);
  }
  return *paperUtility_;
}

bool CJCTDevCap::IsPaperSupported(const CJXForm& form) const {
  if (form.kind == CJXForm::kUser) return true;
  const std::u16string& shown = form.displayName.empty() ? form.name : form.displayName;
  auto it = tables_.paperDisplayNames().find(shown);
  return it != tables_.paperDisplayNames().end() && tables_.paperSizes().count(it->second) != 0;
}

DWORD CJCTDevCap::FillPaperCapability(HANDLE printer, WORD mode, void* output, DWORD capacity) {
  if (!output || (mode != DC_PAPERS && mode != DC_PAPERSIZE && mode != DC_PAPERNAMES && mode != kCountPapers))
    return 0;
  CPaperUtility& forms = EnsurePaperUtility(printer);
  auto* out = static_cast<BYTE*>(output);
  DWORD handled = 0;
  forms.ResetCursor();
  for (CJXForm* form = forms.NextForm(); form; form = forms.NextForm()) {
    if (!IsPaperSupported(*form)) continue;
    if (mode == kCountPapers) {
      PutLe(out, DwordAt(out) + 1, 4);
      ++handled;
      continue;
    }
    if (handled >= capacity) break;
    if (mode == DC_PAPERS) {
      PutLe(out + 2 * size_t(handled), static_cast<uint16_t>(form->id), 2);
    } else if (mode == DC_PAPERSIZE) {
      PutLe(out + 8 * size_t(handled), static_cast<uint32_t>(form->width / 100), 4);
      PutLe(out + 8 * size_t(handled) + 4, static_cast<uint32_t>(form->height / 100), 4);
    } else {
      BYTE* field = out + kPaperNameUnits * 2 * size_t(handled);
      std::memset(field, 0, kPaperNameUnits * 2);
      const size_t units = std::min(form->name.size(), kPaperNameUnits - 1);
      for (size_t i = 0; i < units; ++i) PutLe(field + 2 * i, form->name[i], 2);
    }
    ++handled;
  }
  return handled;
}

bool CJCTDevCap::IsMediaTypeSupported(const char16_t* displayName) {
  if (!displayName) return false;
  auto it = tables_.mediaDisplayNames().find(displayName);
  return it != tables_.mediaDisplayNames().end() && tables_.mediaTypes().count(it->second) != 0;
}

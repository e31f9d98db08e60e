/*
 * Turns option keywords for trays, paper sizes, media types and finishing accessories into display
 * text. GetDisplayNames picks a table by feature and queue language, and ListNames gets the option
 * keywords from the helper and passes each to LookupDisplayName. A row supplies its own fixed
 * text, a string resource, or an id to look up among the media sizes stored with the printer.
 * Loaded texts are cached by the row's address, with paper names kept apart because they depend on
 * the queue. Returned strings are fresh copies owned by the caller.
 */
#include "settings/coreui/option_display_names.h"

#include <cstring>
#include <new>

#include "foundation/byte_codec.h"
#include "settings/coreui/capability_tables.h"
#include "foundation/jx_common.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

// The table is a function-local static, built on first use and not changed afterwards. Keep it
// that way: the caches identify a row by its address, so a rebuilt or resized table would break
// them.
const std::vector<OptionDisplayNameCatalog::Row>& InputBinTable() {
  // A tray's plain and "_install" keywords lead to the same text, as Tray1 and Tray1_install both
  // use 128. Lookup compares whole keywords and strips no suffix, so each spelling needs its own
  // row.
  static const std::vector<OptionDisplayNameCatalog::Row> rows = {
      {u"Auto", 241, 0, nullptr, 0},
      {u"ManualFeed", 3972, 0, nullptr, 0},
      {u"Tray1", 128, 0, nullptr, 0},
      {u"Tray2", 129, 0, nullptr, 0},
      {u"Tray3", 130, 0, nullptr, 0},
      {u"Tray4", 728, 0, nullptr, 0},
      {u"Tray5", 3490, 0, nullptr, 0},
      {u"Tray6", 3491, 0, nullptr, 0},
      {u"Tray7", 3492, 0, nullptr, 0},
      {u"Tray8", 3493, 0, nullptr, 0},
      {u"Tray9", 3494, 0, nullptr, 0},
      {u"Tray10", 3495, 0, nullptr, 0},
      {u"main", 7874, 0, nullptr, 0},
      {u"TrayExt1", 0, 2, u"Ex Tray1", 0},
      {u"TrayExt2", 0, 2, u"Ex Tray2", 0},
      {u"TrayExt3", 0, 2, u"Ex Tray3", 0},
      {u"TrayExt4", 0, 2, u"Ex Tray4", 0},
      {u"TrayExt5", 0, 2, u"Ex Tray5", 0},
      {u"TrayExt6", 0, 2, u"Ex Tray6", 0},
      {u"EnvFeed", 729, 0, nullptr, 0},
      {u"Auto_install", 241, 0, nullptr, 0},
      {u"ManualFeed_install", 3972, 0, nullptr, 0},
      {u"Tray1_install", 128, 0, nullptr, 0},
      {u"Tray2_install", 129, 0, nullptr, 0},
      {u"Tray3_install", 130, 0, nullptr, 0},
      {u"Tray4_install", 728, 0, nullptr, 0},
      {u"Tray5_install", 3490, 0, nullptr, 0},
      {u"Tray6_install", 3491, 0, nullptr, 0},
      {u"Tray7_install", 3492, 0, nullptr, 0},
      {u"Tray8_install", 3493, 0, nullptr, 0},
      {u"Tray9_install", 3494, 0, nullptr, 0},
      {u"Tray10_install", 3495, 0, nullptr, 0},
      {u"main_install", 7874, 0, nullptr, 0},
      {u"TrayExt1_install", 0, 2, u"Ex Tray1", 0},
      {u"TrayExt2_install", 0, 2, u"Ex Tray2", 0},
      {u"TrayExt3_install", 0, 2, u"Ex Tray3", 0},
      {u"TrayExt4_install", 0, 2, u"Ex Tray4", 0},
      {u"TrayExt5_install", 0, 2, u"Ex Tray5", 0},
      {u"TrayExt6_install", 0, 2, u"Ex Tray6", 0},
      {u"EnvFeed_install", 729, 0, nullptr, 0},
      {u"InsUpH1_install", 0, 2, u"Inserter 1", 0},
      {u"InsLwH1_install", 0, 2, u"Inserter 2", 0},
      {u"InsUnit_install", 0, 2, u"Insertion Unit", 0},
      {u"Tray4_opt", 728, 0, nullptr, 0},
      {u"Tray5_opt", 3490, 0, nullptr, 0},
      {u"Tray6_opt", 3491, 0, nullptr, 0},
      {u"Multipurpose_Tray", 3613, 0, nullptr, 0},
  };
  return rows;
}
// What an id means depends on the row's kind, so equal numbers need not mean equal names: 12X18
// and A4 both hold 9 but differ in kind. The last column is an alternate id, filled in only for
// some envelopes and used by catalogues made for a sheet.
const std::vector<OptionDisplayNameCatalog::Row>& PclPaperTable() {
  static const std::vector<OptionDisplayNameCatalog::Row> rows = {
      {u"LETTER", 1, 1, nullptr, 0},
      {u"LEGAL", 5, 1, nullptr, 0},
      {u"EXECUTIVE", 7, 1, nullptr, 0},
      {u"EXECUTIVE_JIS", 867, 0, nullptr, 0},
      {u"STATEMENT", 6, 1, nullptr, 0},
      {u"8_5X13", 0, 2, u"Oficio 8.5x13", 0},
      {u"11X17", 17, 1, nullptr, 0},
      {u"12X18", 9, 0, nullptr, 0},
      {u"3X5", 6306, 0, nullptr, 0},
      {u"4X6", 5568, 0, nullptr, 0},
      {u"5X7", 5569, 0, nullptr, 0},
      {u"5X8", 5570, 0, nullptr, 0},
      {u"A3", 8, 1, nullptr, 0},
      {u"A4", 9, 1, nullptr, 0},
      {u"A5", 11, 1, nullptr, 0},
      {u"A6", 70, 1, nullptr, 0},
      {u"RA3", 4382, 0, nullptr, 0},
      {u"SRA3", 5572, 0, nullptr, 0},
      {u"RA4", 5573, 0, nullptr, 0},
      {u"SRA4", 5574, 0, nullptr, 0},
      {u"B4", 12, 1, nullptr, 0},
      {u"B5", 13, 1, nullptr, 0},
      {u"B6_JIS", 88, 1, nullptr, 0},
      {u"L_9_x_13_CM", 7296, 0, nullptr, 0},
      {u"10X15CM", 4435, 0, nullptr, 0},
      {u"Oficio_216x340mm", 0, 2, u"Oficio 216x340 mm", 0},
      {u"Oficio_216x343mm", 0, 2, u"Oficio 216x343 mm", 0},
      {u"Oficio_216x347mm", 0, 2, u"Oficio 216x347 mm", 0},
      {u"8K_270_390", 5098, 0, nullptr, 0},
      {u"16K_195_270", 6212, 0, nullptr, 0},
      {u"8K_260_368", 5099, 0, nullptr, 0},
      {u"16K_184_260", 6213, 0, nullptr, 0},
      {u"8K", 6240, 0, nullptr, 0},
      {u"8K_273_394", 6240, 0, nullptr, 0},
      {u"16K", 6241, 0, nullptr, 0},
      {u"16K_197_273", 6241, 0, nullptr, 0},
      {u"JAPANESE_POSTCARD", 43, 1, nullptr, 0},
      {u"DBL_JAPANESE_POSTCARD_ROTATED", 82, 1, nullptr, 0},
      {u"ENV_9", 19, 1, nullptr, 5575},
      {u"ENV_10", 20, 1, nullptr, 3481},
      {u"ENV_MONARCH", 37, 1, nullptr, 3482},
      {u"ENV_B5", 34, 1, nullptr, 3485},
      {u"ENV_C5", 28, 1, nullptr, 3484},
      {u"ENV_C6", 31, 1, nullptr, 3704},
      {u"ENV_DL", 27, 1, nullptr, 3483},
      {u"JENV_CHOU3", 3973, 0, nullptr, 0},
      {u"JENV_CHOU4", 3974, 0, nullptr, 0},
      {u"A2", 66, 1, nullptr, 0},
      {u"CSHEET", 24, 1, nullptr, 0},
      {u"ENV_C4", 30, 1, nullptr, 0},
      {u"CUSTOMSIZE", 0, 2, u"Customsize", 0},
      {u"CustomPageSize", 0, 2, u"CustomPageSize", 0},
  };
  return rows;
}
// Mostly the same keywords as the PCL table with other ids, such as A4 with 7491 in place of 9.
// The envelope ids include the PCL table's alternate ids: ENV_10 has 3481 in both. No alternate
// ids are needed here. A paper offered on both kinds of queue needs a row in each table.
const std::vector<OptionDisplayNameCatalog::Row>& PsPaperTable() {
  static const std::vector<OptionDisplayNameCatalog::Row> rows = {
      {u"LETTER", 7501, 0, nullptr, 0},
      {u"LEGAL", 7502, 0, nullptr, 0},
      {u"EXECUTIVE", 7494, 0, nullptr, 0},
      {u"EXECUTIVE_JIS", 0, 2, u"Executive (JIS)", 0},
      {u"STATEMENT", 7489, 0, nullptr, 0},
      {u"8_5X13", 0, 2, u"Oficio 8.5x13", 0},
      {u"11X17", 7500, 0, nullptr, 0},
      {u"12X18", 9, 0, nullptr, 0},
      {u"3X5", 6306, 0, nullptr, 0},
      {u"4X6", 5568, 0, nullptr, 0},
      {u"5X7", 5569, 0, nullptr, 0},
      {u"5X8", 5570, 0, nullptr, 0},
      {u"A3", 7490, 0, nullptr, 0},
      {u"A4", 7491, 0, nullptr, 0},
      {u"A5", 7492, 0, nullptr, 0},
      {u"A6", 7493, 0, nullptr, 0},
      {u"RA3", 4382, 0, nullptr, 0},
      {u"SRA3", 5572, 0, nullptr, 0},
      {u"RA4", 5573, 0, nullptr, 0},
      {u"SRA4", 5574, 0, nullptr, 0},
      {u"B4", 6632, 0, nullptr, 0},
      {u"B5", 7496, 0, nullptr, 0},
      {u"B6_JIS", 7497, 0, nullptr, 0},
      {u"L_9_x_13_CM", 7296, 0, nullptr, 0},
      {u"10X15CM", 4435, 0, nullptr, 0},
      {u"Oficio_216x340mm", 0, 2, u"Oficio 216x340 mm", 0},
      {u"Oficio_216x343mm", 0, 2, u"Oficio 216x343 mm", 0},
      {u"Oficio_216x347mm", 0, 2, u"Oficio 216x347 mm", 0},
      {u"8K_270_390", 5098, 0, nullptr, 0},
      {u"16K_195_270", 6212, 0, nullptr, 0},
      {u"8K_260_368", 5099, 0, nullptr, 0},
      {u"16K_184_260", 6213, 0, nullptr, 0},
      {u"8K", 6240, 0, nullptr, 0},
      {u"8K_273_394", 6240, 0, nullptr, 0},
      {u"16K", 6241, 0, nullptr, 0},
      {u"16K_197_273", 6241, 0, nullptr, 0},
      {u"JAPANESE_POSTCARD", 7498, 0, nullptr, 0},
      {u"DBL_JAPANESE_POSTCARD_ROTATED", 7499, 0, nullptr, 0},
      {u"ENV_9", 5575, 0, nullptr, 0},
      {u"ENV_10", 3481, 0, nullptr, 0},
      {u"ENV_MONARCH", 3482, 0, nullptr, 0},
      {u"ENV_B5", 3485, 0, nullptr, 0},
      {u"ENV_C5", 3484, 0, nullptr, 0},
      {u"ENV_C6", 3704, 0, nullptr, 0},
      {u"ENV_C4", 3712, 0, nullptr, 0},
      {u"ENV_DL", 3483, 0, nullptr, 0},
      {u"JENV_CHOU3", 3973, 0, nullptr, 0},
      {u"JENV_CHOU4", 3974, 0, nullptr, 0},
      {u"A2", 3663, 0, nullptr, 0},
      {u"CSHEET", 6333, 0, nullptr, 0},
      {u"CustomPageSize", 0, 2, u"CustomPageSize", 0},
  };
  return rows;
}
// Different keywords may share a text, as THICK_PLAIN and THICK_PLAIN_CAP do with 7314. Since
// whole keywords are compared, HEAVY does not catch HEAVY_GLOSSY, and the order of rows matters
// only if a keyword is repeated.
const std::vector<OptionDisplayNameCatalog::Row>& MediaTable() {
  static const std::vector<OptionDisplayNameCatalog::Row> rows = {
      {u"AUTO", 105, 0, nullptr, 0},
      {u"PLAIN", 106, 0, nullptr, 0},
      {u"RETAIL_SHELF_EDGE_LABELS", 7185, 0, nullptr, 0},
      {u"LIGHT", 6009, 0, nullptr, 0},
      {u"INTERMEDIATE", 6010, 0, nullptr, 0},
      {u"BOND", 113, 0, nullptr, 0},
      {u"RECYCLED", 114, 0, nullptr, 0},
      {u"MIDWEIGHT_96_110G", 6013, 0, nullptr, 0},
      {u"HEAVY", 6580, 0, nullptr, 0},
      {u"GLOSS", 6014, 0, nullptr, 0},
      {u"HEAVY_GLOSSY", 6584, 0, nullptr, 0},
      {u"MATTE_TYPE", 5954, 0, nullptr, 0},
      {u"EXTRA_HEAVY", 6581, 0, nullptr, 0},
      {u"EXTRA_HEAVY_GLOSSY", 6585, 0, nullptr, 0},
      {u"MATTE_BROCHURE", 5521, 0, nullptr, 0},
      {u"CARDSTOCK", 718, 0, nullptr, 0},
      {u"CARDSTOCK176", 6028, 0, nullptr, 0},
      {u"CARDGLOSSY", 6032, 0, nullptr, 0},
      {u"MATTE_COVER", 5522, 0, nullptr, 0},
      {u"COLOR_TRANSPARENCY", 6033, 0, nullptr, 0},
      {u"MONO_TRANSPARENCY", 6553, 0, nullptr, 0},
      {u"TRANSPARENCY", 109, 0, nullptr, 0},
      {u"LABELS", 112, 0, nullptr, 0},
      {u"LETTERHEAD", 108, 0, nullptr, 0},
      {u"ENVELOPE", 70, 0, nullptr, 0},
      {u"HEAVY_ENVELOPE", 5114, 0, nullptr, 0},
      {u"PREPRINTED", 107, 0, nullptr, 0},
      {u"PREPUNCHED", 111, 0, nullptr, 0},
      {u"COLOR", 5604, 0, nullptr, 0},
      {u"ROUGH", 74, 0, nullptr, 0},
      {u"HEAVY_ROUGH", 6555, 0, nullptr, 0},
      {u"GLOSSY_FILM", 6034, 0, nullptr, 0},
      {u"OPAQUEFILM", 5608, 0, nullptr, 0},
      {u"VELLUM", 3442, 0, nullptr, 0},
      {u"THICK_PLAIN", 7314, 0, nullptr, 0},
      {u"THICK_PLAIN_CAP", 7314, 0, nullptr, 0},
      {u"ADVANCED_PHOTO_PAPERS", 4793, 0, nullptr, 0},
      {u"OTHER_PHOTO_PAPER", 3439, 0, nullptr, 0},
      {u"OTHER_TRANSPARENCY_FILMS", 5965, 0, nullptr, 0},
      {u"LIGHT_ROUGH_TYPE", 7579, 0, nullptr, 0},
      {u"LIGHT_BOND_TYPE", 7580, 0, nullptr, 0},
      {u"PAPERBOARD_221_255G", 7652, 0, nullptr, 0},
      {u"PAPERBOARD_256_300G", 7653, 0, nullptr, 0},
      {u"PAPERBOARD_301G_PLUS", 7654, 0, nullptr, 0},
      {u"THIN", 7684, 0, nullptr, 0},
      {u"COTTON", 7685, 0, nullptr, 0},
      {u"ARCHIVE", 7686, 0, nullptr, 0},
      {u"THICKER", 7687, 0, nullptr, 0},
      {u"HEAVY_WEIGHT", 7688, 0, nullptr, 0},
      {u"EXTRA_HEAVY_WEIGHT_1", 7689, 0, nullptr, 0},
      {u"EXTRA_HEAVY_WEIGHT_2", 7690, 0, nullptr, 0},
      {u"THIN_CARDSTOCK", 7691, 0, nullptr, 0},
      {u"THICK_CARDSTOCK", 7692, 0, nullptr, 0},
      {u"THIN_GLOSSY", 7693, 0, nullptr, 0},
      {u"THICK_GLOSSY", 7694, 0, nullptr, 0},
      {u"GLOSSY_PHOTO_111_130", 7695, 0, nullptr, 0},
      {u"GLOSSY_PHOTO_131_175", 7696, 0, nullptr, 0},
      {u"GLOSSY_PHOTO_176_220", 7697, 0, nullptr, 0},
      {u"THICK_ENVELOPE", 7698, 0, nullptr, 0},
      {u"THICK", 7699, 0, nullptr, 0},
      {u"EXTRA_HEAVY_WEIGHT_3", 7700, 0, nullptr, 0},
      {u"EXTRA_HEAVY_WEIGHT_4", 7701, 0, nullptr, 0},
      {u"HEAVY_CARDSTOCK", 7702, 0, nullptr, 0},
      {u"EXTRA_HEAVY_CARDSTOCK_1", 7703, 0, nullptr, 0},
      {u"EXTRA_HEAVY_CARDSTOCK_2", 7704, 0, nullptr, 0},
      {u"EXTRA_HEAVY_WEIGHT", 7705, 0, nullptr, 0},
      {u"TAB_PAPER", 7852, 0, nullptr, 0},
      {u"PLAIN_PAPER_LIGHT", 7872, 0, nullptr, 0},
      {u"PLAIN_PAPER_THICK", 7873, 0, nullptr, 0},
  };
  return rows;
}

// The package's finishing accessories, by their model identifiers: what each
// is called, the range of device bins it occupies, and the output-bin
// keywords it provides. The eight-bin mailbox is offered on PCL queues only.
struct Accessory {
  // The identifier is matched without regard to case against the option keywords that the helper
  // lists.
  const char16_t* model;
  const char16_t* name;
  // First and last bin as text, joined by a dash; a single bin repeats its number, as in "2-2".
  const char16_t* binRange;
  // One keyword per bin, in order, joined by dashes, so a keyword cannot itself contain a dash.
  const char16_t* outputBins;
  // False leaves the accessory out of the tables built for PostScript queues.
  bool postScript;
};

// For a real accessory, the number of bins in the range equals the number of keywords: "3-7"
// covers 5 bins and lists Mailbox1 to Mailbox5, and "2-4" covers 3 and lists two finisher bins and
// a booklet bin. Keep the two columns in step when adding a row. The "None" row is the exception,
// with range "0-0" and the keyword Auto.
constexpr Accessory kAccessoryCatalog[] = {
    {u"None", u"Not Installed", u"0-0", u"Auto", true},
    {u"TOVSTK500", u"500-Sheet Stacker", u"2-2", u"Stacker1", true},
    {u"TOVSTP1K", u"1000-Sheet Stapler/Stacker", u"3-4", u"StaplerStacker1-StaplerStacker2", true},
    {u"TOVMBX5", u"5-Bin Mailbox", u"3-7", u"Mailbox1-Mailbox2-Mailbox3-Mailbox4-Mailbox5", true},
    {u"TOVBKL2", u"Booklet Finisher", u"2-4", u"Finisher1-Finisher2-Booklet1", true},
    {u"TOVMBX8", u"8-Bin Mailbox", u"3-10",
     u"Mailbox1-Mailbox2-Mailbox3-Mailbox4-Mailbox5-Mailbox6-Mailbox7-Mailbox8", false},
};

// Selects which text of an accessory becomes the display text, so one catalogue can serve three
// groups of features.
enum class AccessoryColumn { kName, kBinRange, kOutputBins };

// Fixed-text rows of one accessory column for one PDL variant.
std::vector<OptionDisplayNameCatalog::Row> AccessoryTable(AccessoryColumn column, bool postScript) {
  // The rows hold pointers to string literals, which last for the whole run, so returning the
  // vector by value leaves no pointer dangling.
  std::vector<OptionDisplayNameCatalog::Row> rows;
  for (const Accessory& a : kAccessoryCatalog) {
    // With the present catalogue this gives 5 rows for PostScript and 6 otherwise.
    if (postScript && !a.postScript) continue;
    const char16_t* text = column == AccessoryColumn::kName       ? a.name
                           : column == AccessoryColumn::kBinRange ? a.binRange
                                                                  : a.outputBins;
    // Id and alternate id are 0 because the text is already in the row; LookupDisplayName takes it
    // directly and never turns to a resource or a cache.
    rows.push_back({a.model, 0, OptionDisplayNameCatalog::kFixedText, text, 0});
  }
  return rows;
}

// Null equals nothing here, not even another null, so callers can pass unchecked pointers.
bool SameNoCase(const char16_t* a, const char16_t* b) { return a && b && _wcsicmp(a, b) == 0; }

// The accessory table of a feature, or null for a feature without one.
const std::vector<OptionDisplayNameCatalog::Row>* AccessoryRows(const char16_t* feature, bool postScript) {
  // The six tables are built on the first call and kept, so the returned pointer stays valid. In
  // each pair, index 0 is for other queues and index 1 for PostScript.
  static const std::vector<OptionDisplayNameCatalog::Row> names[2] = {
      AccessoryTable(AccessoryColumn::kName, false), AccessoryTable(AccessoryColumn::kName, true)};
  static const std::vector<OptionDisplayNameCatalog::Row> ranges[2] = {
      AccessoryTable(AccessoryColumn::kBinRange, false), AccessoryTable(AccessoryColumn::kBinRange, true)};
  static const std::vector<OptionDisplayNameCatalog::Row> bins[2] = {
      AccessoryTable(AccessoryColumn::kOutputBins, false), AccessoryTable(AccessoryColumn::kOutputBins, true)};
  const int v = postScript ? 1 : 0;
  if (SameNoCase(feature, u"JXInstallableHCO")) return &names[v];
  // Several feature names share one table: two read the bin ranges, and the three tested next read
  // the output-bin keywords.
  if (SameNoCase(feature, u"JXOutputBinPMLRange") || SameNoCase(feature, u"JXMOutputBinHCOPMLMap")) return &ranges[v];
  if (SameNoCase(feature, u"JXMOutputBinHCOMap") || SameNoCase(feature, u"CNMOutputBinHCOMap") ||
      SameNoCase(feature, u"SHMOutputBinHCOMap"))
    return &bins[v];
  return nullptr;
}

// The zeroed buffer provides the terminator, one char16_t beyond the text. Allocation is as a BYTE
// array, so the receiver must release it as one. Null means that memory ran out.
char16_t* NewCopy(const std::u16string& text) {
  BYTE* buffer = new (std::nothrow) BYTE[(text.size() + 1) * sizeof(char16_t)]();
  if (!buffer) return nullptr;
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  return reinterpret_cast<char16_t*>(buffer);
}

// Without a helper the queue counts as not PostScript, which leads to the PCL paper table.
bool PostScriptQueue(IJXCoreUIHelper* helper) { return helper && helper->GetPDLType() == kPdlPostScript; }

}  // namespace

const std::vector<OptionDisplayNameCatalog::Row>& OptionDisplayNameCatalog::InputBinRows() { return InputBinTable(); }
const std::vector<OptionDisplayNameCatalog::Row>& OptionDisplayNameCatalog::PaperSizeRows(bool postScript) {
  return postScript ? PsPaperTable() : PclPaperTable();
}
const std::vector<OptionDisplayNameCatalog::Row>& OptionDisplayNameCatalog::MediaTypeRows() { return MediaTable(); }

// The module is where string resources are loaded from. The sheet flag affects two things: which
// id names a standard paper, and whether GetDisplayNames clears the paper names before each list.
OptionDisplayNameCatalog::OptionDisplayNameCatalog(HMODULE module, bool sheet)
    : sheet_(sheet), common_(std::make_unique<CJXCommon>()) {
  common_->SetResourceModule(module);
}

// Defined here, where CJXCommon is a complete type, because destroying a unique_ptr needs the full
// type.
OptionDisplayNameCatalog::~OptionDisplayNameCatalog() = default;

// Loads through a zeroed buffer of fixed size. *text is assigned only on success, so a failed load
// leaves the caller's string as it was.
bool OptionDisplayNameCatalog::LoadString(DWORD id, std::u16string* text) {
  char16_t buffer[kResourceStringChars] = {};
  if (!common_->LoadResourceString(id, buffer)) return false;
  *text = buffer;
  return true;
}

// Drops the media sizes along with the paper names made from them. Clearing the loaded flag is
// what lets LoadMediaSizes read the printer again; cache_ is left alone.
void OptionDisplayNameCatalog::ForgetQueueNames() {
  mediaSizesLoaded_ = false;
  mediaSizes_.clear();
  paperCache_.clear();
}

// Reads the number of records and then the record table from the printer's data, and decodes them
// into id and name pairs. Any failure leaves mediaSizes_ empty, and LoadPaperSizeName then finds
// no match.
void OptionDisplayNameCatalog::LoadMediaSizes(HANDLE printer) {
  if (mediaSizesLoaded_) return;
  // Set before the reads, so a failed attempt is not repeated for each paper in a list; only
  // ForgetQueueNames allows another.
  mediaSizesLoaded_ = true;
  DWORD type = 0, count = 0, needed = 0;
  // The count must be exactly the size of a DWORD; a value of another length is not accepted as a
  // count.
  if (GetPrinterDataW(printer, u"JXMediaSizeCount", &type, reinterpret_cast<BYTE*>(&count), sizeof count, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof count)
    return;
  BYTE probe = 0;
  needed = 0;
  // A call with a length of 0 only asks for the size. ERROR_MORE_DATA is the normal answer here,
  // not a failure.
  DWORD rc = GetPrinterDataW(printer, u"JXMEDIAINSIZEFOREGDATA", &type, &probe, 0, &needed);
  if ((rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) || needed == 0) return;
  // The spare zero byte lies beyond the length given to the printer call, and the decoder is told
  // the number of bytes actually received.
  std::vector<BYTE> data(needed + 1, 0);
  DWORD got = 0;
  if (GetPrinterDataW(printer, u"JXMEDIAINSIZEFOREGDATA", &type, data.data(), needed, &got) != ERROR_SUCCESS) return;
  std::vector<CapabilityTableRecord> records;
  if (!DecodeCapabilityTable(kMediaSizeTableLayout, data.data(), got, count, &records)) return;
  std::vector<MediaSize> sizes;
  for (CapabilityTableRecord& r : records) sizes.push_back({std::move(r.name), r.id});
  // The member is replaced only after the whole table has been decoded, so a partial list is never
  // visible.
  mediaSizes_ = std::move(sizes);
}

// Picks the source of a paper name by row kind, by whether there is a printer handle, and by
// whether the catalogue belongs to a sheet. Fixed texts are refused because LookupDisplayName has
// already dealt with them.
bool OptionDisplayNameCatalog::LoadPaperSizeName(const Row& row, IJXCoreUIHelper* helper, std::u16string* text) {
  if (row.kind == kFixedText) return false;
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  // The printer's own name is preferred for standard papers, except that a sheet uses the
  // alternate id if the row has one. ENV_10 on a sheet loads string 3481; elsewhere, with a
  // printer, it is searched for as media size 20. A4 has no alternate id and goes to the printer
  // in both cases.
  if (row.kind == kStandardPaper && printer && !(sheet_ && row.alternateId)) {
    LoadMediaSizes(printer);
    for (const MediaSize& m : mediaSizes_) {
      if (m.id == row.id) {
        *text = m.name;
        return true;
      }
    }
    // An id that the printer does not list ends the search; there is no fallback to a string
    // resource once a printer has been consulted.
    return false;
  }
  const DWORD id = (sheet_ && row.kind != kResourceString) ? row.alternateId : row.id;
  // An id of 0 means that no string exists for the row, as for a standard paper without an
  // alternate id on a sheet that has no printer handle.
  return id != 0 && LoadString(id, text);
}

// Goes through the table until a row both matches the keyword and produces a text. A matching row
// that fails to load is passed over, so a later row with the same keyword still gets its chance.
// *name is written only on success.
bool OptionDisplayNameCatalog::LookupDisplayName(const char16_t* keyword, char16_t** name, const Row* table,
                                                 size_t rows, DWORD mode, IJXCoreUIHelper* helper) {
  if (!keyword || !name || !table || rows == 0) return false;
  for (size_t i = 0; i < rows; ++i) {
    const Row& row = table[i];
    if (!SameNoCase(row.keyword, keyword)) continue;
    std::u16string text;
    // A fixed text wins over every other source and is not cached, since it costs nothing to
    // fetch.
    if (row.text) {
      text = row.text;
    } else {
      // Paper names live in their own cache so that ForgetQueueNames can clear them without losing
      // tray and media names.
      auto& texts = mode == kPaperSizes ? paperCache_ : cache_;
      const std::u16string* cached = nullptr;
      // The binding has to be a reference: cached points into the cache entry itself, and a loop
      // over copies would leave it dangling. The text is copied out before the cache can change.
      for (const auto& [r, t] : texts)
        if (r == &row) cached = &t;
      if (cached) {
        text = *cached;
      } else if (mode == kInputBins || mode == kMediaTypes) {
        // Starts from the row's id; on a PostScript queue the manual feed keywords take 3613
        // instead of 3972, the same string that Multipurpose_Tray uses.
        DWORD id = row.id;
        if (PostScriptQueue(helper) && (SameNoCase(keyword, u"ManualFeed") || SameNoCase(keyword, u"ManualFeed_install")))
          id = 3613;
        // A failed load is not cached, so the next lookup of this keyword tries again.
        if (!LoadString(id, &text)) continue;
        cache_.emplace_back(&row, text);
      } else if (mode == kPaperSizes) {
        if (!LoadPaperSizeName(row, helper, &text)) continue;
        paperCache_.emplace_back(&row, text);
      } else {
        continue;
      }
    }
    // Each call hands out a new copy and never the cached text, so the caller may release it at
    // any time.
    if (char16_t* copy = NewCopy(text)) {
      *name = copy;
      return true;
    }
  }
  return false;
}

// The table follows the queue's language, so the same keyword can give different texts on PCL and
// PostScript queues.
bool OptionDisplayNameCatalog::GetPaperSizeName(const char16_t* option, IJXCoreUIHelper* helper, char16_t** name) {
  const auto& rows = PaperSizeRows(PostScriptQueue(helper));
  return LookupDisplayName(option, name, rows.data(), rows.size(), kPaperSizes, helper);
}

bool OptionDisplayNameCatalog::GetMediaTypeName(const char16_t* option, IJXCoreUIHelper* helper, char16_t** name) {
  const auto& rows = MediaTypeRows();
  return LookupDisplayName(option, name, rows.data(), rows.size(), kMediaTypes, helper);
}

// Single lookups cover paper sizes and media types only. Trays and accessories return false here
// and are named through GetDisplayNames.
bool OptionDisplayNameCatalog::GetDisplayName(const char16_t* feature, const char16_t* option,
                                              IJXCoreUIHelper* helper, char16_t** name) {
  if (!feature || !option || !name) return false;
  if (SameNoCase(feature, u"PaperSize") || SameNoCase(feature, u"PageSize")) return GetPaperSizeName(option, helper, name);
  if (SameNoCase(feature, u"MediaType")) return GetMediaTypeName(option, helper, name);
  return false;
}

// The list lines up with EnumOptions: entry i names option i, and an option without a known name
// keeps a null entry. For three options with the middle one unknown, the result is name, null,
// name with a count of 3, so readers must allow for nulls. The helper must not be null, which
// GetDisplayNames checks.
bool OptionDisplayNameCatalog::ListNames(const char16_t* feature, const Row* table, size_t rows, DWORD mode,
                                         char16_t*** names, int32_t* count, IJXCoreUIHelper* helper) {
  char16_t** keywords = nullptr;
  int32_t n = 0;
  // An empty list is treated like a failure, so a true result comes with at least one entry. The
  // names and count arguments are untouched on failure.
  if (helper->EnumOptions(feature, &keywords, &n, -1, 0) != kCoreOk || n <= 0) return false;
  BYTE* buffer = new (std::nothrow) BYTE[n * sizeof(char16_t*)]();
  if (!buffer) {
    FreePointerArray(reinterpret_cast<void**>(keywords), n);
    return false;
  }
  auto** list = reinterpret_cast<char16_t**>(buffer);
  for (int32_t i = 0; i < n; ++i) {
    char16_t* name = nullptr;
    if (LookupDisplayName(keywords[i], &name, table, rows, mode, helper)) list[i] = name;
  }
  // The keywords were needed only for the lookups and are released here; the caller receives just
  // the names.
  FreePointerArray(reinterpret_cast<void**>(keywords), n);
  *names = list;
  *count = n;
  return true;
}

// Returns false both for a feature without a table and for one whose options cannot be listed. A
// null helper is refused because the option keywords come from it.
bool OptionDisplayNameCatalog::GetDisplayNames(const char16_t* feature, char16_t*** names, int32_t* count,
                                               IJXCoreUIHelper* helper) {
  if (!feature || !names || !count || !helper) return false;
  // The process-wide catalogue answers for every queue of the process: each
  // list takes the paper names of the queue it is asked for, as it is now.
  if (!sheet_) ForgetQueueNames();
  // The feature decides both the table and the mode, and these must agree: the mode tells
  // LookupDisplayName which loader and cache go with the rows.
  if (SameNoCase(feature, u"PaperSize") || SameNoCase(feature, u"PageSize")) {
    const auto& rows = PaperSizeRows(PostScriptQueue(helper));
    return ListNames(feature, rows.data(), rows.size(), kPaperSizes, names, count, helper);
  }
  // The installable-tray feature shares the tray table, which is why that table also holds the
  // "_install" keywords.
  if (SameNoCase(feature, u"InputBin") || SameNoCase(feature, u"InputSlot") ||
      SameNoCase(feature, u"JXInstallableTrayFeatureName")) {
    const auto& rows = InputBinRows();
    return ListNames(feature, rows.data(), rows.size(), kInputBins, names, count, helper);
  }
  if (SameNoCase(feature, u"MediaType")) {
    const auto& rows = MediaTypeRows();
    return ListNames(feature, rows.data(), rows.size(), kMediaTypes, names, count, helper);
  }
  // Accessories come last because they have several feature names; a null result means that this
  // catalogue does not name the feature.
  if (const auto* rows = AccessoryRows(feature, PostScriptQueue(helper)))
    return ListNames(feature, rows->data(), rows->size(), kAccessories, names, count, helper);
  return false;
}

// Creates the shared catalogue on the first call and returns the same one afterwards, so the
// module passed by later calls is ignored. The static keeps ownership, and callers must not delete
// the pointer. Passing false for the sheet flag makes each list read the paper names afresh.
OptionDisplayNameCatalog* ProcessDisplayNameCatalog(HMODULE module) {
  static std::unique_ptr<OptionDisplayNameCatalog> catalog;
  if (!catalog) catalog = std::make_unique<OptionDisplayNameCatalog>(module, false);
  return catalog.get();
}

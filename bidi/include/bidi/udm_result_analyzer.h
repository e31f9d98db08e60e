// Turns the answers of a data-map run into the answers of the bidi query items
// a UDM-based connection was asked for: printer-MIB values, "PC_" capability
// keys and "PQ_" print-quality keys, as an SNMP device would have answered
// them (including the instance OIDs of get-next walks over printer-MIB tables).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "bidi/bidi_query_item.h"
#include "bidi/data_collection_readout.h"
#include "win32/base.h"

// One row of the emulated printer-MIB interpreter table.
struct PdlEntry {
  std::u16string level;        // language level text, e.g. "Version 3.0"
  std::u16string description;  // "POSTSCRIPT", "PCLXL", "PCL"
  int family = 0;              // printer-MIB language family
};

// Member name -> value text of one set of an IPP collection answer.
using IppMemberMap = std::map<std::u16string, std::u16string>;

class UDMResultAnalyzer {
 public:
  // kind: 0 device port, 1 WSD port, 2 network address.
  explicit UDMResultAnalyzer(int connectionKind);
  ~UDMResultAnalyzer();
  UDMResultAnalyzer(const UDMResultAnalyzer&) = delete;
  UDMResultAnalyzer& operator=(const UDMResultAnalyzer&) = delete;

  // Reads the collection of a run (through the data map at the path, or the
  // WSD names for kind 1) and answers the items. direct: the answers go to a
  // DirectAnswerAnalyzer through a map of this run only. E_FAIL for a null
  // path, collection or items pointer (nothing touched) and when nothing was
  // answered; a failed readout passes its HRESULT through.
  HRESULT UpdateCachedDataFromUdm(const char16_t* dataMapPath, IUdmDataCollection* collection, BidiQueryItem* items,
                                  int count, bool walk, bool direct);
  // Binds the items; true when the kept answers hold the five core names, so
  // the items can be answered without asking the device.
  bool HasCachedAnswers(BidiQueryItem* items, int count);
  // The per-item conversions: IPP or OID data maps (kinds 0 and 2) and WSD
  // (kind 1). True when at least one item was handled.
  bool AnswerItems(BidiQueryItem* items, int count, bool walk);
  bool AnswerWsdItems(BidiQueryItem* items, int count, bool walk);
  // Exact, case-sensitive look-up of a kept answer.
  bool FindAnswer(const std::u16string& name, std::u16string& text) const;

  // The emulated interpreter table: three rows, built once on first use from
  // the kept PDL version answers or built-in levels.
  void BuildInterpreterTable();
  // Answers one interpreter-table item by its OID; false at the table's end.
  bool AnswerInterpreterItem(BidiQueryItem& item);
  const std::vector<PdlEntry>& InterpreterTable() const { return interpreters_; }

  void SetKestrinDevice(bool kestrin) { kestrin_ = kestrin; }
  bool IsKestrinDevice() const { return kestrin_; }
  int ConnectionKind() const { return kind_; }
  // The kept answers; they grow from run to run.
  UdmAnswerMap& Answers() { return answers_; }
  const UdmAnswerMap& Answers() const { return answers_; }

  // Item writers. Names compare ignoring case.
  // The first item of the name gets the integer; E_FAIL without such an item.
  static HRESULT SetItemInteger(BidiQueryItem* items, int count, const std::u16string& name, int value);
  // The first item of the name whose ANSI conversion succeeds gets the text.
  static HRESULT SetItemString(BidiQueryItem* items, int count, const std::u16string& name,
                               const std::u16string& text);
  // The text on this item; on a failed conversion the item stays as it was.
  static bool SetItemText(BidiQueryItem* item, const std::u16string& text);
  static void SetItemOid(BidiQueryItem* item, const std::string& oid);
  // Every item back to "not asked"; the OID and attribute name stay.
  static void ResetQueryItems(BidiQueryItem* items, int count);

  // Text helpers.
  // Pieces before each separator (empty ones too); a non-empty rest.
  static std::vector<std::u16string> SplitAnswer(std::u16string text, const std::u16string& separator);
  // As SplitAnswer, but the rest after the last separator is always a piece.
  static std::vector<std::u16string> SplitList(std::u16string text, const std::u16string& separator);
  // Comma-separated tokens without the empty ones.
  static std::vector<std::u16string> SplitTokens(const std::u16string& text);
  // position: where the separator after a member name at the front of
  // setText stands. Erases the name and that separator; value becomes the
  // text up to the next separator, whose offset becomes the new position.
  // Without one the position is -1 and the value is the rest of the text, so
  // a member written last keeps its value.
  static void TakeValueAfterName(int& position, const std::u16string& separator, std::u16string& setText,
                                 std::u16string& value);
  // The sets of a collection answer, each as member name -> value text.
  static std::vector<IppMemberMap> ParseIppCollection(const std::u16string& text,
                                                      const std::vector<std::u16string>& memberNames);
  // The answer read as a decimal number (leading blanks, a sign, digits); 0
  // without digits.
  static int AnswerInteger(const std::u16string& text);

 private:
  void Bind(BidiQueryItem* items, int count, bool walk);
  bool AnswerColorThemes(BidiQueryItem& item, const std::u16string& answer);
  bool AnswerKestrinItem(BidiQueryItem& item);

  UdmAnswerMap answers_;
  BidiQueryItem* items_ = nullptr;
  int count_ = 0;
  bool walk_ = false;
  std::vector<PdlEntry> interpreters_;
  int kind_ = 0;
  bool kestrin_ = false;
};

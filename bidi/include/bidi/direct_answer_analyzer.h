// Answers the query items from the answers of a data map generated for those
// items: the model name, the marker supplies (one supply per get-next step of
// the supplies-table walk), the printer status and the control-panel text.
#pragma once
#include <string>

#include "bidi/bidi_query_item.h"
#include "bidi/data_collection_readout.h"
#include "win32/base.h"

class DirectAnswerAnalyzer {
 public:
  // Neither owned; valid for one run.
  DirectAnswerAnalyzer(BidiQueryItem* items, int count) : items_(items), count_(count) {}

  // The result of the whole run: E_FAIL unless an answer was converted.
  HRESULT AnswerAll(const UdmAnswerMap& answers);
  // The supply the first item's OID asks for, found in the colour list.
  HRESULT AnswerSupply(const UdmAnswerMap& answers, const std::u16string& colorList);
  // The supply items from entry position of the supply lists.
  HRESULT FillSupplyValues(const UdmAnswerMap& answers, int position);
  // Moves each supply item's OID on by one instance. S_OK.
  HRESULT AdvanceSupplyOids();
  // The comma-separated lines, "-" shown as a blank, into ControlText1..6.
  HRESULT AnswerControlText(const std::u16string& text);

 private:
  BidiQueryItem* items_;
  int count_;
};

// Conversions of list and collection answers of IPP data maps into families
// of capability items: input trays, media sizes and types, output bins,
// finishings and print-quality modes. Each answers every item of the request
// whose name belongs to its family, through the result analyzer's writers.
#pragma once
#include <string>

#include "bidi/bidi_query_item.h"
#include "bidi/udm_result_analyzer.h"
#include "win32/base.h"

// A row of a media conversion table: the device's media name or key, the
// driver's name of that size or type, and the capability key it answers.
struct UdmMediaRow {
  const char16_t* media;
  const char16_t* driverName;
  const char16_t* key;
};

// One position of the finishing table: the key and its answer (null key:
// the finishing value answers nothing).
struct UdmFinishingRow {
  const char16_t* key;
  int answer;
};

namespace udm_tables {
// The tables, in their documented order.
const UdmMediaRow* MediaSizes(size_t& count);
const UdmMediaRow* MediaTypes(size_t& count);
// 84 positions, for the finishing values 13 to 96.
const UdmFinishingRow* Finishings(size_t& count);
inline constexpr int kFirstFinishing = 13;
inline constexpr int kLastFinishing = 96;
// The tray number of a tray name (ignoring case), or 0.
int TrayNumber(const std::u16string& trayName);
// The printer-MIB input type of a tray type word (ignoring case), or 0.
int TrayTypeCode(const std::u16string& typeWord);
// The mode word of a print-quality type ("NORMAL" for 4), or null.
const char16_t* PrintQualityMode(int type);
}  // namespace udm_tables

// Input trays from the tray-set collection; the HRESULT of the last capacity
// answer written, S_OK with no known tray.
HRESULT AnswerInputTrays(BidiQueryItem* items, int count, const std::u16string& trayText);

// Media sizes (PWG names) and media types (media keys), matched exactly.
void AnswerMediaSizes(BidiQueryItem* items, int count, const std::u16string& listAnswer);
void AnswerMediaSize(BidiQueryItem* items, int count, const std::u16string& mediaName);
void AnswerMediaTypes(BidiQueryItem* items, int count, const std::u16string& listAnswer);
void AnswerMediaType(BidiQueryItem* items, int count, const std::u16string& mediaKey);
// The capability key names "PC_MediaSize1".."PC_MediaSize42" and
// "PC_MediaType2".."PC_MediaType52", compared case-sensitively.
bool IsMediaSizeKey(const std::u16string& name);
bool IsMediaTypeKey(const std::u16string& name);

// Output bins from the bin collection, numbered 1, 2, ... in the device's
// order; the HRESULT of the last bin written.
HRESULT AnswerOutputBins(BidiQueryItem* items, int count, const std::u16string& collectionAnswer);
// One bin set; binCounter moves on when the bin was accepted.
HRESULT AnswerOutputBin(BidiQueryItem* items, int count, const IppMemberMap& members, int& binCounter);
// Finishings from the list of supported finishing values.
void AnswerFinishings(BidiQueryItem* items, int count, const std::u16string& listAnswer);
// index: the finishing value minus 13.
void AnswerFinishing(BidiQueryItem* items, int count, int index);

// Print-quality modes from the mode collection.
HRESULT AnswerPrintQualityModes(BidiQueryItem* items, int count, const std::u16string& collectionAnswer);
HRESULT AnswerPrintQualityMode(BidiQueryItem* items, int count, const IppMemberMap& members);
// Dots per inch to a level: 150 1, 300 2, 600 3, 1200 4, anything else 3.
int ResolutionToLevel(int dotsPerInch);

// Reading the answers of a data-map run out of the data collection that the
// data-map library returns: by the names of the data map that was run (port
// and network kinds), or by the fixed list of WSD names with defaults for the
// printer-language values a WSD device does not report.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/com.h"
#include "win32/oleauto.h"

// Answer name -> answer text. Names compare case-sensitively (ordinal); an
// insertion never replaces a name that is already present.
using UdmAnswerMap = std::map<std::u16string, std::u16string>;

// {6F0B3C52-8E41-4D7A-9C1B-2A5E7D3F9B10}
DEFINE_GUID(IID_IUdmDataCollection, 0x6F0B3C52, 0x8E41, 0x4D7A, 0x9C, 0x1B, 0x2A, 0x5E, 0x7D, 0x3F, 0x9B, 0x10);

// The data collection of one run: the device's answers, each under the name
// of a data item of the map. Released through Release.
class IUdmDataCollection : public IUnknown {
 public:
  // 0 when the name has a value; the VARIANT (initialised empty by the
  // caller) then receives a copy the caller clears. Flags: always 0.
  virtual HRESULT STDMETHODCALLTYPE GetValue(const OLECHAR* name, VARIANT* value, LONG flags) = 0;  // 3
};

namespace udm_readout {
// The 239 names the WSD readout asks for, in order.
const std::vector<std::u16string>& WsdNames();
// The default text of a printer-language name a WSD device does not report
// (compared ignoring case), or null.
const char16_t* WsdDefault(const std::u16string& name);
// The text a VARIANT is stored as; false when its type is not stored.
bool VariantText(const VARIANT& value, std::u16string& text);
}  // namespace udm_readout

// Port and network kinds: the names of the data map at the path, asked one by
// one. E_INVALIDARG without a protocol value, E_FAIL when the map cannot be
// read or its protocol is neither IPP nor OID.
HRESULT ReadCollectionByDataMap(const char16_t* dataMapPath, IUdmDataCollection* collection, UdmAnswerMap& answers);
// WSD kind: the 239 names with the six defaults. S_OK when at least one value
// came from the collection.
HRESULT ReadWsdCollection(IUdmDataCollection* collection, UdmAnswerMap& answers);
// The answer names of one data-map file for its protocol ("IPP" or "OID"), in
// document order: the StaticDataItem names, then the DataItem names
// (AttributeID when Name is absent).
bool CollectDataMapNames(std::vector<std::u16string>& names, const char16_t* dataMapPath,
                         const std::u16string& protocol);
// Converts the value, inserts it unless its type is not stored, clears it.
void StoreAnswer(UdmAnswerMap& answers, const std::u16string& name, VARIANT& value);

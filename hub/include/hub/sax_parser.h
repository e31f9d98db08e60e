// The base of the hub's XML readers: the content handler of the platform's
// SAX reader, with a table of known element names (case-insensitive) and
// typed callbacks at each element's end; and the XML text helpers the
// managed-print readers use.
#pragma once
#include <list>
#include <string>

#include "hub/jx_auto_ptr.h"
#include "win32/com.h"
#include "win32/xml.h"

namespace QPrint {

enum SaxValueType : DWORD {
  kSaxUntyped = 0,
  kSaxString = 1,
  kSaxInteger = 2,
  kSaxUnsigned = 3,
  kSaxBinary = 4,
  kSaxContainer = 5,
  kSaxBoolean = 6,
  kSaxGuid = 7,
};

struct ElementTableEntry {
  const char16_t* name;  // null ends the table
  DWORD id;
  DWORD type;
};

class MSSAXParser : public ISAXContentHandler {
 public:
  struct LevelData {
    DWORD id;
    DWORD type;
    std::u16string name;
  };

  explicit MSSAXParser(const ElementTableEntry* table);
  virtual ~MSSAXParser();

  // ---- ISAXContentHandler ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE startDocument() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE endDocument() override;
  HRESULT STDMETHODCALLTYPE startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE startElement(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                                         const WCHAR* qName, int qLength, ISAXAttributes* attributes) override;
  HRESULT STDMETHODCALLTYPE endElement(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                                       const WCHAR* qName, int qLength) override;
  HRESULT STDMETHODCALLTYPE characters(const WCHAR* chars, int length) override;
  HRESULT STDMETHODCALLTYPE ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE skippedEntity(const WCHAR*, int) override { return S_OK; }

  // Parses one document given as narrow text: from UTF-8 when it declares
  // UTF-8 and is valid UTF-8 (what the callers' conversions give), else from
  // the ANSI code page. False when the reader cannot be made or the text is
  // not well-formed (callbacks made for its first part stand).
  virtual bool ParseText(const char* text);
  // Reads the file (20 attempts 100 ms apart to open it, 512-byte reads) and
  // parses it; an empty file is true without parsing.
  virtual bool ParseFile(const char16_t* path);

  virtual void OnStringElement(LevelData& level, const std::u16string& text);
  virtual void OnIntegerElement(LevelData& level, DWORD number);
  virtual void OnUnsignedElement(LevelData& level, DWORD number);
  virtual void OnBinaryElement(LevelData& level, const std::u16string& text);
  virtual void OnBooleanElement(LevelData& level, bool value);
  virtual void OnGuidElement(LevelData& level, const GUID& value);
  virtual void OnContainerEnd(LevelData& level, const std::u16string& text);
  virtual void OnUntypedElement(LevelData& level, const std::u16string& text);

  // "true", "enabled", "1" / "false", "disabled", "0" (any case), else a
  // base-10 number other than 0.
  virtual bool ParseBool(const std::u16string& text);
  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (no braces); the zero GUID otherwise.
  virtual GUID ParseGuid(const std::u16string& text);
  virtual void Reset();
  virtual void LookupElement(const std::u16string& name, DWORD* id, DWORD* type);
  virtual bool EnsureReader();

  DWORD rootElementId() const { return m_rootId; }
  size_t depth() const { return m_levels.size(); }

  MSSAXParser(const MSSAXParser&) = delete;
  MSSAXParser& operator=(const MSSAXParser&) = delete;

 protected:
  ISAXXMLReader* m_reader = nullptr;
  volatile LONG m_refCount = 1;
  bool m_comInitialized = false;
  const ElementTableEntry* m_table;
  DWORD m_defaultId = 0;
  std::list<JXAutoPtr<LevelData>> m_levels;  // top at the front
  std::u16string m_text;
  DWORD m_rootId = 0;
};

// True when the text holds encoding=" and the first "UTF-8" after it
// begins right behind that quote.
bool IsUtf8Declared(const char* text);
// Widened from the ANSI code page, then ConvertWideXmlToUtf8.
std::string ConvertAnsiXmlToUtf8(const char* text);
// UTF-8 with the declared encoding made "UTF-8", or with the 41-character
// declaration put in front when there is none.
std::string ConvertWideXmlToUtf8(const std::u16string& text);

}  // namespace QPrint

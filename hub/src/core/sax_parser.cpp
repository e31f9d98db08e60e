// The base of the hub's XML readers (see sax_parser.h).
#include "hub/sax_parser.h"

#include <cstdio>
#include <cstring>

#include "foundation/multi_type_string.h"
#include "win32/windows.h"

namespace QPrint {

MSSAXParser::MSSAXParser(const ElementTableEntry* table) : m_table(table) {}

MSSAXParser::~MSSAXParser() {
  if (m_reader) {
    m_reader->putContentHandler(nullptr);
    m_reader->Release();
    m_reader = nullptr;
  }
  // Balances only an initialisation of our own that succeeded.
  if (m_comInitialized) CoUninitialize();
  m_levels.clear();
}

HRESULT MSSAXParser::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ISAXContentHandler) {
    *object = static_cast<ISAXContentHandler*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG MSSAXParser::AddRef() { return ULONG(InterlockedIncrement(&m_refCount)); }

ULONG MSSAXParser::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return ULONG(count);
}

HRESULT MSSAXParser::endDocument() {
  if (m_reader) m_reader->putContentHandler(nullptr);
  return S_OK;
}

HRESULT MSSAXParser::startElement(const WCHAR*, int, const WCHAR* localName, int localLength, const WCHAR* qName,
                                  int qLength, ISAXAttributes*) {
  std::u16string name = localName && localLength > 0 ? std::u16string(localName, size_t(localLength))
                                                     : std::u16string(qName ? qName : u"", qName ? size_t(qLength) : 0);
  DWORD id = m_defaultId, type = kSaxUntyped;
  LookupElement(name, &id, &type);
  if (m_levels.empty()) m_rootId = id;
  m_levels.emplace_front(new LevelData{id, type, std::move(name)});
  m_text.clear();
  return S_OK;
}

HRESULT MSSAXParser::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) {
  if (m_levels.empty()) return S_OK;
  // Shared, so a callback may keep the level after it is popped.
  JXAutoPtr<LevelData> level = m_levels.front();
  LevelData& data = *level;
  switch (data.type) {
    case kSaxString: OnStringElement(data, m_text); break;
    case kSaxInteger: OnIntegerElement(data, wcstoul(m_text.c_str(), nullptr, 10)); break;
    case kSaxUnsigned: OnUnsignedElement(data, wcstoul(m_text.c_str(), nullptr, 10)); break;
    case kSaxBinary: OnBinaryElement(data, m_text); break;
    case kSaxContainer: OnContainerEnd(data, m_text); break;
    case kSaxBoolean: OnBooleanElement(data, ParseBool(m_text)); break;
    case kSaxGuid: OnGuidElement(data, ParseGuid(m_text)); break;
    default: OnUntypedElement(data, m_text); break;
  }
  m_levels.pop_front();
  m_text.clear();
  return S_OK;
}

HRESULT MSSAXParser::characters(const WCHAR* chars, int length) {
  if (chars && length > 0) m_text.append(chars, size_t(length));
  return S_OK;
}

void MSSAXParser::OnStringElement(LevelData&, const std::u16string&) {}
void MSSAXParser::OnIntegerElement(LevelData&, DWORD) {}
void MSSAXParser::OnUnsignedElement(LevelData&, DWORD) {}
void MSSAXParser::OnBinaryElement(LevelData&, const std::u16string&) {}
void MSSAXParser::OnBooleanElement(LevelData&, bool) {}
void MSSAXParser::OnGuidElement(LevelData&, const GUID&) {}
void MSSAXParser::OnContainerEnd(LevelData&, const std::u16string&) {}
void MSSAXParser::OnUntypedElement(LevelData&, const std::u16string&) {}

bool MSSAXParser::ParseBool(const std::u16string& text) {
  for (const char16_t* yes : {u"true", u"enabled", u"1"})
    if (_wcsicmp(text.c_str(), yes) == 0) return true;
  for (const char16_t* no : {u"false", u"disabled", u"0"})
    if (_wcsicmp(text.c_str(), no) == 0) return false;
  return wcstol(text.c_str(), nullptr, 10) != 0;
}

GUID MSSAXParser::ParseGuid(const std::u16string& text) {
  GUID guid{};
  std::string narrow;
  for (char16_t c : text) {
    if (c >= 0x80) return guid;
    narrow.push_back(char(c));
  }
  unsigned long data1 = 0;
  unsigned short data2 = 0, data3 = 0, parts[4] = {};
  if (std::sscanf(narrow.c_str(), "%lx-%hx-%hx-%hx-%4hx%4hx%4hx", &data1, &data2, &data3, &parts[0], &parts[1],
                  &parts[2], &parts[3]) != 7)
    return guid;
  guid.Data1 = DWORD(data1);
  guid.Data2 = data2;
  guid.Data3 = data3;
  for (int i = 0; i < 4; ++i) {
    guid.Data4[2 * i] = BYTE(parts[i] >> 8);
    guid.Data4[2 * i + 1] = BYTE(parts[i]);
  }
  return guid;
}

void MSSAXParser::Reset() {
  m_levels.clear();
  m_rootId = m_defaultId;
}

void MSSAXParser::LookupElement(const std::u16string& name, DWORD* id, DWORD* type) {
  *id = m_defaultId;
  *type = kSaxUntyped;
  if (!m_table) return;
  for (const ElementTableEntry* row = m_table; row->name; ++row)
    if (_wcsicmp(row->name, name.c_str()) == 0) {
      *id = row->id;
      *type = row->type;
      return;
    }
}

bool MSSAXParser::EnsureReader() {
  if (m_reader) return true;
  const HRESULT hr = CoInitialize(nullptr);
  if (SUCCEEDED(hr)) {
    if (m_comInitialized) CoUninitialize();  // one balance per object
    m_comInitialized = true;
  } else if (hr != RPC_E_CHANGED_MODE) {
    return false;
  }
  if (SUCCEEDED(CoCreateInstance(CLSID_SAXXMLReader, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader,
                                 reinterpret_cast<void**>(&m_reader))) &&
      m_reader) {
    m_reader->putContentHandler(this);
  } else {
    m_reader = nullptr;
  }
  return m_reader != nullptr;
}

namespace {

bool IsValidUtf8(const std::string& text) {
  std::u16string wide;
  if (text.empty()) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0) > 0;
}

}  // namespace

bool MSSAXParser::ParseText(const char* text) {
  if (!EnsureReader()) return false;
  const std::string narrow = text ? text : "";
  std::u16string wide;
  // Text the callers made UTF-8 is read as UTF-8; older text as the ANSI
  // code page, as before.
  const UINT codePage = IsUtf8Declared(narrow.c_str()) && IsValidUtf8(narrow) ? CP_UTF8 : CP_ACP;
  if (!narrow.empty() && !MultiByteToWideString(narrow, wide, codePage)) return false;
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  input.bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
  const HRESULT hr = m_reader->parse(input);
  VariantClear(&input);
  return SUCCEEDED(hr);
}

bool MSSAXParser::ParseFile(const char16_t* path) {
  Reset();
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 20; ++attempt) {
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    if (attempt < 19) Sleep(100);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string text;
  bool ok = true;
  for (;;) {
    char chunk[512];
    DWORD read = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) {
      ok = false;
      break;
    }
    text.append(chunk, strnlen(chunk, read));
    if (read < sizeof chunk) break;
  }
  CloseHandle(file);
  if (!ok) return false;
  if (text.empty()) return true;
  return ParseText(text.c_str());
}

bool IsUtf8Declared(const char* text) {
  if (!text) return false;
  const char* declared = std::strstr(text, "encoding=\"");
  if (!declared) return false;
  const char* value = declared + std::strlen("encoding=\"");
  const char* utf8 = std::strstr(value, "UTF-8");
  return utf8 == value;
}

std::string ConvertAnsiXmlToUtf8(const char* text) {
  if (!text || !*text) return {};
  std::u16string wide;
  if (!MultiByteToWideString(text, wide, CP_ACP)) return {};
  return ConvertWideXmlToUtf8(wide);
}

std::string ConvertWideXmlToUtf8(const std::u16string& text) {
  std::u16string document = text;
  static const std::u16string kMarker = u"encoding=\"";
  const size_t at = document.find(kMarker);
  if (at == std::u16string::npos) {
    document.insert(0, u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n");
  } else {
    const size_t start = at + kMarker.size();
    const size_t end = document.find(u'"', start);
    document.replace(start, end == std::u16string::npos ? std::u16string::npos : end - start, u"UTF-8");
  }
  std::string out;
  WideToUtf8String(document, out);
  return out;
}

}  // namespace QPrint

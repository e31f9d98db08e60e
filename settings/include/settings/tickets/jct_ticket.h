// XML tickets: a DOM document with operations that read and change it by
// XPath (positions start at 1). JCTTicket serves the job-capability documents
// and device description files the driver reads; the device tickets of the
// bidi connections build on the same base (device_ticket.h).
//
// A JCT ticket lives inside one operation:
//   QPrint::JCTTicket t; t.Open(); t.LoadFile(path); t.GetValue(path, &text, false);
// and its destructor closes it. No operation throws; failures answer false and
// leave the ticket usable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/com.h"
#include "win32/xml.h"

namespace QPrint {

class XmlTreeProvider;

// Largest narrow text MeasureText accepts (characters before the terminator).
inline constexpr int32_t kTicketTextLimit = 409600;

class XMLTicket {
 public:
  XMLTicket();
  XMLTicket(const XMLTicket&) = delete;
  XMLTicket& operator=(const XMLTicket&) = delete;

  // Device tickets only; the base answers false.
  virtual bool Initialize(const std::u16string& address, XmlTreeProvider* provider);  // 0
  // Opens COM for the calling thread (balanced through the thread's COM
  // record), then CreateDocument. A COM failure other than RPC_E_CHANGED_MODE fails.
  virtual bool Open();   // 1
  // Releases root and document and undoes the thread's COM initialisation.
  virtual bool Close();  // 2
  // The text of the first path for which GetValue succeeds.
  virtual bool GetValues(const std::vector<std::u16string>& paths, std::u16string* text, bool useCached);  // 3
  virtual bool GetValue(const std::u16string& path, std::u16string* text, bool useCached);  // 4
  // Number of child nodes of the node at the path.
  virtual bool GetChildCount(const std::u16string& path, int32_t* count);  // 5
  virtual bool GetNodeText(const std::u16string& path, std::u16string* text);  // 6
  virtual bool GetNodeXml(const std::u16string& path, std::u16string* xml);    // 7
  virtual bool GetNodeName(const std::u16string& path, std::u16string* name);  // 8
  // A narrow text converted as UTF-8, then (when the DOM refuses that) in the
  // ANSI code page, and given to AppendXml.
  virtual bool AppendValue(const char* text, bool append);  // 9
  // append false replaces the document (a failed load keeps the old root);
  // append true adds the text's document element under the root.
  virtual bool AppendXml(const std::u16string& xml, bool append);  // 10
  // A new element `name` appended to the node at the path.
  virtual bool AddNode(const std::u16string& path, const std::u16string& name);  // 11
  virtual bool SetNodeText(const std::u16string& path, const std::u16string& text);  // 12
  // Writes the document's XML to the file; true only when all was written.
  virtual bool SaveDocument(IXMLDOMDocument* document, const std::u16string& filePath);  // 13
  virtual bool Save(const std::u16string& filePath);  // 14
  // RemoveNode("/" + name).
  virtual bool RemoveTopLevelNode(const std::u16string& name);  // 15
  // Removes the node from its parent (a node without a parent counts as done).
  virtual bool RemoveNode(const std::u16string& path);  // 16
  // Length of a zero-terminated text of at most kTicketTextLimit characters.
  virtual bool MeasureText(const char* text, int32_t* length);  // 17
  // True when the document has a node at the path.
  virtual bool FindNode(const std::u16string& path);  // 18
  // A new, empty document (the old one released).
  virtual bool CreateDocument();  // 19
  // Writes the parse error to the debug output; always false.
  virtual bool ReportParseError(IXMLDOMParseError* error);  // 20
  // Reports the document's parse error when there is one; always false.
  virtual bool CheckDocument(IXMLDOMDocument* document);  // 21
  virtual ~XMLTicket();  // 22

  // Reads the whole file and loads it (replacing the document).
  bool LoadFile(const std::u16string& filePath);
  // Reads the whole stream from its start and loads it.
  bool LoadStream(IStream* stream);

  HRESULT comResult() const { return comResult_; }
  IXMLDOMDocument* document() const { return document_; }
  IXMLDOMElement* root() const { return root_; }

 protected:
  // CoInitialize for the thread, recorded in its COM record; false on a
  // failure other than RPC_E_CHANGED_MODE.
  bool OpenCom();
  // The base's Close, also run by the destructor.
  bool CloseBase();
  // Node at the path, sought on the root element (or the document when
  // onDocument); caller releases. Null on any failure.
  IXMLDOMNode* SelectNode(const std::u16string& path, bool onDocument = false);
  // The three text getters' shared body.
  bool NodeString(const std::u16string& path, int which, std::u16string* out);

  HRESULT comResult_ = E_FAIL;
  IXMLDOMDocument* document_ = nullptr;
  IXMLDOMElement* root_ = nullptr;
  bool comOpen_ = false;
};

class JCTTicket : public XMLTicket {
 public:
  JCTTicket() = default;
  ~JCTTicket() override = default;
  bool GetValues(const std::vector<std::u16string>& paths, std::u16string* text, bool useCached) override;
  // GetNodeText(path); useCached is not used.
  bool GetValue(const std::u16string& path, std::u16string* text, bool useCached) override;
  bool GetChildCount(const std::u16string& path, int32_t* count) override;
};

// The XPath position predicate "[n]" (n written with at most three digits).
// Positions start at 1, so "[0]" matches no node.
std::u16string MakeIndexPredicate(int32_t n);

}  // namespace QPrint

// Device tickets: the status and configuration trees of a networked device,
// fetched on demand through the connection's XML tree provider and kept, each
// under its own name, below one root element "ZORXMLTree". A device path such
// as "/ProductStatus/Status/State" is sought in the document under
// "/ZORXMLTree/ProductStatus/Status/State".
//
// The connection finds its provider and hands it in (the settings library sits
// below the bidi library, so the ticket does not look the provider up itself):
//   DeviceTicket* t = nullptr;
//   CreateDeviceTicketForConnection(address, &t, provider);
//   if (t && t->Initialize(address, provider)) t->GetValue(path, &text, true);
// The connection owns the ticket and deletes it through the virtual destructor.
#pragma once
#include <map>
#include <string>

#include "settings/tickets/jct_ticket.h"

namespace QPrint {

// The root element every fetched tree is a child of.
inline constexpr char16_t kDeviceTicketRoot[] = u"ZORXMLTree";
inline constexpr int32_t kDevicePathTableCount = 6;

// Device types a provider answers (the values of the bidi provider's enum).
inline constexpr int32_t kDeviceTicketTypeLedm = 1;
inline constexpr int32_t kDeviceTicketTypeLegacy = 2;

class DeviceTicket : public XMLTicket {
 public:
  DeviceTicket() = default;
  ~DeviceTicket() override;

  // Stores the address, binds the provider (borrowed, never freed), opens COM
  // for the thread, asks the provider to serve the address, then creates the
  // document with its root. False for an empty address or no provider.
  bool Initialize(const std::u16string& address, XmlTreeProvider* provider) override;
  // Does nothing (the destructor still releases everything).
  bool Close() override;
  // The tree that holds the path is fetched when it is not in the document
  // yet, or again when useCached is false; then the node's text.
  bool GetValue(const std::u16string& path, std::u16string* text, bool useCached) override;
  bool GetValues(const std::vector<std::u16string>& paths, std::u16string* text, bool useCached) override;
  bool GetChildCount(const std::u16string& path, int32_t* count) override;
  // These seek the node under the root-prefixed path.
  bool GetNodeText(const std::u16string& path, std::u16string* text) override;
  bool GetNodeName(const std::u16string& path, std::u16string* name) override;
  bool AddNode(const std::u16string& path, const std::u16string& name) override;
  bool SetNodeText(const std::u16string& path, const std::u16string& text) override;
  bool RemoveNode(const std::u16string& path) override;
  // True when the document has "/ZORXMLTree/" + path.
  bool FindNode(const std::u16string& path) override;
  // A new document holding only the root element.
  bool CreateDocument() override;

  // The provider's answer (0 without a provider); the variants answer 1 or 2.
  virtual int32_t GetDeviceType();  // 23
  // The device tree that holds the path: the text between the first two "/",
  // else the first path-table entry that occurs in the path; false when none.
  virtual bool GetTreeName(const std::u16string& path, std::u16string* name);  // 24
  // The variant's six tree names in table order; the base has none (null, 0).
  virtual const std::u16string* GetPathTable(int32_t* count);  // 25

  const std::u16string& address() const { return address_; }
  XmlTreeProvider* provider() const { return provider_; }

 protected:
  std::u16string Prefixed(const std::u16string& path) const;
  // The element name of the tree appended last (empty without one).
  std::u16string LastTreeName() const;

  std::u16string address_;
  XmlTreeProvider* provider_ = nullptr;
  // Trees whose page arrived under another root element: tree -> that name.
  std::map<std::u16string, std::u16string> arrivedAs_;
};

// LEDM devices (type 1): MediaHandling, ConsumableConfig, ProductConfig,
// ProductStatus, ProductUsageData, PrintConfig.
class DeviceTicketLEDM : public DeviceTicket {
 public:
  DeviceTicketLEDM() = default;
  ~DeviceTicketLEDM() override = default;
  int32_t GetDeviceType() override;
  const std::u16string* GetPathTable(int32_t* count) override;
};

// Legacy XML-page devices (type 2): PaperHandling, Zuv, SuppliesStatusPage,
// ProductInformation, DeviceStatusPage, ConfigurationPage.
class DeviceTicketLELegacy : public DeviceTicket {
 public:
  DeviceTicketLELegacy() = default;
  ~DeviceTicketLELegacy() override = default;
  int32_t GetDeviceType() override;
  const std::u16string* GetPathTable(int32_t* count) override;
  virtual bool IsExtended();  // 26: false
};

const std::u16string* LedmPathTable();
const std::u16string* LegacyPathTable();

// Creates the ticket kind the provider's device type asks for (1 LEDM,
// 2 legacy, anything else none), after the provider accepted the address.
// *ticket is cleared first; the caller then runs Initialize and owns it.
void CreateDeviceTicketForConnection(const std::u16string& address, DeviceTicket** ticket,
                                     XmlTreeProvider* provider);

}  // namespace QPrint

#include "bidi/pml_tree.h"

#include <string>

#include "bidi/oid_object.h"
#include "settings/tickets/device_ticket.h"

namespace QPrint {

namespace {

std::u16string Decimal(long long n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

constexpr const char16_t* kPmlRoot = u"/PMLTree";
constexpr const char16_t* kPersonalities = u"/Zuv/InstalledPersonalitiesSupport";

struct Personality {
  const char16_t* name;
  const char16_t* version;
  int32_t family;
  const char16_t* description;
};
// The description the interpreter table gives PCL.
constexpr const char16_t* kPclMediaType = u"PCL";
const Personality kPersonalityTable[] = {
    {u"PCL", u"Version 5.00E", 3, kPclMediaType},
    {u"PCL5c", u"Version 5.00", 3, kPclMediaType},
    {u"PCLXL", u"Version 2.1", 47, u"PCLXL"},
    {u"PS", u"Version 3010.107", 6, u"POSTSCRIPT"},
};

const struct {
  const char16_t* element;
  const char16_t* name;
} kTrayTable[] = {
    {u"Tray1Size", u"Tray 1"}, {u"Tray2Size", u"Tray 2"}, {u"Tray3Size", u"Tray 3"},
    {u"Tray4Size", u"Tray 4"}, {u"Tray5Size", u"Tray 5"},
};

}  // namespace

bool OIDHelper::HasValue(const std::u16string& path) {
  std::u16string text;
  return ticket_ && ticket_->GetValue(TicketPath(path), &text, true);
}

bool OIDHelper::RemoveNodes(const std::u16string& path) {
  int32_t count = 0;
  if (!ticket_ || !ticket_->GetChildCount(TicketPath(path), &count)) return false;
  // Every entry goes, whatever number of children each one has, so a rebuilt
  // table never keeps entries of the old one.
  const std::u16string at = TicketPath(path);
  std::u16string name;
  for (int guard = 0; guard < 4096 && ticket_->GetNodeName(at, &name); ++guard)
    if (!ticket_->RemoveNode(at)) break;
  return true;
}

bool OIDHelper::EnsurePMLTreeRoot() {
  // The table's element is added once; a second table joins the first.
  if (ticket_->FindNode(u"PMLTree")) return true;
  // "/." names the ticket's root element itself.
  return ticket_->AddNode(u"/.", u"PMLTree");
}

bool OIDHelper::AppendEntry(const char16_t* element, size_t index,
                            const std::vector<std::pair<const char16_t*, std::u16string>>& children) {
  if (!ticket_->AddNode(kPmlRoot, element)) return false;
  std::u16string entry =
      TicketPath(std::u16string(kPmlRoot) + u"/" + element + u"[" + Decimal(static_cast<long long>(index)) + u"]");
  for (const auto& child : children) {
    ticket_->AddNode(entry, child.first);
    if (!ticket_->SetNodeText(entry + u"/" + child.first, child.second)) return false;
  }
  return true;
}

bool OIDPDLHelperImpl::Query() {
  entries_.clear();
  if (!ticket_) return false;
  int32_t count = 0;
  if (!ticket_->GetChildCount(kPersonalities, &count) || count <= 0) return false;
  bool result = false;
  for (int32_t i = 0; i < count; ++i) {
    std::u16string name;
    if (ticket_->GetNodeName(TicketPath(std::u16string(kPersonalities) + u"/*[" + Decimal(i) + u"]"), &name)) {
      result = false;
      for (const Personality& known : kPersonalityTable) {
        if (name != known.name) continue;
        entries_.push_back({known.version, known.family, known.description});
        result = true;
        break;
      }
    }
    if (!result) break;
  }
  return result;
}

bool OIDPDLHelperImpl::BuildPMLTree() {
  if (!ticket_ || !EnsurePMLTreeRoot() || entries_.empty()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const PdlEntry& e = entries_[i];
    if (!AppendEntry(u"pdl", i, {{u"version", e.version}, {u"family", Decimal(e.family)}, {u"description", e.description}}))
      return false;
  }
  return true;
}

bool OIDTrayHelperImpl::Query() {
  entries_.clear();
  if (!ticket_) return false;
  for (const auto& tray : kTrayTable) {
    std::u16string size;
    if (ticket_->GetValue(std::u16string(u"/PaperHandling/") + tray.element, &size, true) && !size.empty())
      entries_.push_back({tray.name, u"3"});
  }
  return !entries_.empty();
}

bool OIDTrayHelperImpl::BuildPMLTree() {
  if (!ticket_ || !EnsurePMLTreeRoot() || entries_.empty()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!AppendEntry(u"tray", i, {{u"name", entries_[i].name}, {u"type", entries_[i].type}})) return false;
  }
  return true;
}

bool PdlTableGate(const std::string&, QueryItemRef* item, DeviceTicket* ticket, int32_t cacheFlag) {
  OIDPDLHelperImpl helper(ticket);
  if (!item || !ticket) return false;
  // A table built by an earlier walk is read again rather than rebuilt, so a
  // second walk of the interpreters answers as the first did.
  if (cacheFlag == 1 && helper.HasValue(u"/PMLTree/pdl[0]/version")) return true;
  helper.RemoveNodes(u"/PMLTree/pdl");
  if (!helper.Query()) return false;
  return helper.BuildPMLTree();
}

bool TrayTableGate(const std::string&, QueryItemRef* item, DeviceTicket* ticket, int32_t cacheFlag) {
  OIDTrayHelperImpl helper(ticket);
  if (!item || !ticket) return false;
  if (cacheFlag == 1 && helper.HasValue(u"/PMLTree/tray[0]/name")) return true;
  helper.RemoveNodes(u"/PMLTree/tray");
  if (!helper.Query()) return false;
  return helper.BuildPMLTree();
}

}  // namespace QPrint

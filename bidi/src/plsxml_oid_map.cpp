#include "bidi/plsxml_oid_map.h"

#include "bidi/pml_tree.h"

namespace QPrint {

void OIDZORMapperFactory::BuildMap() {
  RegisterBaseRows();
  struct Row {
    const char* oid;
    int32_t type;
    const char16_t* path;
    const char* next;
    OIDGateFn gate;
  };
  static const Row kRows[] = {
      {"1.3.6.1.2.1.43.13.4.1.9.1.1", 1, u"/Zuv/DuplexFunctionality", "1.3.6.1.2.1.43.13.4.1.9.1.2", nullptr},
      {"1.3.6.1.2.1.43.13.4.1.9.1.2", 1, u"/Zuv/DuplexFunctionality", kInvalidOid, nullptr},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.4", 1, u"/ProductInformation/DuplexInstalled",
       "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.4.0", nullptr},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.4.0", 1, u"/ProductInformation/DuplexInstalled", kInvalidOid, nullptr},
      {"1.3.6.1.2.1.43.15.1.1.2.1", 1, u"/Zuv/InstalledPersonalitiesSupport", "1.3.6.1.2.1.43.15.1.1.2.1.0",
       PdlTableGate},
      {"1.3.6.1.2.1.43.15.1.1.2.1.0", 1, u"/PMLTree/pdl[0]/family", "1.3.6.1.2.1.43.15.1.1.2.1.1", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.2.1.1", 1, u"/PMLTree/pdl[1]/family", "1.3.6.1.2.1.43.15.1.1.2.1.2", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.2.1.2", 1, u"/PMLTree/pdl[2]/family", kInvalidOid, nullptr},
      {"1.3.6.1.2.1.43.15.1.1.5.1", 0, u"", "1.3.6.1.2.1.43.15.1.1.5.1.0", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.5.1.0", 0, u"/PMLTree/pdl[0]/description", "1.3.6.1.2.1.43.15.1.1.5.1.1", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.5.1.1", 0, u"/PMLTree/pdl[1]/description", "1.3.6.1.2.1.43.15.1.1.5.1.2", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.5.1.2", 0, u"/PMLTree/pdl[2]/description", kInvalidOid, nullptr},
      {"1.3.6.1.2.1.43.15.1.1.3.1", 0, u"", "1.3.6.1.2.1.43.15.1.1.3.1.0", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.3.1.0", 0, u"/PMLTree/pdl[0]/version", "1.3.6.1.2.1.43.15.1.1.3.1.1", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.3.1.1", 0, u"/PMLTree/pdl[1]/version", "1.3.6.1.2.1.43.15.1.1.3.1.2", nullptr},
      {"1.3.6.1.2.1.43.15.1.1.3.1.2", 0, u"/PMLTree/pdl[2]/version", kInvalidOid, nullptr},
      {"1.3.6.1.2.1.43.12.1.1.2.1.1", 1, u"/Zuv/ColorFunctionality", "1.3.6.1.2.1.43.12.1.1.2.1.2", nullptr},
      {"1.3.6.1.2.1.43.12.1.1.2.1.2", 1, u"/Zuv/ColorFunctionality", kInvalidOid, nullptr},
      {"1.3.6.1.2.1.43.8.2.1.13.1", 2, u"", "1.3.6.1.2.1.43.8.2.1.13.1.1", TrayTableGate},
      {"1.3.6.1.2.1.43.8.2.1.13.1.1", 2, u"/PMLTree/tray[0]/name", "1.3.6.1.2.1.43.8.2.1.13.1.2", TrayTableGate},
      {"1.3.6.1.2.1.43.8.2.1.13.1.2", 2, u"/PMLTree/tray[1]/name", "1.3.6.1.2.1.43.8.2.1.13.1.3", TrayTableGate},
      {"1.3.6.1.2.1.43.8.2.1.13.1.3", 2, u"/PMLTree/tray[2]/name", "1.3.6.1.2.1.43.8.2.1.13.1.4", TrayTableGate},
      {"1.3.6.1.2.1.43.8.2.1.13.1.4", 2, u"/PMLTree/tray[3]/name", "1.3.6.1.2.1.43.8.2.1.13.1.5", TrayTableGate},
      {"1.3.6.1.2.1.43.8.2.1.13.1.5", 2, u"/PMLTree/tray[4]/name", kInvalidOid, TrayTableGate},
      {"1.3.6.1.2.1.43.8.2.1.2.1", 1, u"", "1.3.6.1.2.1.43.8.2.1.2.1.1", nullptr},
      {"1.3.6.1.2.1.43.8.2.1.2.1.1", 1, u"/PMLTree/tray[0]/type", "1.3.6.1.2.1.43.8.2.1.2.1.2", nullptr},
      {"1.3.6.1.2.1.43.8.2.1.2.1.2", 1, u"/PMLTree/tray[1]/type", "1.3.6.1.2.1.43.8.2.1.2.1.3", nullptr},
      {"1.3.6.1.2.1.43.8.2.1.2.1.3", 1, u"/PMLTree/tray[2]/type", "1.3.6.1.2.1.43.8.2.1.2.1.4", nullptr},
      {"1.3.6.1.2.1.43.8.2.1.2.1.4", 1, u"/PMLTree/tray[3]/type", "1.3.6.1.2.1.43.8.2.1.2.1.5", nullptr},
      {"1.3.6.1.2.1.43.8.2.1.2.1.5", 1, u"/PMLTree/tray[4]/type", kInvalidOid, nullptr},
  };
  for (const Row& row : kRows) Register(row.oid, new OIDMapper(row.type, 1, row.path, row.next, row.gate, nullptr));
}

OIDMapperFactory* GetZORMapperFactory() {
  static OIDZORMapperFactory factory;
  return &factory;
}

}  // namespace QPrint

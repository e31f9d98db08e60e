// The job capabilities of a queue fetched from its device: the device's web
// server hands out its job-capabilities ticket as a zip archive, whose
// document fills the queue's "PrinterDriverData\JCTData" store.
//
// The queue's JCT state is its "SupportsJCT" value in that store: 1 once the
// device's document was stored (2 asks for the extended media lists when
// only defaults can be given).
#pragma once
#include <string>

// The page of the device's web server that holds the ticket archive.
inline constexpr char kJobCapabilitiesTicketPage[] = "/jx/device/JobCapabilities/JobCapabilitiesTicket.zip";

// The store filled from the device at the address ("host", "host:port",
// "[v6]:port"; an empty address: the host behind the queue's port). Without
// force nothing is fetched when the JCT state is already 1. A device that
// does not answer with its ticket leaves the store as it was; without any
// device, and forced, the store keeps its values and gets the missing media
// defaults. True when the device's document was stored (or, without force,
// already had been), or, without a device, when the defaults were.
bool RetrieveJctDataForAddress(const char16_t* queueName, bool force, const char16_t* address);
// The same for the device behind the queue's port.
bool RefreshJctData(const char16_t* queueName, bool force);

// The capability document inside a ticket archive (the first member named
// ".xml", else the first member; stored or deflated). False for anything
// that is not a well-formed archive.
bool ExtractJctDocument(const std::string& archive, std::string& document);

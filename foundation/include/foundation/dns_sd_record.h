// The service record and the calls of the package's DNS-SD module
// (tovsib31): one layout, shared by the module and the hub, with every
// pointer field eight bytes wide.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win32/base.h"

namespace dnssd {

// Records with another marker are not service records.
inline constexpr uint32_t kRecordMarker = 0x08C91901u;

struct ServiceRecord {
  uint32_t marker;            // kRecordMarker
  uint32_t size;              // kRecordSizeWithTexts when both extra texts are there
  const void* reserved1;      // not read
  const char* instanceName;   // narrow text, ANSI code page
  const void* reserved2;      // not read
  const char* address;        // IPv4 address as dotted text
  const char* model;          // or null
  const char* domain;
  const char* serviceType;
  const char* locationText;   // extra text shown with the "location" line
  const char* statusPageText; // extra text shown with the "status page" line
};

inline constexpr uint32_t kRecordSizeWithoutTexts = uint32_t(offsetof(ServiceRecord, locationText));
inline constexpr uint32_t kRecordSizeWithTexts = uint32_t(sizeof(ServiceRecord));

static_assert(offsetof(ServiceRecord, marker) == 0);
static_assert(offsetof(ServiceRecord, size) == 4);
static_assert(offsetof(ServiceRecord, reserved1) == 8);
static_assert(offsetof(ServiceRecord, instanceName) == 16);
static_assert(offsetof(ServiceRecord, reserved2) == 24);
static_assert(offsetof(ServiceRecord, address) == 32);
static_assert(offsetof(ServiceRecord, model) == 40);
static_assert(offsetof(ServiceRecord, domain) == 48);
static_assert(offsetof(ServiceRecord, serviceType) == 56);
static_assert(offsetof(ServiceRecord, locationText) == 64);
static_assert(offsetof(ServiceRecord, statusPageText) == 72);
static_assert(sizeof(ServiceRecord) == 80);

// Callback events.
inline constexpr DWORD kEventRecord = 1;  // `record` is a ServiceRecord
inline constexpr DWORD kEventHandle = 2;  // `record` is the search handle

using Callback = void(WINAPI*)(const void* record, void* context, DWORD event);
// Browses (no instance name) or resolves one instance; returns when the
// search is over or stopped, calling `callback` only while it runs.
using StartDiscoveryFn = DWORD(WINAPI*)(Callback callback, void* context, DWORD timeoutMs, const char* serviceType,
                                        const char* domain, const char* instanceName);
// Non-zero when the running search was stopped.
using StopDiscoveryFn = BOOL(WINAPI*)(void* handle);

}  // namespace dnssd

// The queue settings writer (see printer_settings.h).
#include "hub/printer_settings.h"

#include <cstring>
#include <vector>

#include <algorithm>

#include "hub/monitor_pipe_client.h"
#include "hub/registry_values.h"
#include "hub/volatile_store.h"
#include "win32/windows.h"

PrinterSettings::PrinterSettings(HANDLE printer) : m_printer(printer) {
  if (!printer) return;
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(printer, 1, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
      if (info->pName) m_printerName = info->pName;
    }
  }
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE own = nullptr;
  if (!m_printerName.empty() && OpenPrinterW(const_cast<LPWSTR>(m_printerName.c_str()), &own, &defaults)) {
    m_printer = own;
    m_ownsHandle = true;
  } else {
    m_deferred = true;
  }
}

PrinterSettings::~PrinterSettings() {
  if (m_ownsHandle && m_printer) ClosePrinter(m_printer);
  m_printer = nullptr;
  if (m_deferred && m_values && !m_values->empty() && !FlushThroughMonitor()) {
    // The values are lost with the object: say so where an administrator looks.
    if (HANDLE log = RegisterEventSourceW(nullptr, u"tovhub")) {
      std::u16string text = u"Settings of the printer \"" + m_printerName +
                            u"\" could not be written through the print monitor; they were not kept";
      if (!m_refused.empty()) {
        text += u":";
        for (const std::u16string& name : m_refused) text += u" " + name;
      }
      text += u".";
      LPCWSTR strings[1] = {text.c_str()};
      ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
      DeregisterEventSource(log);
    }
  }
}

QPrint::PrinterDataValues& PrinterSettings::GetDeferredValues() {
  if (!m_values) m_values = std::make_unique<QPrint::PrinterDataValues>();
  return *m_values;
}

const QPrint::PrinterDataValues::Entry* PrinterSettings::Deferred(const char16_t* name) const {
  if (!m_deferred || !m_values || !name) return nullptr;
  for (DWORD i = 0; i < m_values->count(); ++i)
    if (m_values->entries()[i]->name == name) return m_values->entries()[i];
  return nullptr;
}

bool PrinterSettings::SetString(const char16_t* name, const char16_t* text) {
  if (!name) return false;
  const std::u16string value = text ? text : u"";
  const DWORD size = DWORD((value.size() + 1) * 2);
  if (m_deferred) return GetDeferredValues().SetValue(name, REG_SZ, size, value.c_str());
  return m_printer && SetPrinterDataW(m_printer, const_cast<LPWSTR>(name), REG_SZ,
                                      reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())), size) == 0;
}

bool PrinterSettings::SetDword(const char16_t* name, DWORD value) {
  if (!name) return false;
  if (m_deferred) return GetDeferredValues().SetValue(name, REG_DWORD, 4, &value);
  return m_printer &&
         SetPrinterDataW(m_printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4) == 0;
}

bool PrinterSettings::GetString(const char16_t* name, std::u16string& text) {
  bool read = false;
  if (m_printer && name) {
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(m_printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed) == ERROR_MORE_DATA &&
        needed) {
      std::vector<BYTE> data(needed, 0);
      DWORD filled = 0;
      if (GetPrinterDataW(m_printer, const_cast<LPWSTR>(name), &type, data.data(), needed, &filled) == 0) {
        // Data of an odd size or without its terminator ends where it ends.
        text = QPrint::RegistryBytesToText(data.data(), std::min(filled, needed));
        read = true;
      }
    }
  }
  if (const auto* entry = Deferred(name)) {
    text = QPrint::RegistryBytesToText(static_cast<const BYTE*>(entry->data), entry->size);
    read = true;
  }
  return read;
}

bool PrinterSettings::GetDword(const char16_t* name, DWORD* value) {
  if (!value) return false;
  bool read = false;
  if (m_printer && name) {
    DWORD type = 0, needed = 0, number = 0;
    if (GetPrinterDataW(m_printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&number), 4,
                        &needed) == 0) {
      *value = number;
      read = true;
    }
  }
  if (const auto* entry = Deferred(name)) {
    DWORD number = 0;
    std::memcpy(&number, entry->data, entry->size < 4 ? entry->size : 4);
    *value = number;
    read = true;
  }
  return read;
}

bool PrinterSettings::DeleteValue(const char16_t* name) {
  if (!name || !m_printer) return false;
  BYTE probe[32];
  DWORD type = 0, needed = 0;
  const DWORD result = GetPrinterDataW(m_printer, const_cast<LPWSTR>(name), &type, probe, sizeof probe, &needed);
  if (result != 0 && result != ERROR_MORE_DATA) return false;
  return DeletePrinterDataW(m_printer, const_cast<LPWSTR>(name)) == 0;
}

bool PrinterSettings::FlushThroughMonitor() {
  if (!m_deferred || !m_values || m_values->empty()) return false;
  try {
    // The monitor takes each value with its key: the queue's own data key.
    // A plain name and its keyed form are one value there.
    auto keyedName = [](const std::u16string& name) {
      return name.find(u'\\') == std::u16string::npos ? u"PrinterDriverData\\" + name : name;
    };
    QPrint::PrinterDataValues keyed;
    for (DWORD i = 0; i < m_values->count(); ++i) {
      const auto* e = m_values->entries()[i];
      if (!keyed.SetValue(keyedName(e->name).c_str(), e->type, e->size, e->data)) return false;
    }
    if (WritePrinterDataThroughMonitor(m_printerName.c_str(), keyed)) {
      m_values.reset();
      return true;
    }
    // The monitor refuses a whole request when it may not write one of its
    // names: each value is offered on its own, so the ones it takes are
    // kept, and the refused ones are named.
    // The refused ones stay in the list for another try.
    m_refused.clear();
    auto left = std::make_unique<QPrint::PrinterDataValues>();
    for (DWORD i = 0; i < keyed.count(); ++i) {
      const auto* e = keyed.entries()[i];
      QPrint::PrinterDataValues one;
      if (one.SetValue(e->name.c_str(), e->type, e->size, e->data) &&
          WritePrinterDataThroughMonitor(m_printerName.c_str(), one))
        continue;
      m_refused.push_back(e->name);
      // The caller's own entries of the refused value, by name: the merged
      // list does not keep the caller's order.
      for (DWORD j = 0; j < m_values->count(); ++j) {
        const auto* own = m_values->entries()[j];
        if (keyedName(own->name) == e->name) left->SetValue(own->name.c_str(), own->type, own->size, own->data);
      }
    }
    m_values = left->empty() ? nullptr : std::move(left);
    return m_refused.empty();
  } catch (...) {
    return false;
  }
}

void PrinterSettings::DiscardDeferredValues() {
  if (m_deferred) m_values.reset();
}

void SetInstallStateMarker(DWORD state) {
  if (GetVolatileValue(hub::kExInstallReg) == kInstallerMarker) SetVolatileValue(hub::kInstallState, state);
}

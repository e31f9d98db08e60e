// The destinations a user printed to recently, per profile: a most-recently-
// used list of print paths stored under the profile's "Target History" key.
#pragma once
#include <list>
#include <memory>
#include <string>

#include "hub/jx_auto_ptr.h"
#include "hub/print_path.h"
#include "win32/registry.h"

namespace QPrint {

// Resolves an address of an older history entry; null (the default): the
// discovery services (ResolveAddressThroughServices).
using HistoryAddressResolver = std::unique_ptr<PrintPath> (*)(const std::u16string& address,
                                                              const std::u16string& nickname,
                                                              const std::u16string& displayString);
void SetHistoryAddressResolver(HistoryAddressResolver resolver);

class TargetHistory {
 public:
  using Entries = std::list<JXAutoPtr<PrintPath>>;

  // Opens its own handle on `key` (0 read, 1 write, 2 all access); without
  // one, Load gives an empty list and Save writes nothing.
  TargetHistory(HKEY key, int mode);
  ~TargetHistory();

  // Entries beyond the stored length, beyond the values the key holds or
  // beyond kMaxHistoryLength are not read; what was refused or left out is
  // told by problem() (empty when nothing was).
  bool Load();
  // False when a value could not be written (the error is kept).
  bool Save();
  void SetLimit(DWORD limit);
  bool MoveToFront(PrintPath* path);
  Entries::iterator Add(PrintPath* path);  // takes ownership
  bool Remove(PrintPath* path);
  bool Detach(PrintPath* path);
  std::u16string GetEntryText(Entries::const_iterator entry) const;
  // Gives the history another key (reopened in the given mode).
  void SetKey(HKEY key, int mode);
  void CloseKey();

  const Entries& entries() const { return m_entries; }
  DWORD limit() const { return m_limit; }
  LONG lastError() const { return m_lastError; }
  const std::u16string& problem() const { return m_problem; }
  bool memoryOnly = false;

  TargetHistory(const TargetHistory&) = delete;
  TargetHistory& operator=(const TargetHistory&) = delete;

 private:
  Entries m_entries;
  DWORD m_limit = 10;
  HKEY m_key = nullptr;
  int m_mode = 0;
  LONG m_lastError = 0;
  std::u16string m_problem;
};

// Far above any history a person keeps (the chooser's limit is ten).
inline constexpr DWORD kMaxHistoryLength = 1000;

// A stored entry's print path, or none: print-path XML, else (when it is not
// XML at all) an older "name=address" entry resolved through the services.
std::unique_ptr<PrintPath> LoadHistoryEntry(HKEY key, const std::u16string& valueName);

// A profile name makes a key below the user's settings: empty names and
// names holding "\" are refused.
bool IsValidProfileName(const std::u16string& name);

class HistoryProfile {
 public:
  HistoryProfile(const std::u16string& name, TargetHistory* history);
  virtual ~HistoryProfile();
  virtual std::u16string GetName() const { return m_name; }
  virtual TargetHistory* GetTargetHistory() { return m_history.get(); }

  // Only when renamable and the new name is a valid profile name: deletes
  // the keys of the old name and gives the history the new name's key.
  bool Rename(const std::u16string& newName);
  bool DeleteKeys();

  bool renamable = true;
  bool deleteKeysOnDestruction = false;

 private:
  std::u16string m_name;
  std::unique_ptr<TargetHistory> m_history;
};

}  // namespace QPrint

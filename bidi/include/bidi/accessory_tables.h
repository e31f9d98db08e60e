// Names under which multifunction devices report their finishing accessories,
// paired with the option keywords of the driver's GPD features.
#pragma once

struct AccessoryNameEntry {
  const char16_t* deviceName;  // as the device reports it
  const char16_t* keyword;     // the GPD option keyword
};

// Product classes that have tables.
inline constexpr int kAccessoryFamilyDedev = 1;
inline constexpr int kAccessoryFamilyZozuvizu = 3;

// Accessory kinds (numbering of the settings' accessory feature keywords).
inline constexpr int kAccessoryOutputBins = 0;
inline constexpr int kAccessoryPuncher = 1;
inline constexpr int kAccessoryFolder = 2;
inline constexpr int kAccessoryInserter = 3;
inline constexpr int kAccessoryLargeCapacityTray = 11;
inline constexpr int kAccessoryBypassTray = 12;

// Sets the constant table of one family and kind, in its fixed order, and its
// count; a null table and 0 for a family or kind without one.
void GetAccessoryNameTable(int kind, const AccessoryNameEntry** table, int* count, int family);

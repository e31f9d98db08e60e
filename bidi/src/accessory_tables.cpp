#include "bidi/accessory_tables.h"

#include <cstddef>

namespace {

// The device reports each installed accessory by its model name; the tables
// pair those names, exactly as devices send them, with the GPD option keyword.
// finishers (accessory output bins)
constexpr AccessoryNameEntry kFamily1Kind0[] = {
    {u"MX-FN19", u"MXFN19"},
    {u"MX-FN20", u"MXFN20"},
    {u"MX-FN21", u"MXFN21"},
    {u"MX-FN22", u"MXFN22"},
    {u"MX-FNX9", u"MXFNX9"},
    {u"MX-FN11", u"MXFN11"},
    {u"MX-FN10", u"MXFN10"},
    {u"MX-FN18", u"MXFN18"},
    {u"MX-FN17", u"MXFN17"},
};

// punch units
constexpr AccessoryNameEntry kFamily1Kind1[] = {
    {u"MX-PN12A", u"2Holes"},
    {u"MX-PN12B", u"3Holes"},
    {u"MX-PN12C", u"4Holes"},
    {u"MX-PN12D", u"4HolesWide"},
    {u"MX-PN13A", u"2Holes"},
    {u"MX-PN13B", u"3Holes"},
    {u"MX-PN13C", u"2or4Holes"},
    {u"MX-PN13D", u"4HolesWide"},
    {u"MX-PNX1A", u"2Holes"},
    {u"MX-PNX1B", u"3Holes"},
    {u"MX-PNX1C", u"4Holes"},
    {u"MX-PNX1D", u"4HolesWide"},
    {u"MX-PNX5A", u"2Holes"},
    {u"MX-PNX5B", u"3Holes"},
    {u"MX-PNX5C", u"4Holes"},
    {u"MX-PNX5D", u"4HolesWide"},
    {u"MX-PNX6A", u"2Holes"},
    {u"MX-PNX6B", u"3Holes"},
    {u"MX-PNX6C", u"4Holes"},
    {u"MX-PNX6D", u"4HolesWide"},
    {u"MX-PN11A", u"2Holes"},
    {u"MX-PN11B", u"3Holes"},
    {u"MX-PN11C", u"4Holes"},
    {u"MX-PN11D", u"4HolesWide"},
};

// fold unit
constexpr AccessoryNameEntry kFamily1Kind2[] = {
    {u"MX-FD10", u"MXFD10"},
};

// insertion unit
constexpr AccessoryNameEntry kFamily1Kind3[] = {
    {u"MX-CF11", u"MXCF11"},
};

// large-capacity trays
constexpr AccessoryNameEntry kFamily1Kind11[] = {
    {u"MX-LC13", u"MXLC13"},
    {u"MX-LCX3 N", u"MXLCX3N"},
    {u"MX-LC12", u"MXLC12"},
    {u"MX-LC11", u"MXLC11"},
    {u"MX-LC15", u"MXLC15"},
    {u"MX-LC16", u"MXLC16"},
};

// bypass trays
constexpr AccessoryNameEntry kFamily1Kind12[] = {
    {u"MX-MF10", u"MXMF10"},
    {u"MX-MF11", u"MXMF11"},
};

// finishers (accessory output bins)
constexpr AccessoryNameEntry kFamily3Kind0[] = {
    {u"CANON BOOKLET FINISHER-A1", u"BKLTFINA1"},
    {u"CANON STAPLE FINISHER-A1", u"STPLFINA1"},
    {u"CANON BOOKLET FINISHER-D1", u"BKLTFIND1"},
    {u"CANON STAPLE FINISHER-D1", u"STPLFIND1"},
    {u"CANON BOOKLET FINISHER-B1", u"BKLTFINB1"},
    {u"CANON STAPLE FINISHER-B1", u"STPLFINB1"},
    {u"CANON BOOKLET FINISHER-E1", u"BKLTFINE1"},
    {u"CANON STAPLE FINISHER-E1", u"STPLFINE1"},
    {u"CANON INNER FINISHER-A1", u"INFINA1"},
    {u"CANON BOOKLET FINISHER-C1", u"BKLTFINC1"},
    {u"CANON STAPLE FINISHER-C1", u"STPLFINC1"},
    {u"CANON INNER STAPLE FINISHER", u"INFIND1"},
    {u"CANON STAPLE FINISHER", u"STPLFING1"},
    {u"CANON BOOKLET FINISHER", u"BKLTFING1"},
    {u"CANON BOOKLET FINISHER-N1", u"BKLTFINN1"},
    {u"CANON STAPLE FINISHER-N1", u"STPLFINN1"},
    {u"CANON BOOKLET FINISHER-Q1", u"BKLTFINQ1"},
    {u"CANON STAPLE FINISHER-Q1", u"STPLFINQ1"},
    {u"CANON BOOKLET FINISHER-P1", u"BKLTFINP1"},
    {u"CANON STAPLE FINISHER-P1", u"STPLFINP1"},
    {u"CANON BOOKLET FINISHER-K1", u"BKLTFINK1"},
    {u"CANON STAPLE FINISHER-K1", u"STPLFINK1"},
    {u"CANON BOOKLET FINISHER-L1", u"BKLTFINL1"},
    {u"CANON STAPLE FINISHER-L1", u"STPLFINL1"},
    {u"CANON BOOKLET FINISHER-J1", u"BKLTFINJ1"},
    {u"CANON STAPLE FINISHER-J1", u"STPLFINJ1"},
    {u"CANON INNER FINISHER-E1", u"INFINE1"},
    {u"CANON BOOKLET FINISHER-V1", u"BKLTFINV1"},
    {u"CANON STAPLE FINISHER-V1", u"STPLFINV1"},
    {u"CANON BOOKLET FINISHER-W1 PRO", u"BKLTFINW1PRO"},
    {u"CANON STAPLE FINISHER-W1 PRO", u"STPLFINW1PRO"},
    {u"CANON BOOKLET FINISHER-X1", u"BKLTFINX1"},
    {u"CANON STAPLE FINISHER-X1", u"STPLFINX1"},
    {u"CANON STAPLE FINISHER-Y1", u"STPLFINY1"},
    {u"CANON BOOKLET FINISHER-Y1", u"BKLTFINY1"},
    {u"CANON INNER FINISHER-H1", u"INFINH1"},
    {u"CANON INNER 2WAY TRAY", u"IN2WTRAY"},
};

// punch units
constexpr AccessoryNameEntry kFamily3Kind1[] = {
    {u"CANON EXTERNAL 2 HOLE PUNCHER-A1", u"2Holes"},
    {u"CANON EXTERNAL 2/3 HOLE PUNCHER-A1", u"2or3Holes"},
    {u"CANON EXTERNAL 2/4 HOLE PUNCHER-A1", u"2or4Holes"},
    {u"CANON EXTERNAL 4 HOLE PUNCHER-A1", u"4Holes"},
    {u"CANON EXTERNAL 2 HOLE PUNCHER-B1", u"2Holes"},
    {u"CANON EXTERNAL 2/3 HOLE PUNCHER-B1", u"2or3Holes"},
    {u"CANON EXTERNAL 2/4 HOLE PUNCHER-B1", u"2or4Holes"},
    {u"CANON EXTERNAL 4 HOLE PUNCHER-B1", u"4Holes"},
    {u"CANON PUNCHER UNIT-BE1", u"2Holes"},
    {u"CANON PUNCHER UNIT-BF1", u"2or3Holes"},
    {u"CANON PUNCHER UNIT-BG1", u"2or4Holes"},
    {u"CANON PUNCHER UNIT-BH1", u"4Holes"},
    {u"CANON PUNCH UNIT (2-HOLE)", u"2Holes"},
    {u"CANON PUNCH UNIT (2/3-HOLE)", u"2or3Holes"},
    {u"CANON PUNCH UNIT (2/4-HOLE)", u"2or4Holes"},
    {u"CANON PUNCH UNIT (4S-HOLE)", u"4Holes"},
    {u"CANON EXTERNAL 2 HOLE PUNCHER-B2", u"2Holes"},
    {u"CANON EXTERNAL 2/3 HOLE PUNCHER-B2", u"2or3Holes"},
    {u"CANON EXTERNAL 2/4 HOLE PUNCHER-B2", u"2or4Holes"},
    {u"CANON EXTERNAL 4 HOLE PUNCHER-B2", u"4Holes"},
    {u"CANON PUNCH UNIT-BS1", u"2or3Holes"},
    {u"CANON PUNCH UNIT-BT1", u"2or4Holes"},
    {u"CANON PUNCH UNIT-BU1", u"4Holes"},
    {u"Canon Puncher Unit-BS1", u"2or3Holes"},
    {u"Canon Puncher Unit-BT1", u"2or4Holes"},
    {u"Canon Puncher Unit-BU1", u"4Holes"},
    {u"CANON 2/3 HOLE PUNCHER UNIT-A1", u"2or3Holes"},
    {u"CANON 2/4 HOLE PUNCHER UNIT-A1", u"2or4Holes"},
    {u"CANON 4 HOLE PUNCHER UNIT-A1", u"4Holes"},
    {u"CANON INNER 2/3 HOLE PUNCHER-B1", u"2or3Holes"},
    {u"CANON INNER 2/4 HOLE PUNCHER-B1", u"2or4Holes"},
    {u"CANON INNER 4 HOLE PUNCHER-B1", u"4Holes"},
};

// fold units
constexpr AccessoryNameEntry kFamily3Kind2[] = {
    {u"CANON PAPER FOLDING UNIT-G1", u"PFUG1"},
    {u"CANON PAPER FOLDING UNIT-H1", u"PFUH1"},
    {u"CANON DOCUMENT INSERTION/FOLDING UNIT-G1", u"DIFUG1"},
    {u"CANON DOCUMENT INSERTION/FOLDING UNIT-H1", u"DIFUH1"},
    {u"CANON PAPER FOLDING UNIT-J1", u"PFUJ1"},
    {u"CANON DOCUMENT INSERTION/FOLDING UNIT-J1", u"DIFUJ1"},
};

// insertion units
constexpr AccessoryNameEntry kFamily3Kind3[] = {
    {u"CANON DOCUMENT INSERTION UNIT-H1", u"DIUH1"},
    {u"CANON DOCUMENT INSERTION UNIT-K1", u"DIUK1"},
    {u"CANON DOCUMENT INSERTION UNIT-J1", u"DIUJ1"},
    {u"CANON DOCUMENT INSERTION UNIT-G1", u"DIUJ1"},
    {u"CANON DOCUMENT INSERTION/FOLDING UNIT-G1", u"DIFUG1"},
    {u"CANON DOCUMENT INSERTION UNIT-L1", u"DIUL1"},
    {u"CANON DOCUMENT INSERTION/FOLDING UNIT-H1", u"DIFUH1"},
    {u"CANON DOCUMENT INSERTION UNIT-N1", u"DIUN1"},
    {u"CANON DOCUMENT INSERTION/FOLDING UNIT-J1", u"DIFUJ1"},
    {u"CANON DOCUMENT INSERTION UNIT-P1", u"DIUP1"},
};

struct TableRow {
  int family;
  int kind;
  const AccessoryNameEntry* table;
  size_t count;
};

#define TOV_TABLE(f, k) {f, k, kFamily##f##Kind##k, sizeof(kFamily##f##Kind##k) / sizeof(AccessoryNameEntry)}
constexpr TableRow kTables[] = {
    TOV_TABLE(1, 0),
    TOV_TABLE(1, 1),
    TOV_TABLE(1, 2),
    TOV_TABLE(1, 3),
    TOV_TABLE(1, 11),
    TOV_TABLE(1, 12),
    TOV_TABLE(3, 0),
    TOV_TABLE(3, 1),
    TOV_TABLE(3, 2),
    TOV_TABLE(3, 3),
};
#undef TOV_TABLE

}  // namespace

void GetAccessoryNameTable(int kind, const AccessoryNameEntry** table, int* count, int family) {
  const AccessoryNameEntry* found = nullptr;
  int foundCount = 0;
  for (const TableRow& row : kTables) {
    if (row.family == family && row.kind == kind) {
      found = row.table;
      foundCount = static_cast<int>(row.count);
      break;
    }
  }
  if (table != nullptr) *table = found;
  if (count != nullptr) *count = foundCount;
}

// The finishing tables of the feature engine: the small codes the page
// previews and the tabs understand for each stapling, punching, folding and
// output-accessory option of every keyword family, the option lists the
// availability maps offer, the stapling-against-punching conflicts and the
// rows that translate a finishing position when the sheet, the paper or the
// folding changes. The engine reads the tree and answers through these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace finishing {

// Keyword families of the code tables.
enum Column : int { kStandardColumn = 0, kDedevColumn = 1, kZozuvColumn = 2 };

// The staple position code of a stapling option (0: none or unknown).
int32_t StapleCode(Column column, std::u16string_view option);
// The punch edge code (0 none or unknown, 1 left, 2 right, 3 top, 4 bottom,
// 5 left or top with preview, 6 left or top). The family columns compare
// exactly, the standard column ignores case.
int32_t PunchEdgeCode(Column column, std::u16string_view option);
// The fold code of the preview (0: no fold); the first rules of the engine
// ("In-Bi-Fold", "2OnAbv", "Default") are not part of the tables.
int32_t FoldCode(Column column, std::u16string_view option);
// The output accessory code of an option for a product class, or -1.
int32_t OutputAccessoryCode(int32_t productClass, std::u16string_view option);
// 1 or 2 for a document-insertion unit option, else -1 (exact).
int32_t DocInsertionUnitCode(std::u16string_view option);

// The options a family's folding or punching map offers. `paperCase` for
// punching: 0 the base row, 1 Letter or A4 (class 1) / not legal-or-larger
// (class 3), 2 Z-fold on large paper.
std::vector<const char16_t*> FoldingRows(int32_t productClass, bool portraitSheet);
std::vector<const char16_t*> PunchingRows(int32_t productClass, int32_t unit, int paperCase, bool portraitSheet);

// A pair of options that may not be selected together.
struct Pair {
  const char16_t* first;
  const char16_t* second;
};
struct ConflictTable {
  Pair header;  // the features of the first and of the second column
  std::vector<Pair> rows;
};
// Classes 1 and 3 only; other classes give an empty table.
const ConflictTable& Conflicts(int32_t productClass, bool portraitSheet);

// Remap rows (A, B). Searched with direction true: the row whose B is the
// current option gives A; with false the row whose A is the option gives B.
struct RemapTable {
  std::vector<Pair> rows;
  bool direction = true;
};
// The rows for a kind (4 folding, 6 punching) by the paper group and unit.
std::vector<Pair> RemapRows(int32_t productClass, int kind, bool letterOrA4, bool legalOrLedger, int32_t unit);
// The rows for a paper-group change (extra 1) or a folding change (extra 2);
// `paperDirection` is the class's paper test (class 1 Letter-or-A4, class 3
// not legal-or-larger), `zFold` whether a Z-fold is selected.
RemapTable RemapRowsExtra(int32_t productClass, int kind, int extra, bool paperDirection, bool zFold, int32_t unit);
// The target of `option` in the rows, or null.
const char16_t* FindRemapTarget(const std::vector<Pair>& rows, bool direction, std::u16string_view option);

// The punch-hole class of a "Punching" option (0 none or unknown, 1 two,
// 2 three, 3 four, 4 four Swedish); the extended form knows the combined
// two-or-three and two-or-four positions as two holes.
int32_t PunchHoleClass(std::u16string_view option, bool extended);

}  // namespace finishing

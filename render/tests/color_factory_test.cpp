// The colour transformation factory: kinds by name and the exact failure
// lines, the packed table layout, the base precisions' failures.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "render/color/color_transform.h"

namespace {

// Checks which colour transformation CreateColorTransformation builds for a name, grid and input
// count, and the exact text it writes when it refuses. Packed makes uniform tables of the right
// size, and CollectedStreams gathers the error and description texts that the tests compare whole.
// The parameterised test runs through kFactoryCases; the ColorTable tests call Load directly to
// check layout and limits. The last tests cover precisions a kind does not implement, the base
// class's own messages, and calls made without streams.
size_t Nodes(int grid, int inputs) {
  size_t n = 1;
  for (int i = 0; i < inputs; ++i) n *= grid;
  return n;
}

// A packed table of `outputs` channels whose nodes all hold `value`.
std::vector<uint8_t> Packed(int grid, int inputs, int outputs, uint8_t value = 100) {
  // Channels follow the node count: grid 17 with 3 inputs and 3 outputs gives 4913 * 3 = 14739
  // bytes.
  return std::vector<uint8_t>(Nodes(grid, inputs) * outputs, value);
}

// One call of the factory and its result. A row has either a description and no error text, or a
// null description and the error line expected.
struct FactoryCase {
  // Null leaves the choice of kind to the factory, which then goes by grid and input count.
  const char* name;
  int grid;
  int inputs;
  const char* description;  // what the built kind describes, or null
  const char* error;        // the error stream's text
};

// GoogleTest finds this overload through the argument's type and uses it to print a failing
// parameter. The null check is needed because a null char pointer must not be streamed.
void PrintTo(const FactoryCase& c, std::ostream* os) {
  *os << (c.name ? c.name : "(no name)") << " grid " << c.grid << " inputs " << c.inputs;
}

class FactoryByName : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(FactoryByName, BuildsTheKindOrWritesTheFailure) {
  const FactoryCase& c = GetParam();
  const std::vector<uint8_t> bytes = Packed(c.grid, c.inputs, 3);
  // Declared before the transformation, so it is destroyed after it; Describe still writes here
  // long after the factory has returned.
  CollectedStreams streams;
  std::unique_ptr<ColorTransformation> t(
      CreateColorTransformation(bytes.data(), c.grid, c.inputs, 1, 3, c.name, &streams));
  // Compared before the branch, so a successful build must also have written no error.
  EXPECT_EQ(streams.errors, c.error);
  if (c.description == nullptr) {
    EXPECT_EQ(t, nullptr);
    return;
  }
  ASSERT_NE(t, nullptr);
  t->Describe();
  EXPECT_EQ(streams.output, c.description);
}

// Rows pin down how name, grid and inputs combine. Without a name, 3 inputs give z7_tetrahedral
// and 4 give z7_radial, except that grid 17 with 4 inputs gives z3_radial. Some kinds tie the grid
// to the inputs: fusion takes 17 with 3 inputs and 9 with 4, and so does nexil. Names match in
// lower case only. The error text depends on which check refuses first, so reordering checks in
// the factory can break rows here.
const FactoryCase kFactoryCases[] = {
    // The automatic choice.
    {nullptr, 17, 4, "(z3_radial:17, 4D -> 3D)", ""},
    {nullptr, 9, 3, "(z7_tetrahedral:9, 3D -> 3D)", ""},
    {nullptr, 17, 3, "(z7_tetrahedral:17, 3D -> 3D)", ""},
    {nullptr, 33, 3, "(z7_tetrahedral:33, 3D -> 3D)", ""},
    {nullptr, 9, 4, "(z7_radial:9, 4D -> 3D)", ""},
    {nullptr, 33, 4, "(z7_radial:33, 4D -> 3D)", ""},
    {nullptr, 5, 3, nullptr, "Unsupported Z7_Tetrahedral dimension\n"},
    {nullptr, 5, 4, nullptr, "Unsupported Z7_Radial dimension\n"},
    {nullptr, 17, 2, nullptr, "Unsupported input dimension (2) for this table type\n"},
    // Radial family.
    {"z7_radial", 17, 3, "(z7_radial:17, 3D -> 3D)", ""},
    {"z7_radial", 17, 4, "(z7_radial:17, 4D -> 3D)", ""},
    {"z7_radial", 9, 3, "(z7_radial:9, 3D -> 3D)", ""},
    {"z7_radial", 33, 3, "(z7_radial:33, 3D -> 3D)", ""},
    {"z7_radial", 65, 3, nullptr, "Unsupported Z7_Radial dimension\n"},
    {"z7_radial", 9, 2, nullptr, "ColorTransformation::'unknown' - input dimension must be 3 or 4\n"},
    {"z7_radial5b", 17, 3, "(z7_radial5b:17, 3D -> 3D)", ""},
    {"z7_radial5b", 9, 3, nullptr, "ColorTransformation::Z7_Radial - table must be dimension 17\n"},
    {"z3_radial", 17, 3, "(z3_radial:17, 3D -> 3D)", ""},
    {"z3_radial", 9, 4, nullptr, "Unsupported Z3_Radial dimension\n"},
    {"radial", 17, 3, "(radial:17, 3D -> 3D)", ""},
    {"radial", 9, 3, nullptr, "ColorTransformation::Radial - table must be dimension 17\n"},
    {"radial", 17, 2, nullptr, "ColorTransformation::Radial - input dimension must be 3 or 4\n"},
    {"radial2", 9, 3, "(radial2:9, 3D -> 3D)", ""},
    {"radial2", 2, 4, "(radial2:2, 4D -> 3D)", ""},
    {"radial2", 5, 3, nullptr, "ColorTransformation::'unknown' - table must be dimension 9, 17, 33, 65, 129 or 256\n"},
    // Tetrahedral and trilinear.
    {"z7_tetrahedral", 17, 4, "(z7_tetrahedral:17, 4D -> 3D)", ""},
    {"z7_tetrahedral", 9, 4, "(z7_tetrahedral:9, 4D -> 3D)", ""},
    {"z7_tetrahedral", 5, 3, nullptr, "Unsupported Z7_Tetrahedral dimension\n"},
    {"z7_tetrahedral5b", 17, 3, "(z7_tetrahedral5b:17, 3D -> 3D)", ""},
    {"z7_tetrahedral5b", 17, 4, nullptr, "ColorTransformation::Z7_Tetrahedral5b - input dimension must be 3\n"},
    {"z7_trilinear", 17, 3, "(z7_trilinear:17, 3D -> 3D)", ""},
    {"z7_trilinear5b", 17, 4, "(z7_trilinear5b:17, 4D -> 3D)", ""},
    {"z7_trilinear", 9, 3, nullptr, "ColorTransformation::Z7_Trilinear - table must be dimension 17\n"},
    {"key_tetrahedral", 17, 3, "(key_tetrahedral:17, 3D -> 3D)", ""},
    {"key_tetrahedral", 17, 2, nullptr, "ColorTransformation::KEY_Tetrahedral - input dimension must be 3 or 4\n"},
    {"nexil", 17, 3, "(nexil:17, 3D -> 3D)", ""},
    {"nexil", 9, 4, "(nexil:9, 4D -> 3D)", ""},
    {"nexil", 33, 3, nullptr, "Unsupported Nexil dimension\n"},
    {"nexil", 17, 4, nullptr, "ColorTransformation::Nexil - input dimension must be 3D\n"},
    // Fusion.
    {"fusion", 17, 3, "(fusion3d:17, 3D->3D, last, 10b table)", ""},
    {"fusion", 9, 4, "(fusion4d:9, 4D->3D, last, 10b table)", ""},
    {"fusion", 2, 5, nullptr, "Unsupported input dimension (5) for fusion interpolators.\n"},
    {"fusion", 9, 3, nullptr, "ColorTransformation::Fusion3D - table must be dimension 17\n"},
    {"fusion", 17, 4, nullptr, "ColorTransformation::Fusion4D - table must be dimension 9\n"},
    // Names that are no multi-dimensional kind, and names in capitals.
    {"linear", 17, 3, nullptr, "Unknown interpolator type 'linear'\n"},
    {"cubic", 17, 3, nullptr, "Unknown interpolator type 'cubic'\n"},
    {"cubicsubdivision", 17, 3, nullptr, "Unknown interpolator type 'cubicsubdivision'\n"},
    {"trilinear", 17, 3, nullptr, "Unknown interpolator type 'trilinear'\n"},
    {"matrix", 17, 3, nullptr, "Unknown interpolator type 'matrix'\n"},
    {"tolvainklimit", 17, 3, nullptr, "Unknown interpolator type 'tolvainklimit'\n"},
    {"test", 17, 3, nullptr, "Unknown interpolator type 'test'\n"},
    {"Z7_RADIAL", 17, 3, nullptr, "Unknown interpolator type 'Z7_RADIAL'\n"},
    {"Z7_Radial", 17, 3, nullptr, "Unknown interpolator type 'Z7_Radial'\n"},
    {"", 17, 3, nullptr, "Unknown interpolator type ''\n"},
};

// Each row becomes a test of its own, so one wrong row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Kinds, FactoryByName, ::testing::ValuesIn(kFactoryCases));

// Readiness belongs to the kind and not to a successful build: all ten are built from the same
// 17-grid table, yet only the z7 radial and tetrahedral ones, with their 5b forms, report ready.
// The z7 prefix alone does not decide it, as z7_trilinear shows.
TEST(ColorFactory, ReadyFlagByKind) {
  const std::vector<uint8_t> bytes = Packed(17, 3, 3);
  struct Case {
    const char* name;
    bool ready;
  } cases[] = {{"z7_radial", true},      {"z7_radial5b", true},     {"z7_tetrahedral", true},
               {"z7_tetrahedral5b", true}, {"radial", false},        {"z3_radial", false},
               {"z7_trilinear", false},  {"key_tetrahedral", false}, {"nexil", false},
               {"fusion", false}};
  for (const Case& c : cases) {
    std::unique_ptr<ColorTransformation> t(CreateColorTransformation(bytes.data(), 17, 3, 1, 3, c.name));
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->IsReady(), c.ready) << c.name;
  }
}

TEST(ColorTable, PackedLayoutPutsChannelsOneAfterAnother) {
  // 3 channels of 17^3 nodes: 14739 bytes, channel 1 from byte 4913.
  std::vector<uint8_t> bytes(14739);
  // The pattern differs at the channel borders: byte 4913 holds 4913 % 251 = 144, while byte 0
  // holds 0. A channel pointer with a wrong offset would therefore read another value.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  ColorTable table;
  ASSERT_TRUE(table.Load(bytes.data(), 17, 3, 1, 3));
  EXPECT_EQ(table.NodeCount(), 4913);
  EXPECT_EQ(table.FormatCode(), 1);
  EXPECT_FALSE(table.OneDimensional());
  EXPECT_EQ(table.Channels()[0][4912], 4912 % 251);
  EXPECT_EQ(table.Channels()[1][0], 4913 % 251);
  EXPECT_EQ(table.Channels()[2][4912], 14738 % 251);
  // Entries after the last loaded channel stay null.
  EXPECT_EQ(table.Channels()[3], nullptr);
}

TEST(ColorTable, NodeCountOfOneAxisIsTheGrid) {
  // Sized by hand as 7 nodes for 2 channels, because Nodes would return 1 for zero inputs while
  // the table counts 7.
  std::vector<uint8_t> bytes(7 * 2, 9);
  for (int inputs : {0, 1}) {
    ColorTable table;
    ASSERT_TRUE(table.Load(bytes.data(), 7, inputs, 1, 2));
    EXPECT_EQ(table.NodeCount(), 7);
  }
}

TEST(ColorTable, RefusesMoreThanTwelveChannels) {
  // Grid 2 with 3 inputs has 8 nodes, so the buffer does hold 13 full channels and only their
  // number can be the reason for the refusal.
  std::vector<uint8_t> bytes(8 * 13, 1);
  CollectedStreams streams;
  ColorTable table;
  EXPECT_FALSE(table.Load(bytes.data(), 2, 3, 1, 13, &streams));
  EXPECT_EQ(streams.errors, "ColorTable::load() - output dimension exceeds 12\n");
  // A refused load leaves no channel pointer behind.
  EXPECT_EQ(table.Channels()[0], nullptr);
  // The factory passes the refusal on as a null result instead of returning a transformation with
  // an empty table.
  std::unique_ptr<ColorTransformation> t(CreateColorTransformation(bytes.data(), 2, 3, 1, 13, "radial2"));
  EXPECT_EQ(t, nullptr);
}

TEST(ColorTable, RefusesAGridWhoseNodesDoNotFitAnIndex) {
  CollectedStreams streams;
  ColorTable table;
  // 256^4 is 2^32 nodes, more than a 32-bit index can count. One byte is enough as the source
  // because Load must refuse before it reads any node.
  uint8_t one = 0;
  EXPECT_FALSE(table.Load(&one, 256, 4, 1, 1, &streams));
  EXPECT_EQ(streams.errors, "ColorTable::load() - unable to allocate memory\n");
}

// The operation is a key that the loop below turns into a call; the line is the whole error text
// that call must write.
struct BaseFailureCase {
  const char* operation;
  const char* line;
};

TEST(ColorTransformationBase, UnimplementedPrecisionsFailAndConvertNothing) {
  const std::vector<uint8_t> bytes = Packed(17, 3, 3);
  CollectedStreams streams;
  std::unique_ptr<ColorTransformation> t(CreateColorTransformation(bytes.data(), 17, 3, 1, 3, "z7_radial", &streams));
  ASSERT_NE(t, nullptr);
  const BaseFailureCase cases[] = {
      {"16", "ColorTransformation::Z7_Radial - 16 bit transformation not defined\n"},
      {"16ot", "ColorTransformation::Z7_Radial - 16 bit transformation with OT not defined\n"},
      {"8ot", "ColorTransformation::Z7_Radial - 8 bit transformation witn OT not defined\n"},
      {"float", "ColorTransformation::Z7_Radial - Floating point transformation not defined\n"},
  };
  for (const BaseFailureCase& c : cases) {
    // The stream keeps adding text, so without clearing, the second case would be compared with
    // two lines.
    streams.errors.clear();
    // The outputs start at 7 so that a call that writes a result before failing is noticed.
    uint16_t in16[3] = {1, 2, 3}, out16[3] = {7, 7, 7};
    uint8_t in8[3] = {1, 2, 3}, out8[3] = {7, 7, 7};
    double inf[3] = {0.1, 0.2, 0.3}, outf[3] = {7, 7, 7};
    const std::string op = c.operation;
    // Starts as true so that an operation matching none of the branches fails the test instead of
    // passing unnoticed.
    bool done = true;
    if (op == "16") done = t->Transform16(in16, out16);
    // The null output table is harmless only because the call fails before using it.
    if (op == "16ot") done = t->Transform16WithOutputTable(in16, out16, nullptr);
    if (op == "8ot") done = t->Transform8WithOutputTable(in8, out8, nullptr);
    if (op == "float") done = t->TransformFloat(inf, outf);
    EXPECT_FALSE(done) << op;
    EXPECT_EQ(streams.errors, c.line) << op;
    EXPECT_EQ(out16[0], 7);
    EXPECT_EQ(out8[0], 7);
    EXPECT_EQ(outf[0], 7);
  }
}

TEST(ColorTransformationBase, FailWithExtraTexts) {
  CollectedStreams streams;
  ColorTransformation named("Kind", 3, 3, &streams);
  // Fail puts the kind's name in front, joins the extra texts without separators and ends the
  // line, which gives bad word 'x' here.
  named.Fail("bad word ", "'x", "'");
  // A null name appears as 'unknown' in both the failure and the description.
  ColorTransformation anonymous(nullptr, 3, 4, &streams);
  anonymous.Fail("oops");
  EXPECT_EQ(streams.errors, "ColorTransformation::Kind - bad word 'x'\nColorTransformation::'unknown' - oops\n");
  // The base class converts nothing itself and returns false without touching the null pointers.
  // It comes after the comparison of the errors, so any text it writes does not matter.
  EXPECT_FALSE(named.Transform8(nullptr, nullptr));
  anonymous.Describe();
  named.Describe();
  // Describe adds no line end, so the two descriptions run together in the order of the calls.
  EXPECT_EQ(streams.output, "'unknown' 3 to 4 transformationKind 3 to 3 transformation");
}

TEST(ColorFactory, WithoutStreamsTheTextsAreDropped) {
  const std::vector<uint8_t> bytes = Packed(17, 3, 3);
  std::unique_ptr<ColorTransformation> t(CreateColorTransformation(bytes.data(), 17, 3, 1, 3, "nope"));
  EXPECT_EQ(t, nullptr);
  std::unique_ptr<ColorTransformation> r(CreateColorTransformation(bytes.data(), 17, 3, 1, 3, "z7_radial"));
  ASSERT_NE(r, nullptr);
  // An unimplemented precision must still return false when there is no stream to take its
  // message.
  EXPECT_FALSE(r->Transform16(nullptr, nullptr));
}

}  // namespace

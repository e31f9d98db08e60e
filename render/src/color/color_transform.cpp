/*
 * Turns a block of table bytes and an interpolator name into a ready-built conversion object, and
 * supplies the base behaviour such objects share. CreateColorTransformation loads the bytes into a
 * temporary ColorTable, maps the name to a code and lets Build pick a class by code, grid size and
 * input count. The table is destroyed when the factory returns, so a class must copy what it needs
 * while it is constructed. Refusals are reported through the optional LibraryStreams pointer and
 * recorded in the object, and the factory answers them with a null pointer. On success the caller
 * owns the returned object.
 */
#include "render/color/color_transform.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "render/color/color_interpolators.h"

namespace {

// Streams are optional throughout: with a null pointer, messages are dropped and the outcome is
// unchanged.
void WriteTo(LibraryStreams* streams, std::string_view text) {
  if (streams) streams->WriteError(text);
}

// The largest node count a table may have: the channel tables are indexed
// with int.
constexpr long long kMaxNodes = std::numeric_limits<int32_t>::max();

}  // namespace

// ---- ColorTable ----------------------------------------------------------

ColorTable::~ColorTable() { Release(); }

// Resets each pointer after deleting it, so Load may release on failure and the destructor can run
// later without a double delete.
void ColorTable::Release() {
  for (int i = 0; i < kMaxColorChannels; ++i) {
    delete[] channels_[i];
    channels_[i] = nullptr;
    delete[] outputTables_[i];
    outputTables_[i] = nullptr;
  }
}

// The length of bytes is not known here: the caller must supply outputDimension * nodes bytes, for
// example 3 * 4913 = 14739 for three channels on a 17-node grid with three inputs.
bool ColorTable::Load(const uint8_t* bytes, int gridSize, int inputDimension, int formatCode, int outputDimension,
                      LibraryStreams* streams) {
  inputDimension_ = inputDimension;
  outputDimension_ = outputDimension;
  formatCode_ = formatCode;
  gridSize_ = gridSize;
  oneDimensional_ = 0;
  long long nodes = gridSize;
  if (inputDimension > 1) {
    nodes = 1;
    // Stops as soon as the limit is passed, so the product cannot overflow: a factor within the
    // limit times an int still fits long long. A grid of 256 with four inputs reaches 2^32 and is
    // refused below.
    for (int i = 0; i < inputDimension && nodes <= kMaxNodes; ++i) nodes *= gridSize;
  }
  // Channels beyond the twelve slots would be written past the table, and a
  // grid that does not fit an index cannot be held: both are refused, and so
  // is a table without bytes.
  if (outputDimension < 0 || outputDimension > kMaxColorChannels) {
    Release();
    nodeCount_ = 0;
    WriteTo(streams, "ColorTable::load() - output dimension exceeds 12\n");
    return false;
  }
  // The sign of gridSize needs its own test, because an even number of negative factors gives a
  // positive product.
  if (gridSize < 0 || nodes < 0 || nodes > kMaxNodes) {
    Release();
    nodeCount_ = 0;
    WriteTo(streams, "ColorTable::load() - unable to allocate memory\n");
    return false;
  }
  // The narrowing is exact only because the limit was tested above.
  nodeCount_ = static_cast<int>(nodes);
  if (bytes == nullptr && nodeCount_ > 0 && outputDimension > 0) {
    Release();
    WriteTo(streams, "ColorTable::load() - no table data\n");
    return false;
  }
  for (int c = 0; c < outputDimension; ++c) {
    delete[] channels_[c];
    // The nothrow form reports failure as null, so the channels allocated so far can be released
    // and the error written. An empty table still gets one element, which keeps the pointer
    // non-null.
    channels_[c] = new (std::nothrow) int32_t[nodeCount_ > 0 ? nodeCount_ : 1];
    if (channels_[c] == nullptr) {
      Release();
      WriteTo(streams, "ColorTable::load() - unable to allocate memory\n");
      return false;
    }
    // The bytes hold one whole channel after another. The product is formed in size_t because it
    // can exceed int for large grids.
    const uint8_t* source = bytes + static_cast<size_t>(c) * nodeCount_;
    // Widening from uint8_t keeps each entry in 0..255, so tables that come through the factory
    // satisfy the range checks of the interpolators.
    for (int n = 0; n < nodeCount_; ++n) channels_[c][n] = source[n];
  }
  return true;
}

// ---- ColorTransformation -------------------------------------------------

ColorTransformation::ColorTransformation(const char* name, int inputDimension, int outputDimension,
                                         LibraryStreams* streams)
    : hasName_(name != nullptr),
      inputDimension_(inputDimension),
      outputDimension_(outputDimension),
      streams_(streams) {
  // A null name is remembered in hasName_, which makes messages say 'unknown'.
  if (name) name_ = name;
}

ColorTransformation::~ColorTransformation() = default;

bool ColorTransformation::IsReady() const { return ready_ != 0; }

// The base versions of the conversions report an error and return false without touching the
// output. A kind overrides those it supports, so callers must check the result.
bool ColorTransformation::TransformFloat(const double*, double*) {
  Fail("Floating point transformation not defined");
  return false;
}

bool ColorTransformation::Transform16WithOutputTable(const uint16_t*, uint16_t*, const ColorTable*) {
  Fail("16 bit transformation with OT not defined");
  return false;
}

bool ColorTransformation::Transform16(const uint16_t*, uint16_t*) {
  Fail("16 bit transformation not defined");
  return false;
}

bool ColorTransformation::Transform8WithOutputTable(const uint8_t*, uint8_t*, const ColorTable*) {
  Fail("8 bit transformation witn OT not defined");
  return false;
}

bool ColorTransformation::Transform8(const uint8_t*, uint8_t*) {
  Fail("8 bit transformation not defined");
  return false;
}

void ColorTransformation::Describe() {
  std::string text = hasName_ ? name_ : std::string("'unknown'");
  text += " " + std::to_string(inputDimension_) + " to " + std::to_string(outputDimension_) + " transformation";
  WriteOutput(text);
}

// Only writes the message, for example "ColorTransformation::Nexil9 - table must be dimension 9".
// It does not change the object's state, which is why constructors call SetConstructionFailed() as
// well.
void ColorTransformation::Fail(std::string_view message, std::string_view extra1, std::string_view extra2) {
  std::string line = "ColorTransformation::";
  line += hasName_ ? name_ : std::string("'unknown'");
  line += " - ";
  line += message;
  line += extra1;
  line += extra2;
  line += "\n";
  WriteError(line);
}

void ColorTransformation::WriteOutput(std::string_view text) {
  if (streams_) streams_->WriteOutput(text);
}

void ColorTransformation::WriteError(std::string_view text) {
  if (streams_) streams_->WriteError(text);
}

// The head brings the opening parenthesis and the colon. "(nexil:" with grid 9, four inputs and
// three outputs prints "(nexil:9, 4D -> 3D)".
void ColorTransformation::DescribeGrid(std::string_view head, int gridSize) {
  std::string text(head);
  text += std::to_string(gridSize) + ", " + std::to_string(inputDimension_) + "D -> " +
          std::to_string(outputDimension_) + "D)";
  WriteOutput(text);
}

// ---- The factory -----------------------------------------------------------

namespace {

enum KindCode {
  kUnknown = 0,
  kAutomatic = 1,
  kLinear = 2,
  kCubic = 3,
  kRadial = 4,
  kRadial2 = 5,
  kCubicSubdivision = 6,
  kTrilinear = 7,
  kZ7Tetrahedral = 8,
  kZ7Tetrahedral5b = 10,
  kZ7Trilinear = 11,
  kZ7Trilinear5b = 12,
  kZ7Radial = 13,
  kZ7Radial5b = 14,
  kKeyTetrahedral = 15,
  kZ3Radial = 16,
  kMatrix = 17,
  kNexil = 18,
  kTolvaInkLimit = 19,
  kFusion = 20,
  kTest = 21,
};

struct KindName {
  const char* name;
  int code;
};

// Matched byte for byte: names are lower case and a name in capitals is not
// one of them.
constexpr KindName kKindNames[] = {
    {"linear", kLinear},
    {"cubic", kCubic},
    {"radial", kRadial},
    {"cubicsubdivision", kCubicSubdivision},
    {"radial2", kRadial2},
    {"trilinear", kTrilinear},
    {"z7_tetrahedral", kZ7Tetrahedral},
    {"z7_tetrahedral5b", kZ7Tetrahedral5b},
    {"z7_radial", kZ7Radial},
    {"z7_radial5b", kZ7Radial5b},
    {"z7_trilinear", kZ7Trilinear},
    {"z7_trilinear5b", kZ7Trilinear5b},
    {"key_tetrahedral", kKeyTetrahedral},
    {"z3_radial", kZ3Radial},
    {"matrix", kMatrix},
    {"nexil", kNexil},
    {"tolvainklimit", kTolvaInkLimit},
    {"fusion", kFusion},
    {"test", kTest},
};

// A null name is the only way to get the automatic choice, as the name table has no entry for it.
// An empty string matches nothing and is unknown.
int KindCodeOf(const char* name) {
  if (name == nullptr) return kAutomatic;
  for (const KindName& k : kKindNames)
    if (std::strcmp(k.name, name) == 0) return k.code;
  return kUnknown;
}

std::string UnknownType(const char* name) {
  // A null pointer must not reach the string concatenation, so it is replaced by empty text.
  return std::string("Unknown interpolator type '") + (name ? name : "") + "'\n";
}

// The grid size selects the class, since each class has its cell width built in. The constructors
// still check the input dimension, so the object returned may be one that failed construction.
ColorTransformation* TetrahedralByGrid(const ColorTable& t, LibraryStreams* streams) {
  int32_t* const* c = t.Channels();
  switch (t.GridSize()) {
    case 9:
      return new Z7_Tetrahedral9(c, 9, t.InputDimension(), t.OutputDimension(), streams);
    case 17:
      return new Z7_Tetrahedral(c, 17, t.InputDimension(), t.OutputDimension(), streams);
    case 33:
      return new Z7_Tetrahedral33(c, 33, t.InputDimension(), t.OutputDimension(), streams);
    default:
      WriteTo(streams, "Unsupported Z7_Tetrahedral dimension\n");
      return nullptr;
  }
}

ColorTransformation* RadialByGrid(const ColorTable& t, LibraryStreams* streams, bool automatic) {
  int32_t* const* c = t.Channels();
  switch (t.GridSize()) {
    case 9:
      return new Z7_Radial9(c, 9, t.InputDimension(), t.OutputDimension(), streams);
    case 17:
      // The automatic choice differs from the name "z7_radial" only for 17 nodes; the other sizes
      // ignore the flag.
      if (automatic) return new Z3_Radial(c, 17, t.InputDimension(), t.OutputDimension(), streams);
      return new Z7_Radial(c, 17, t.InputDimension(), t.OutputDimension(), streams);
    case 33:
      return new Z7_Radial33(c, 33, t.InputDimension(), t.OutputDimension(), streams);
    default:
      WriteTo(streams, "Unsupported Z7_Radial dimension\n");
      return nullptr;
  }
}

// Returns a new object owned by the caller, or null after writing a message. A non-null result may
// still have refused its table, so Constructed() has to be tested before use.
ColorTransformation* Build(const ColorTable& t, int code, const char* name, LibraryStreams* streams) {
  int32_t* const* c = t.Channels();
  const int g = t.GridSize();
  const int in = t.InputDimension();
  const int out = t.OutputDimension();
  if (t.OneDimensional()) {
    switch (code) {
      case kAutomatic:
      case kLinear:
        return new Linear_1D(c, g, in, out, streams);
      case kTolvaInkLimit:
        // Takes the node count, not the grid size and dimensions the neighbouring cases pass.
        return new TolvaInkLimit(c, t.NodeCount(), streams);
      case kFusion:
        return new Fusion1D(c, g, in, out, nullptr, streams);
      default:
        WriteTo(streams, UnknownType(name));
        return nullptr;
    }
  }
  switch (code) {
    case kAutomatic:
      // Without a name, three inputs get a tetrahedral kind and four inputs a radial one, each
      // chosen by grid size.
      if (in == 3) return TetrahedralByGrid(t, streams);
      if (in == 4) return RadialByGrid(t, streams, true);
      WriteTo(streams, "Unsupported input dimension (" + std::to_string(in) + ") for this table type\n");
      return nullptr;
    case kRadial:
      return new Radial(c, g, in, out, streams);
    case kRadial2:
      return new Radial2(c, g, in, out, streams);
    case kZ7Tetrahedral:
      return TetrahedralByGrid(t, streams);
    case kZ7Tetrahedral5b:
      return new Z7_Tetrahedral5b(c, g, in, out, streams);
    case kZ7Radial:
      return RadialByGrid(t, streams, false);
    case kZ7Radial5b:
      return new Z7_Radial5b(c, g, in, out, streams);
    case kZ7Trilinear:
      return new Z7_Trilinear(c, g, in, out, streams);
    case kZ7Trilinear5b:
      return new Z7_Trilinear5b(c, g, in, out, streams);
    case kKeyTetrahedral:
      return new KEY_Tetrahedral(c, g, in, out, streams);
    case kZ3Radial:
      if (g != 17) {
        WriteTo(streams, "Unsupported Z3_Radial dimension\n");
        return nullptr;
      }
      return new Z3_Radial(c, g, in, out, streams);
    case kNexil:
      if (g == 9) return new Nexil9(c, g, in, out, streams);
      // The 0 means no pass-through; only the value 4 turns that on in Nexil.
      if (g == 17) return new Nexil(c, g, in, out, 0, streams);
      WriteTo(streams, "Unsupported Nexil dimension\n");
      return nullptr;
    case kFusion:
      if (in == 3) return new Fusion3D(c, g, in, out, 0, nullptr, streams);
      if (in == 4) return new Fusion4D(c, g, in, out, nullptr, streams);
      WriteTo(streams, "Unsupported input dimension (" + std::to_string(in) + ") for fusion interpolators.\n");
      return nullptr;
    default:
      // linear, cubic, cubicsubdivision, trilinear, matrix, tolvainklimit,
      // test and every unknown name.
      WriteTo(streams, UnknownType(name));
      return nullptr;
  }
}

}  // namespace

ColorTransformation* CreateColorTransformation(const uint8_t* bytes, int gridSize, int inputDimension,
                                               int formatCode, int outputDimension, const char* kindName,
                                               LibraryStreams* streams) {
  try {
    ColorTable table;
    if (!table.Load(bytes, gridSize, inputDimension, formatCode, outputDimension, streams)) return nullptr;
    // The table's destructor frees the channels on each way out, including a bad_alloc thrown
    // while Build runs.
    ColorTransformation* result = Build(table, KindCodeOf(kindName), kindName, streams);
    // A kind that refused its table was not built: the caller gets none
    // rather than an object that would convert with nothing behind it.
    if (result && !result->Constructed()) {
      delete result;
      return nullptr;
    }
    return result;
  } catch (const std::bad_alloc&) {
    // Ends in the same null result as a refusal, but without a message from here.
    return nullptr;
  }
}

// ---- GridTransformation --------------------------------------------------

GridTransformation::GridTransformation(const char* name, int gridSize, int inputDimension, int outputDimension,
                                       LibraryStreams* streams)
    : ColorTransformation(name, inputDimension, outputDimension, streams), gridSize_(gridSize) {
  // Every kind keeps at most twelve channel tables; more would be read past
  // them.
  if (outputDimension < 0 || outputDimension > kMaxColorChannels) {
    // A base constructor cannot keep the derived constructor's body from running. It can only mark
    // the object, so derived constructors test Constructed() first.
    Fail("output dimension excedes 4");
    SetConstructionFailed();
  }
}

// Reports and marks the failure itself, so a constructor only has to return on false. An
// expectedGrid of 0 accepts whatever grid size the object has.
bool GridTransformation::AcceptShape(int inputDimension, int expectedGrid) {
  if (inputDimension != 3 && inputDimension != 4) {
    Fail("input dimension must be 3 or 4");
    SetConstructionFailed();
    return false;
  }
  if (expectedGrid != 0 && gridSize_ != expectedGrid) {
    Fail(("table must be dimension " + std::to_string(expectedGrid)).c_str());
    SetConstructionFailed();
    return false;
  }
  return true;
}

// gridSize_ to the power axes, without an overflow check, so constructors validate the grid size
// first. Nodes(4) is 83521 for 17 nodes per axis.
size_t GridTransformation::Nodes(int axes) const {
  size_t n = 1;
  for (int i = 0; i < axes; ++i) n *= static_cast<size_t>(gridSize_);
  return n;
}

bool GridTransformation::CopyTables(const int32_t* const* tables, int channels, size_t count, bool lowByte) {
  try {
    // Bad arguments are thrown as bad_alloc so that they share the cleanup below with a real
    // allocation failure.
    if (channels < 0 || channels > kMaxColorChannels || tables == nullptr) throw std::bad_alloc();
    for (int c = 0; c < channels; ++c) {
      if (tables[c] == nullptr) throw std::bad_alloc();
      tables_[c].assign(tables[c], tables[c] + count);
      // Keeps the low 8 bits, so 300 becomes 44 and -1 becomes 255. Without lowByte the entries
      // are stored unchanged.
      if (lowByte)
        for (int32_t& v : tables_[c]) v &= 0xFF;
    }
    return true;
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector gives the memory back, which clear() would not guarantee. All
    // channels are emptied, so a failure halfway leaves no partly loaded set.
    for (auto& t : tables_) std::vector<int32_t>().swap(t);
    Fail("unable to allocate memory");
    SetConstructionFailed();
    return false;
  }
}

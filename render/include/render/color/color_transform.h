// Table-driven colour transformations: the lookup table and its loader, the
// base class every interpolating kind derives from, the library's error
// reporter and the factory that builds a kind by its name.
//
// The library never writes to the process's streams itself: what it would
// print (failure lines, descriptions) goes to a LibraryStreams sink that the
// caller hands over; without a sink the texts are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where the library's texts go: Error receives the failure lines (each ends
// with its end of line), Output the descriptions and diagnostic lines.
class LibraryStreams {
 public:
  virtual ~LibraryStreams() = default;
  virtual void WriteError(std::string_view text) = 0;
  virtual void WriteOutput(std::string_view text) = 0;
};

// A sink that keeps everything written to it, in order.
class CollectedStreams : public LibraryStreams {
 public:
  void WriteError(std::string_view text) override { errors.append(text); }
  void WriteOutput(std::string_view text) override { output.append(text); }
  std::string errors;
  std::string output;
};

// The most output channels a table or transformation carries.
constexpr int kMaxColorChannels = 12;

// A lookup table on a regular grid: one table of node values per output
// channel, widened to 32-bit integers.
class ColorTable {
 public:
  ColorTable() = default;
  ColorTable(const ColorTable&) = delete;
  ColorTable& operator=(const ColorTable&) = delete;
  virtual ~ColorTable();

  // Loads a packed table: the output channels one after another, each with
  // node-count bytes (grid size to the power of the input dimension, the
  // grid size itself for 0 or 1 inputs) in row-major node order. False
  // (with the failure line on `streams`) when memory runs out or the
  // channel count is outside 1..12; the table then holds no channels.
  bool Load(const uint8_t* bytes, int gridSize, int inputDimension, int formatCode, int outputDimension,
            LibraryStreams* streams = nullptr);

  int InputDimension() const { return inputDimension_; }
  int OutputDimension() const { return outputDimension_; }
  int FormatCode() const { return formatCode_; }
  int NodeCount() const { return nodeCount_; }
  int GridSize() const { return gridSize_; }
  bool OneDimensional() const { return oneDimensional_ != 0; }
  // The channel tables (kMaxColorChannels slots, unused ones null).
  int32_t* const* Channels() const { return channels_; }

 private:
  void Release();

  int inputDimension_ = 0;
  int outputDimension_ = 0;
  int formatCode_ = 0;
  int nodeCount_ = 0;
  int gridSize_ = 0;
  uint8_t oneDimensional_ = 0;
  int32_t* channels_[kMaxColorChannels] = {};
  int32_t* outputTables_[kMaxColorChannels] = {};
};

// The base of every kind. A kind implements the precisions it supports; the
// others fail with their "not defined" message and convert nothing.
class ColorTransformation {
 public:
  ColorTransformation(const char* name, int inputDimension, int outputDimension, LibraryStreams* streams);
  ColorTransformation(const ColorTransformation&) = delete;
  ColorTransformation& operator=(const ColorTransformation&) = delete;
  virtual ~ColorTransformation();

  virtual bool IsReady() const;
  // Each returns false when it converted nothing (the precision is not
  // implemented, or the object was not built).
  virtual bool TransformFloat(const double* input, double* output);
  virtual bool Transform16WithOutputTable(const uint16_t* input, uint16_t* output, const ColorTable* outputTable);
  virtual bool Transform16(const uint16_t* input, uint16_t* output);
  virtual bool Transform8WithOutputTable(const uint8_t* input, uint8_t* output, const ColorTable* outputTable);
  virtual bool Transform8(const uint8_t* input, uint8_t* output);
  // Writes the one-line description (no end of line) to the output stream.
  virtual void Describe();

  // Writes "ColorTransformation::" + name + " - " + message + extra texts
  // and an end of line to the error stream; marks the object as failed when
  // called during construction.
  void Fail(std::string_view message, std::string_view extra1 = {}, std::string_view extra2 = {});

  // False when construction failed: such an object converts nothing.
  bool Constructed() const { return constructed_; }
  const char* Name() const { return hasName_ ? name_.c_str() : nullptr; }
  int InputDimension() const { return inputDimension_; }
  int OutputDimension() const { return outputDimension_; }
  LibraryStreams* Streams() const { return streams_; }

 protected:
  void SetReady(bool ready) { ready_ = ready ? 1 : 0; }
  void SetConstructionFailed() { constructed_ = false; }
  void SetDimensions(int inputDimension, int outputDimension) {
    inputDimension_ = inputDimension;
    outputDimension_ = outputDimension;
  }
  void WriteOutput(std::string_view text);
  void WriteError(std::string_view text);
  // Describe's common tail: grid ", " inputs "D -> " outputs "D)".
  void DescribeGrid(std::string_view head, int gridSize);

 private:
  std::string name_;
  bool hasName_ = false;
  uint8_t ready_ = 0;
  int inputDimension_ = 0;
  int outputDimension_ = 0;
  bool constructed_ = true;
  LibraryStreams* streams_ = nullptr;
};

// Builds the kind `kindName` names (null: the automatic choice) from a
// packed table (see ColorTable::Load). Returns a new transformation owned by
// the caller, or null when the name, grid or dimensions are refused, a
// table cannot be loaded or checked, or memory runs out; the failure line
// then went to `streams`.
ColorTransformation* CreateColorTransformation(const uint8_t* bytes, int gridSize, int inputDimension,
                                               int formatCode, int outputDimension, const char* kindName,
                                               LibraryStreams* streams = nullptr);

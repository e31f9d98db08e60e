// Channel tables for the colour interpolator tests: one table per output
// channel, filled per node by a function of the channel and the node index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "render/color/color_interpolators.h"

namespace colortest {

struct Tables {
  using Value = std::function<int32_t(int channel, size_t node)>;
  // `nodes` entries per channel.
  Tables(size_t nodes, int outputs, const Value& value) { Fill(nodes, outputs, value); }
  // A grid of `grid` points along each of `inputs` axes.
  Tables(int grid, int inputs, int outputs, const Value& value) {
    size_t n = 1;
    for (int i = 0; i < inputs; ++i) n *= grid;
    Fill(n, outputs, value);
  }
  std::vector<std::vector<int32_t>> data;
  int32_t* pointers[kMaxColorChannels] = {};

 private:
  void Fill(size_t nodes, int outputs, const Value& value) {
    data.resize(outputs);
    for (int c = 0; c < outputs; ++c) {
      data[c].resize(nodes);
      for (size_t k = 0; k < nodes; ++k) data[c][k] = value(c, k);
      pointers[c] = data[c].data();
    }
  }
};

}  // namespace colortest

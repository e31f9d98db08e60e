// A description file, any bytes, loaded as a queue's driver loads it: the
// input up to its first NUL is the file, what follows it a file it may
// include ("part.gpi"). The loader refuses what it cannot read with a
// reason and never throws; a file it takes has a default for each feature,
// and the defaults are checked against its constraints.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_fixture.h"
#include "platform/gpd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovfuzz-gpd-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return std::filesystem::path(tmpl);
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  std::ofstream(folder / "fuzz.gpd", std::ios::binary) << input.substr(0, nul);
  std::ofstream(folder / "part.gpi", std::ios::binary) << (nul == std::string::npos ? "" : input.substr(nul + 1));
  std::string error;
  std::unique_ptr<platform::GpdFile> gpd;
  try {
    gpd = platform::GpdFile::Load(folder / "fuzz.gpd", &error);
  } catch (...) {
    std::abort();
  }
  if (!gpd) {
    if (error.empty()) std::abort();
    return 0;
  }
  platform::GpdSelections defaults = gpd->Defaults();
  for (const auto& feature : gpd->Features())
    if (!defaults.count(feature.keyword)) std::abort();
  std::vector<platform::GpdSelection> conflict;
  gpd->FindConflict(defaults, &conflict);
  return 0;
}

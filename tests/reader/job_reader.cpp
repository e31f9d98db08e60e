#include "job_reader.h"

#include <fstream>
#include <iterator>

namespace tovtest {

std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::optional<JobParts> SplitJob(const std::string& job, std::string* error) {
  const size_t enter = job.find(kEnterPclxl);
  if (enter == std::string::npos) {
    if (error) *error = "no ENTER LANGUAGE=PCLXL line";
    return std::nullopt;
  }
  const size_t pdl = enter + kEnterPclxl.size();
  const size_t footer = job.rfind(kUel + "@PJL");
  if (footer == std::string::npos || footer < pdl) {
    if (error) *error = "no PJL footer after the PCL XL stream";
    return std::nullopt;
  }
  return JobParts{job.substr(0, pdl), job.substr(pdl, footer - pdl), job.substr(footer)};
}

std::optional<pclxltest::Stream> ParseJobPclxl(const std::string& job, std::string* error) {
  auto parts = SplitJob(job, error);
  if (!parts) return std::nullopt;
  return pclxltest::Parse(std::vector<uint8_t>(parts->pdl.begin(), parts->pdl.end()), error);
}

std::vector<std::string> PjlLines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (line.compare(0, kUel.size(), kUel) == 0) line.erase(0, kUel.size());
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tovtest

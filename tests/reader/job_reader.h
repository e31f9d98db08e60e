// Reading what a job sent to the device: the PJL job header, the PCL XL
// stream (see pclxl_reader.h) and the PJL footer, cut apart by the markers
// the device itself looks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pclxl_reader.h"

namespace tovtest {

// The universal exit language sequence that opens and closes a PJL job.
inline const std::string kUel = "\x1b%-12345X";
inline const std::string kEnterPclxl = "@PJL ENTER LANGUAGE=PCLXL\n";

// A whole file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

struct JobParts {
  std::string header;  // from the start up to and with the ENTER LANGUAGE line
  std::string pdl;     // the PCL XL stream between the header and the footer
  std::string footer;  // from the last UEL that introduces PJL commands to the end
};

// Cuts a job into its parts. Nullopt, with the reason in *error, when the
// ENTER LANGUAGE line or the footer after it is missing.
std::optional<JobParts> SplitJob(const std::string& job, std::string* error = nullptr);

// The job's PCL XL stream parsed; nullopt with the reason in *error when the
// job does not split or the stream is not well formed.
std::optional<pclxltest::Stream> ParseJobPclxl(const std::string& job, std::string* error = nullptr);

// The lines of `text` that start with `prefix`, each without its line feed
// (a carriage return before it stays: some lines end so, and tests check
// that) and without a UEL that opens the line.
std::vector<std::string> PjlLines(const std::string& text, const std::string& prefix = "@PJL");

}  // namespace tovtest

// A job rendered as a printer renders it: the independent PCL XL interpreter
// (found through TOV_PCLXL_INTERPRETER, else `gpcl6` on PATH) turns a job
// file into one PNG picture per sheet side, and the pictures are read back to
// answer what a person sees on them: the sheet's size, where the dark marks
// lie, how much of a place is in colour.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "png_reader.h"

namespace tovtest {

// The interpreter's program: TOV_PCLXL_INTERPRETER when it names a program
// that runs, else `gpcl6` found on PATH; empty when there is none.
std::string FindPclxlInterpreter();

// Why a test that needs the interpreter does not run here.
inline constexpr const char* kNoInterpreter =
    "no PCL XL interpreter: set TOV_PCLXL_INTERPRETER or put gpcl6 on PATH";

// Skips the calling test, saying why, when no interpreter is installed.
#define TOV_SKIP_WITHOUT_PCLXL_INTERPRETER()                                     \
  do {                                                                           \
    if (::tovtest::FindPclxlInterpreter().empty()) GTEST_SKIP() << ::tovtest::kNoInterpreter; \
  } while (0)

// A rectangle of pixels, right and bottom excluded; empty when it holds no
// pixel (a dark box of a blank place).
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// One sheet side as the interpreter drew it, `dpi` pixels to the inch.
struct RenderedPage {
  Png png;
  int dpi = 0;
  double WidthInches() const { return double(png.width) / dpi; }
  double HeightInches() const { return double(png.height) / dpi; }
  // The whole picture, or the place `inches` (left, top, right, bottom in
  // inches from the sheet's top left corner) clipped to it.
  Box Whole() const { return Box{0, 0, png.width, png.height}; }
  Box Inches(double left, double top, double right, double bottom) const;
  // A fraction of the picture (0..1 of its width and height).
  Box Part(double left, double top, double right, double bottom) const;
  double Inch(int pixels) const { return double(pixels) / dpi; }
};

struct RenderedJob {
  std::vector<RenderedPage> pages;
  std::string messages;   // what the interpreter printed
  int status = 0;         // its exit status
  // The interpreter reported an error (its exit status, or an error it
  // printed: an error page, an illegal attribute or font).
  bool error = false;
};

// Renders the job file at `path` at `dpi` into `folder` (made when missing;
// its page-NNN.png files are replaced). Nullopt, with the reason in *why,
// when there is no interpreter or a picture it wrote cannot be read; an
// interpreter error is no failure here but RenderedJob::error.
std::optional<RenderedJob> RenderJobFile(const std::string& path, int dpi, const std::string& folder,
                                         std::string* why = nullptr);
// The same for a job's bytes, written to `folder`/job.prn first.
std::optional<RenderedJob> RenderJobBytes(const std::string& job, int dpi, const std::string& folder,
                                          std::string* why = nullptr);

// A pixel a person reads as ink: its channels' sum under 330.
bool IsDark(const Png& png, int x, int y);
// A pixel a person reads as coloured: its channels differ by more than 60.
bool IsColoured(const Png& png, int x, int y);

// The smallest box that holds every dark pixel of `within`; empty when none.
Box DarkBox(const Png& png, const Box& within);
// The smallest box that holds every pixel that is not white (any channel
// under 240) of `within`: ink of any shade, light grey and colour too.
Box InkBox(const Png& png, const Box& within);
// The fractions of `within`'s pixels that are dark, coloured, or not white.
double DarkFraction(const Png& png, const Box& within);
double ColouredFraction(const Png& png, const Box& within);
double InkFraction(const Png& png, const Box& within);

}  // namespace tovtest

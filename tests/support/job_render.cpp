#include "job_render.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tovtest {

namespace {

bool Runnable(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// `name` as the shell finds it: a path as it stands, a bare name through PATH.
std::string Locate(const std::string& name) {
  if (name.find('/') != std::string::npos) return Runnable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
    const std::string candidate = dir + "/" + name;
    if (Runnable(candidate)) return candidate;
    at = end + 1;
  }
  return {};
}

bool Fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// Runs `argv` with its output (both streams) into `log`; its exit status,
// or -1 when it could not be started.
int Run(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

template <typename Test>
double Fraction(const Png& png, const Box& within, Test test) {
  const Box b{std::max(0, within.left), std::max(0, within.top), std::min(png.width, within.right),
              std::min(png.height, within.bottom)};
  if (b.Empty()) return 0;
  size_t hits = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x)
      if (test(png, x, y)) ++hits;
  return double(hits) / (double(b.Width()) * b.Height());
}

template <typename Test>
Box Bounds(const Png& png, const Box& within, Test test) {
  Box found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = std::max(0, within.top); y < std::min(png.height, within.bottom); ++y)
    for (int x = std::max(0, within.left); x < std::min(png.width, within.right); ++x)
      if (test(png, x, y)) {
        found.left = std::min(found.left, x);
        found.top = std::min(found.top, y);
        found.right = std::max(found.right, x + 1);
        found.bottom = std::max(found.bottom, y + 1);
      }
  return found.Empty() ? Box{} : found;
}

const unsigned char* Pixel(const Png& png, int x, int y) {
  return &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
}

}  // namespace

std::string FindPclxlInterpreter() {
  if (const char* named = std::getenv("TOV_PCLXL_INTERPRETER"); named && *named) {
    const std::string found = Locate(named);
    if (!found.empty()) return found;
  }
  return Locate("gpcl6");
}

Box RenderedPage::Inches(double left, double top, double right, double bottom) const {
  auto px = [&](double inches, int limit) { return std::clamp(static_cast<int>(inches * dpi + 0.5), 0, limit); };
  return Box{px(left, png.width), px(top, png.height), px(right, png.width), px(bottom, png.height)};
}

Box RenderedPage::Part(double left, double top, double right, double bottom) const {
  auto px = [](double f, int limit) { return std::clamp(static_cast<int>(f * limit + 0.5), 0, limit); };
  return Box{px(left, png.width), px(top, png.height), px(right, png.width), px(bottom, png.height)};
}

std::optional<RenderedJob> RenderJobFile(const std::string& path, int dpi, const std::string& folder,
                                         std::string* why) {
  namespace fs = std::filesystem;
  const std::string interpreter = FindPclxlInterpreter();
  if (interpreter.empty()) return Fail(why, kNoInterpreter), std::nullopt;
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind("page-", 0) == 0 && entry.path().extension() == ".png")
      fs::remove(entry.path(), ec);
  const std::string log = folder + "/interpreter.log";
  RenderedJob job;
  // As a printer would: every page, no prompt between them, no file access
  // beyond its output.
  job.status = Run({interpreter, "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r" + std::to_string(dpi),
                    "-sOutputFile=" + folder + "/page-%03d.png", path},
                   log);
  if (job.status < 0 || job.status == 127) return Fail(why, "cannot run " + interpreter), std::nullopt;
  std::ifstream in(log, std::ios::binary);
  job.messages.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::string lower = job.messages;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  job.error = job.status != 0 || lower.find("error") != std::string::npos;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind("page-", 0) == 0 && entry.path().extension() == ".png")
      names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    RenderedPage page;
    page.dpi = dpi;
    if (!ReadPng(name, &page.png)) return Fail(why, "cannot read " + name), std::nullopt;
    job.pages.push_back(std::move(page));
  }
  return job;
}

std::optional<RenderedJob> RenderJobBytes(const std::string& job, int dpi, const std::string& folder,
                                          std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path = folder + "/job.prn";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(job.data(), static_cast<std::streamsize>(job.size()));
  out.close();
  if (!out) return Fail(why, "cannot write " + path), std::nullopt;
  return RenderJobFile(path, dpi, folder, why);
}

bool IsDark(const Png& png, int x, int y) {
  const unsigned char* p = Pixel(png, x, y);
  return unsigned(p[0]) + p[1] + p[2] < 330;
}

bool IsColoured(const Png& png, int x, int y) {
  const unsigned char* p = Pixel(png, x, y);
  return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
}

namespace {
bool IsInk(const Png& png, int x, int y) {
  const unsigned char* p = Pixel(png, x, y);
  return std::min({p[0], p[1], p[2]}) < 240;
}
}  // namespace

Box DarkBox(const Png& png, const Box& within) { return Bounds(png, within, IsDark); }
Box InkBox(const Png& png, const Box& within) { return Bounds(png, within, IsInk); }
double DarkFraction(const Png& png, const Box& within) { return Fraction(png, within, IsDark); }
double ColouredFraction(const Png& png, const Box& within) { return Fraction(png, within, IsColoured); }
double InkFraction(const Png& png, const Box& within) { return Fraction(png, within, IsInk); }

}  // namespace tovtest

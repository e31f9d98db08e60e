// Job-independent answers of the render plug-in.
#include "render/job/render_plugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kImplementedMethods[] = {
    "CommandCallback", "DisableDriver",     "DisablePDEV", "DevMode",   "EnableDriver",  "EnablePDEV",
    "GetInfo",         "GetPDEVAdjustment", "ResetPDEV",   "SendFontCmd", "WritePrinter",
};

DWORD Get32(const BYTE* s, size_t off) {
  return static_cast<DWORD>(s[off]) | (static_cast<DWORD>(s[off + 1]) << 8) | (static_cast<DWORD>(s[off + 2]) << 16) |
         (static_cast<DWORD>(s[off + 3]) << 24);
}

constexpr size_t kEncryptionFlag = 4184;
constexpr size_t kEncryptAndPrintMode = 4188;
constexpr size_t kOutputFlags = 5848;
constexpr DWORD kOutputFlagProcessorCopies = 0x20;
constexpr int kKeyProviderPin = 1;

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

HRESULT RenderGetImplementedMethod(const char* name) {
  if (!name) return S_FALSE;
  for (const char* m : kImplementedMethods)
    if (std::strcmp(m, name) == 0) return S_OK;
  return S_FALSE;
}

std::string FormatFontHeightCommand(const std::string& command, LONG heightUnits) {
  const size_t at = command.find("#HEIGHT");
  if (at == std::string::npos) return command;
  double points = static_cast<double>(heightUnits) * 72.0 / 1200.0;
  if (points >= 1000.0) points = 999.75;
  char height[64];
  std::snprintf(height, sizeof height, "%.2f", points);
  std::string out = command.substr(0, at);
  out += height;
  out += command.substr(at + 7);
  // The command buffer holds 99 characters.
  if (out.size() > 99) out.resize(99);
  return out;
}

void ComputeEdgeToEdgeAdjustment(SHORT printQuality, LONG width, LONG length, SHORT orientation, LONG out[4]) {
  if (orientation == 2) std::swap(width, length);
  const double q = printQuality;
  const LONG m = 2 * Round(q * 0.0393701);  // two millimetres in device pixels
  out[0] = m;
  out[1] = m;
  out[2] = Round(q * 0.00393701 * width) - 2 * m;
  out[3] = Round(q * 0.00393701 * length) - 2 * m;
}

bool RenderOutputIsCaptureOnly(int keyProviderKind, const BYTE* settings) {
  if (!settings) return false;
  if (keyProviderKind == kKeyProviderPin && Get32(settings, kEncryptionFlag) != 0) return true;
  if (Get32(settings, kOutputFlags) & kOutputFlagProcessorCopies) return true;
  return Get32(settings, kEncryptAndPrintMode) != 0;
}

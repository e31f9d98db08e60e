// tovhost ui query PRINTER model-setting NAME | product-class | color-device :
// what the UI plug-in's feature engine answers for a queue, over the queue's
// description file with its default selections. For a model setting: where
// the entries came from (the device, the model's group of the helper XML, or
// its default group), then one line per entry with its default and options.
#include <cstdio>
#include <memory>
#include <string>

#include "host_command.h"
#include "platform/gpd.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/coreui/core_gpd_helper.h"
#include "ui/features/jx_tree_view.h"
#include "win32/windows.h"

namespace tovhost {

namespace {

int QueryUsage() {
  std::fprintf(stderr, "usage: tovhost ui query PRINTER model-setting NAME | product-class | color-device\n");
  return 2;
}

const char* SourceName(ModelSettingSource source) {
  switch (source) {
    case kModelSettingDevice: return "device";
    case kModelSettingModel: return "model";
    case kModelSettingDefault: return "DEFAULT";
    default: return "none";
  }
}

std::string Text(const char16_t* text) { return text ? platform::ToUtf8(text) : std::string(); }

// The queue's description file, or null with the reason printed.
std::shared_ptr<const platform::GpdFile> LoadQueueGpd(HANDLE printer, const std::string& queue) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) {
    std::fprintf(stderr, "tovhost: ui query: the driver of %s cannot be read\n", queue.c_str());
    return nullptr;
  }
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  auto path = info->pDataFile ? platform::MapWindowsPath(info->pDataFile) : std::nullopt;
  std::string error;
  std::unique_ptr<platform::GpdFile> gpd = path ? platform::GpdFile::Load(*path, &error) : nullptr;
  if (!gpd) {
    std::fprintf(stderr, "tovhost: ui query: the description file of %s cannot be read%s%s\n", queue.c_str(),
                 error.empty() ? "" : ": ", error.c_str());
    return nullptr;
  }
  return std::shared_ptr<const platform::GpdFile>(std::move(gpd));
}

}  // namespace

int UiQuery(const Args& args) {
  // args: query PRINTER WHAT [NAME]
  if (args.size() < 3) return QueryUsage();
  const std::string& what = args[2];
  const bool setting = what == "model-setting";
  if ((setting && args.size() != 4) || (!setting && args.size() != 3) ||
      (!setting && what != "product-class" && what != "color-device"))
    return QueryUsage();
  std::u16string queue = platform::FromUtf8(args[1]);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.data(), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost: ui query: no printer %s\n", args[1].c_str());
    return 1;
  }
  int rc = 1;
  if (auto gpd = LoadQueueGpd(printer, args[1])) {
    IPrintCoreHelper* core = platform::CreateGpdCoreHelper(gpd, {});
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    {
      CoreGPDPPDHelper helper(core, &devmode, sizeof devmode, printer, queue.c_str(), nullptr);
      CJXTreeView engine;
      engine.SetCoreHelper(&helper);
      if (what == "product-class") {
        static const char* kNames[] = {"standard", "DEDEV", "VEROD", "ZozuvIZU"};
        const int32_t cls = engine.GetProductClass();
        std::printf("%d %s\n", cls, kNames[cls & 3]);
        rc = 0;
      } else if (what == "color-device") {
        std::printf("%s\n", engine.IsColorDevice() ? "color" : "monochrome");
        rc = 0;
      } else {
        const std::u16string name = platform::FromUtf8(args[3]);
        FeatureInfo** list = nullptr;
        int32_t count = 0;
        ModelSettingSource source = kModelSettingNone;
        if (!engine.GetModelSetting(name.c_str(), &list, &count, nullptr, nullptr, &source)) {
          std::fprintf(stderr, "tovhost: ui query: %s has no model setting \"%s\"\n", args[1].c_str(),
                       args[3].c_str());
        } else {
          std::printf("source: %s\n", SourceName(source));
          for (int32_t i = 0; i < count; ++i) {
            const FeatureInfo* e = list[i];
            if (!e) continue;
            std::printf("%s default=%s", Text(e->featureName).c_str(), Text(e->defaultOption).c_str());
            for (int32_t k = 0; k < e->count; ++k) {
              std::printf("%s%s", k ? "," : " options=", Text(e->optionKeywords[k]).c_str());
              if (e->optionDisplayNames && e->optionDisplayNames[k] && *e->optionDisplayNames[k])
                std::printf("=%s", Text(e->optionDisplayNames[k]).c_str());
            }
            std::printf("\n");
          }
          rc = 0;
        }
        FreeFeatureInfoArray(list, count);
      }
    }
    core->Release();
  }
  ClosePrinter(printer);
  return rc;
}

}  // namespace tovhost

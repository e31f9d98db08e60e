// tovhost preview draw: paints a page-preview case into a canvas of a given
// size and writes the visible canvas as a PNG file. tovhost preview show:
// opens a queue's printing preferences, turns to one page and writes what
// that page's preview canvas shows, as the page fills and paints it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "platform/unidrv_host.h"
#include "ui/preview/page_preview.h"
#include "win32/windows.h"

namespace {

struct IntField {
  const char* name;
  int32_t PreviewSettings::*field;
};
struct TextField {
  const char* name;
  char16_t* (*at)(PreviewSettings&);
  size_t chars;
};

#define TOV_INT(f) {#f, &PreviewSettings::f}
const IntField kIntFields[] = {
    TOV_INT(pagesPerSheetCode), TOV_INT(pageBorders), TOV_INT(pageOrder), TOV_INT(economodeState),
    TOV_INT(booklet), TOV_INT(shade), TOV_INT(colorIndex), TOV_INT(fontStyle), TOV_INT(watermarkSize),
    TOV_INT(angle), TOV_INT(textLength), TOV_INT(angleMode), TOV_INT(dateFormat), TOV_INT(timeFormat),
    TOV_INT(textKind), TOV_INT(anchor), TOV_INT(isImage), TOV_INT(imageX), TOV_INT(imageY), TOV_INT(imageScale),
    TOV_INT(imageLightness), TOV_INT(imageLayer), TOV_INT(imageAnchor), TOV_INT(scalePercent), TOV_INT(stapleCode),
    TOV_INT(punchEdge), TOV_INT(foldCode), TOV_INT(foldInward), TOV_INT(punchLayout), TOV_INT(frontSheet2),
    TOV_INT(frontSheet1), TOV_INT(backSheet1), TOV_INT(backSheet2), TOV_INT(tabSheets), TOV_INT(staplerKind),
    TOV_INT(finishingRotated), TOV_INT(rotate90), TOV_INT(mirror), TOV_INT(stapleMarks),
    TOV_INT(watermarkFirstPageOnly), TOV_INT(grayscale), TOV_INT(layoutCapability), TOV_INT(colorDevice),
    TOV_INT(noWatermark), TOV_INT(flipPagesUp), TOV_INT(printDocumentOn), TOV_INT(scaleToFit),
    TOV_INT(documentWidth), TOV_INT(documentHeight), TOV_INT(outputWidth), TOV_INT(outputHeight),
    TOV_INT(posterMode), TOV_INT(simpleContent), TOV_INT(posterLayout), TOV_INT(foldAdjustView),
    TOV_INT(posterGrid), TOV_INT(sepia), TOV_INT(centerOnPage), TOV_INT(largeView), TOV_INT(layoutVariant),
    TOV_INT(actualSizeInLargeView), TOV_INT(marginGuide), TOV_INT(marginGuideStyle), TOV_INT(stapleAtEdge),
    TOV_INT(imageShift), TOV_INT(imageShiftHorizontal), TOV_INT(imageShiftVertical), TOV_INT(pageAlignment),
};
#undef TOV_INT

const TextField kTextFields[] = {
    {"watermarkText", [](PreviewSettings& s) { return s.watermarkText; }, 256},
    {"faceName", [](PreviewSettings& s) { return s.faceName; }, 32},
    {"formatText", [](PreviewSettings& s) { return s.formatText; }, 256},
    {"imagePath", [](PreviewSettings& s) { return s.imagePath; }, 256},
};

std::string Trim(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = text.find_last_not_of(" \t\r");
  return text.substr(a, b - a + 1);
}

bool ParseInt(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  const bool negative = text[0] == '-';
  uint64_t value = 0;
  if (!tovhost::ParseNumber(negative ? text.substr(1) : text, 0x7FFFFFFF, &value)) return false;
  *out = negative ? -int32_t(value) : int32_t(value);
  return true;
}

// One "field = value" line a field; # starts a comment line.
bool ReadCase(const std::string& path, PreviewSettings* s, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    const std::string where = path + ":" + std::to_string(number);
    if (eq == std::string::npos) {
      *error = where + ": expected field = value";
      return false;
    }
    const std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    bool known = false;
    if (name == "orientation" || name == "duplex") {
      int32_t v = 0;
      if (!ParseInt(value, &v) || v < -32768 || v > 32767) {
        *error = where + ": " + name + " needs a number";
        return false;
      }
      (name == "orientation" ? s->orientation : s->duplex) = int16_t(v);
      known = true;
    }
    if (name == "tileSelected") {
      // 25 flags, row by row, blank-separated.
      size_t at = 0;
      int i = 0;
      while (at < value.size() && i < 25) {
        const size_t end = value.find(' ', at);
        const std::string item = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!item.empty() && !ParseInt(item, &s->tileSelected[i++])) {
          *error = where + ": tileSelected needs numbers";
          return false;
        }
        if (end == std::string::npos) break;
        at = end + 1;
      }
      known = true;
    }
    for (const IntField& f : kIntFields) {
      if (name != f.name) continue;
      if (!ParseInt(value, &(s->*f.field))) {
        *error = where + ": " + name + " needs a number";
        return false;
      }
      known = true;
    }
    for (const TextField& f : kTextFields) {
      if (name != f.name) continue;
      const std::u16string text = platform::FromUtf8(value);
      char16_t* out = f.at(*s);
      const size_t n = std::min(text.size(), f.chars - 1);
      text.copy(out, n);
      out[n] = 0;
      known = true;
    }
    if (!known) {
      *error = where + ": unknown field '" + name + "'";
      return false;
    }
  }
  return true;
}

bool WritePng(HWND canvas, const std::string& path) {
  RECT client{};
  GetClientRect(canvas, &client);
  platform::RasterPage page;
  page.width = client.right;
  page.height = client.bottom;
  page.stride = (page.width * 3 + 3) & ~3;
  page.bits.assign(size_t(page.stride) * size_t(page.height), 0);
  HDC dc = GetDC(canvas);
  if (!dc) return false;
  for (LONG y = 0; y < page.height; ++y)
    for (LONG x = 0; x < page.width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      BYTE* p = &page.bits[size_t(y) * size_t(page.stride) + size_t(x) * 3];
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  ReleaseDC(canvas, dc);
  const std::vector<BYTE> png = platform::EncodeRasterPng(page, 96);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return bool(out);
}

int PreviewDraw(const tovhost::Args& a) {
  std::string casePath, png;
  uint64_t width = 200, height = 300, repeat = 1;
  for (size_t i = 1; i < a.size(); ++i) {
    const std::string& o = a[i];
    auto next = [&](const char* what) -> const std::string* {
      if (i + 1 >= a.size()) {
        std::fprintf(stderr, "preview draw: %s needs %s\n", o.c_str(), what);
        return nullptr;
      }
      return &a[++i];
    };
    if (o == "--help" || o == "-h") {
      std::fputs("usage: tovhost preview draw CASE --png OUT [--canvas WxH] [--repeat N]\n"
                 "  paints a case file (one 'field = value' line per preview field) into a canvas (default "
                 "200x300)\n",
                 stdout);
      return 0;
    }
    if (o == "--png") {
      const std::string* v = next("a file");
      if (!v) return 2;
      png = *v;
    } else if (o == "--canvas") {
      const std::string* v = next("WxH");
      if (!v) return 2;
      const size_t x = v->find('x');
      if (x == std::string::npos || !tovhost::ParseNumber(v->substr(0, x), 4000, &width) ||
          !tovhost::ParseNumber(v->substr(x + 1), 4000, &height) || !width || !height) {
        std::fprintf(stderr, "preview draw: --canvas needs WxH (1 to 4000 each)\n");
        return 2;
      }
    } else if (o == "--repeat") {
      const std::string* v = next("a count");
      if (!v) return 2;
      if (!tovhost::ParseNumber(*v, 100000, &repeat) || !repeat) {
        std::fprintf(stderr, "preview draw: --repeat needs a count from 1 to 100000\n");
        return 2;
      }
    } else if (!o.empty() && o[0] == '-') {
      std::fprintf(stderr, "preview draw: unknown option '%s'\n", o.c_str());
      return 2;
    } else if (casePath.empty()) {
      casePath = o;
    } else {
      std::fprintf(stderr, "preview draw: one case file only\n");
      return 2;
    }
  }
  if (casePath.empty() || png.empty()) {
    std::fprintf(stderr, "usage: tovhost preview draw CASE --png OUT [--canvas WxH] [--repeat N]\n");
    return 2;
  }
  PreviewSettings settings;
  std::string error;
  if (!ReadCase(casePath, &settings, &error)) {
    std::fprintf(stderr, "preview draw: %s\n", error.c_str());
    return 1;
  }
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, int(width) + 20, int(height) + 20, nullptr,
                                nullptr, nullptr, nullptr);
  HWND canvases[2] = {};
  const int ids[2] = {IDC_BTN_PREVIEW_PORT, IDC_BTN_PREVIEW_LAND};
  for (int i = 0; i < 2; ++i)
    canvases[i] = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, int(width),
                                  int(height), dialog, reinterpret_cast<HMENU>(INT_PTR(ids[i])), nullptr, nullptr);
  if (!dialog || !canvases[0] || !canvases[1]) {
    std::fprintf(stderr, "preview draw: cannot make the canvas (error %u)\n", unsigned(GetLastError()));
    if (dialog) DestroyWindow(dialog);
    return 1;
  }
  settings.portraitControl = canvases[0];
  settings.landscapeControl = canvases[1];
  int rc = 0;
  // The pictures of binding and folds come from the UI resource module;
  // without it they are left out.
  HMODULE resources = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  {
    CJXPagePreview preview;
    preview.SetResourceModule(resources);
    for (uint64_t n = 0; n < repeat; ++n) {
      // The dialog paints its face under the canvases before the preview
      // (the preview takes its background from a pixel of the canvas).
      for (HWND canvas : canvases) {
        RECT r{};
        GetClientRect(canvas, &r);
        HDC dc = GetDC(canvas);
        if (dc) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        if (dc) ReleaseDC(canvas, dc);
      }
      InvalidateRect(canvases[0], nullptr, TRUE);
      InvalidateRect(canvases[1], nullptr, TRUE);
      preview.LoadSettings(settings);
      preview.Paint();
    }
    HWND shown = IsWindowVisible(canvases[1]) ? canvases[1] : canvases[0];
    if (!WritePng(shown, png)) {
      std::fprintf(stderr, "preview draw: cannot write %s\n", png.c_str());
      rc = 1;
    }
  }
  DestroyWindow(dialog);
  if (resources) FreeLibrary(resources);
  return rc;
}

// The pages with a preview, by the names the verb takes, and their titles.
struct ShownPage {
  const char* name;
  const char16_t* title;
};
const ShownPage kShownPages[] = {
    {"color", u"Color"},   {"effects", u"Effects"},        {"finishing", u"Finishing"},
    {"output", u"Output"}, {"paper", u"Paper/Quality"}, {"shortcuts", u"Printing Shortcuts"},
};

// The page's visible preview canvas, or null.
HWND VisibleCanvas(HWND page) {
  for (int id : {IDC_BTN_PREVIEW_PORT, IDC_BTN_PREVIEW_LAND})
    if (HWND canvas = GetDlgItem(page, id); canvas && IsWindowVisible(canvas)) return canvas;
  return nullptr;
}

int PreviewShow(const tovhost::Args& a) {
  const char* usage = "usage: tovhost preview show QUEUE --page color|effects|finishing|output|paper|shortcuts "
                      "[--devmode-in FILE] --png OUT\n";
  std::string queue, pageName, devmodeIn, png;
  for (size_t i = 1; i < a.size(); ++i) {
    const std::string& o = a[i];
    if (o == "--help" || o == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (o == "--page" || o == "--devmode-in" || o == "--png") {
      if (i + 1 >= a.size() || a[i + 1].empty()) {
        std::fprintf(stderr, "preview show: %s needs %s\n", o.c_str(), o == "--page" ? "a page" : "a file");
        return 2;
      }
      (o == "--page" ? pageName : o == "--png" ? png : devmodeIn) = a[++i];
    } else if (!o.empty() && o[0] == '-') {
      std::fprintf(stderr, "preview show: unknown option '%s'\n", o.c_str());
      return 2;
    } else if (queue.empty()) {
      queue = o;
    } else {
      std::fprintf(stderr, "preview show: one queue only\n");
      return 2;
    }
  }
  if (queue.empty() || pageName.empty() || png.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  const ShownPage* shown = nullptr;
  for (const ShownPage& p : kShownPages)
    if (pageName == p.name) shown = &p;
  if (!shown) {
    std::fprintf(stderr, "preview show: no page '%s' (color, effects, finishing, output, paper or shortcuts)\n",
                 pageName.c_str());
    return 2;
  }
  std::vector<unsigned char> in;
  std::string error;
  if (!devmodeIn.empty() && !tovhost::ReadDevmodeFile(devmodeIn, &in, &error)) {
    std::fprintf(stderr, "preview show: %s\n", error.c_str());
    return 1;
  }
  const std::u16string name = platform::FromUtf8(queue);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.c_str(), &printer, &defaults)) {
    std::fprintf(stderr, "preview show: %s\n", tovhost::NamedFailure(GetLastError(), queue).c_str());
    return 1;
  }
  const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
  if (size <= 0) {
    std::fprintf(stderr, "preview show: the driver gives no DEVMODE (error %u)\n", unsigned(GetLastError()));
    ClosePrinter(printer);
    return 1;
  }
  // The sheet is opened as a person opens it; once it is up the page is
  // chosen, painted as the sheet paints it, its canvas is read, and the
  // sheet is cancelled. Nothing of the settings is kept.
  std::string failure = "the printing preferences did not come up";
  bool pictured = false;
  platform::SetModalDialogHook([&](HWND dialog) {
    if (pictured || platform::SheetPageTitles(dialog).empty()) return;
    pictured = true;
    if (!platform::UserChooseSheetPage(dialog, shown->title)) {
      failure = "the sheet has no page \"" + platform::ToUtf8(shown->title) + "\"";
    } else {
      HWND page = platform::SheetPageByTitle(dialog, shown->title);
      // The page paints its banner and the preview as any repaint does; the
      // preview shows the canvas of the sheet's orientation and hides the
      // other.
      if (page) InvalidateRect(page, nullptr, TRUE);
      for (int pass = 0; page && pass < 8 && platform::ui::PaintWhenIdle(); ++pass) {
      }
      HWND canvas = page ? VisibleCanvas(page) : nullptr;
      if (!canvas)
        failure = "the page \"" + platform::ToUtf8(shown->title) + "\" shows no preview";
      else
        failure = WritePng(canvas, png) ? "" : "cannot write " + png;
    }
    platform::UserPressSheetButton(dialog, IDCANCEL);
  });
  std::vector<BYTE> out(static_cast<size_t>(size));
  const LONG r = DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                     in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                                     DM_IN_PROMPT | DM_OUT_BUFFER | (in.empty() ? 0 : DM_IN_BUFFER));
  platform::SetModalDialogHook(nullptr);
  ClosePrinter(printer);
  if (r < 0 && failure.empty()) failure = "the printing preferences could not be shown";
  if (!failure.empty()) {
    std::fprintf(stderr, "preview show: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}

int Preview(const tovhost::Args& a) {
  if (a.empty() || a[0] == "--help" || a[0] == "-h") {
    std::printf(
        "usage: tovhost preview draw CASE --png OUT [--canvas WxH] [--repeat N]\n"
        "  paints a case file (one 'field = value' line per preview field) into a canvas (default 200x300)\n"
        "       tovhost preview show QUEUE --page color|effects|finishing|output|paper|shortcuts [--devmode-in FILE] "
        "--png OUT\n"
        "  writes what that page of the queue's printing preferences shows in its preview\n");
    return a.empty() ? 1 : 0;
  }
  if (a[0] == "draw") return PreviewDraw(a);
  if (a[0] == "show") return PreviewShow(a);
  std::fprintf(stderr, "preview: unknown verb '%s'\n", a[0].c_str());
  return 1;
}

}  // namespace

TOVHOST_COMMAND("preview",
                "preview draw CASE --png OUT [--canvas WxH] [--repeat N] | preview show QUEUE --page PAGE "
                "[--devmode-in FILE] --png OUT  paint a page-preview case, or what a page's preview shows",
                Preview);

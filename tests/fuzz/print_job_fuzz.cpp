// A job's data (any bytes) through the print processor's RAW and TEXT job
// paths, as an application spools it, in every code page the TEXT path
// takes; and the TEXT path's line formatter alone, driven as its page loop
// drives it, on pages one to many character cells wide.
//
// The first byte picks RAW or TEXT (bit 0), the code page (bits 1-3) and the
// tab size (bits 4-7); the second the columns of the formatter's page. The
// rest is the job's data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_fixture.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "printproc/text_job.h"
#include "win32/spooler.h"

namespace {

constexpr UINT kCodePages[] = {1252, 932, 936, 949, 950, 1252, 932, 950};

// A queue of the generic driver alone on a small card, printed by the
// package's print processor.
struct JobQueue {
  HANDLE printer = nullptr;
  JobQueue() {
    tovfuzz::Queue();
    platform::DriverPackage card;
    card.name = u"TOV Fuzz Card";
    card.driverPath = u"unidrv.dll";
    card.configFile = u"unidrvui.dll";
    card.dataFile = u"textcard.gpd";
    card.sourceFiles = {std::string(TOV_PRINTPROC_DATA_DIR) + "/textcard.gpd"};
    if (platform::InstallDriverPackage(card) != ERROR_SUCCESS) return;
    if (!AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"tovproc.dll"), const_cast<LPWSTR>(u"tovproc")))
      return;
    PRINTER_INFO_2W info{};
    std::u16string name = u"FuzzJobs", port = u"LPT1:", driver = card.name, processor = u"tovproc";
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    info.pPrintProcessor = processor.data();
    printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  }
};

// The page loop's use of the formatter: the line buffer it gives (its
// columns and five bytes) is never written past, and the column never
// passes the margin.
void FormatLines(const uint8_t* data, size_t size, DWORD columns, DWORD tabSize, UINT codePage, DWORD flags) {
  const BYTE* p = data;
  const BYTE* end = data + size;
  DWORD column = 0, owed = 0;
  std::unique_ptr<char[]> line(new char[columns + 5]);
  for (size_t calls = 0; p && calls < 16 * size + 16; ++calls) {
    if (column > columns) __builtin_trap();
    DWORD count = 0;
    const BYTE* next =
        tovproc::FormatTextLine(p, end, line.get(), columns - column, column, tabSize, codePage, &count, &owed, &flags);
    if (count > columns + 5) __builtin_trap();
    column += count;
    if (flags & tovproc::kColumnZero) column = 0;
    flags &= ~(tovproc::kColumnZero | tovproc::kNextRow | tovproc::kNewPage);
    if (next && (flags & tovproc::kLeadByteWaits)) break;  // the trail byte would come with the next read
    p = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static JobQueue queue;
  if (size < 2) return 0;
  const bool text = data[0] & 1;
  const UINT codePage = kCodePages[(data[0] >> 1) & 7];
  const DWORD tabSize = data[0] >> 4;
  const DWORD columns = data[1] ? data[1] : 1;
  for (DWORD flags : {DWORD(tovproc::kLfReturns | tovproc::kCrNewLine), DWORD(0)})
    FormatLines(data + 2, size - 2, columns, tabSize, codePage, flags);
  if (!queue.printer) return 0;
  platform::SetAnsiCodePage(codePage);
  std::u16string type = text ? u"TEXT" : u"RAW";
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Fuzz job"), nullptr, type.data()};
  const DWORD job = StartDocPrinterW(queue.printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (job) {
    DWORD written = 0;
    if (size > 2) WritePrinter(queue.printer, const_cast<uint8_t*>(data + 2), DWORD(size - 2), &written);
    EndDocPrinter(queue.printer);
    // Every run leaves no job and no port file behind.
    SetJobW(queue.printer, job, 0, nullptr, JOB_CONTROL_DELETE);
    std::error_code ec;
    std::filesystem::remove(platform::CapturedPortOutput(u"LPT1:", job), ec);
  }
  platform::SetAnsiCodePage(1252);
  return 0;
}

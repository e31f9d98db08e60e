// The EMF spool file of a journalled print job ("NT EMF 1.008"): its record
// numbers, the byte builders the recording printer DC writes it with, the
// reader that checks a whole file before anything of it is used, and the
// player that draws one page's metafile onto any device context.
//
// A spool file is untrusted input (another user's job, a file on disk):
// SpoolFile::Parse refuses it with ERROR_INVALID_DATA unless every record,
// every page's metafile and every bitmap in it is well formed and within the
// limits, so the player never meets a record it has not seen checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/gdi.h"

namespace platform::emf {

// ---- The spool file's records ----
inline constexpr const char16_t* kEmfDatatype = u"NT EMF 1.008";
inline constexpr DWORD kSpoolVersion = 0x00010000;
// Record ids (the first DWORD of each record after the header; the second is
// the size of the data that follows, a multiple of 4).
inline constexpr DWORD EMRI_METAFILE = 0x01;
inline constexpr DWORD EMRI_ENGINE_FONT = 0x02;
inline constexpr DWORD EMRI_DEVMODE = 0x03;
inline constexpr DWORD EMRI_TYPE1_FONT = 0x04;
inline constexpr DWORD EMRI_PRESTARTPAGE = 0x05;
inline constexpr DWORD EMRI_DESIGNVECTOR = 0x06;
inline constexpr DWORD EMRI_SUBSET_FONT = 0x07;
inline constexpr DWORD EMRI_DELTA_FONT = 0x08;
inline constexpr DWORD EMRI_FORM_METAFILE = 0x09;
inline constexpr DWORD EMRI_BW_METAFILE = 0x0A;
inline constexpr DWORD EMRI_BW_FORM_METAFILE = 0x0B;
inline constexpr DWORD EMRI_METAFILE_DATA = 0x0C;
inline constexpr DWORD EMRI_METAFILE_EXT = 0x0D;
inline constexpr DWORD EMRI_BW_METAFILE_EXT = 0x0E;
inline constexpr DWORD EMRI_ENGINE_FONT_EXT = 0x0F;
inline constexpr DWORD EMRI_TYPE1_FONT_EXT = 0x10;
inline constexpr DWORD EMRI_DESIGNVECTOR_EXT = 0x11;
inline constexpr DWORD EMRI_SUBSET_FONT_EXT = 0x12;
inline constexpr DWORD EMRI_DELTA_FONT_EXT = 0x13;
inline constexpr DWORD EMRI_PS_JOB_DATA = 0x14;
inline constexpr DWORD EMRI_EMBED_FONT_EXT = 0x15;

// ---- Metafile records (the ones this GDI writes and plays) ----
inline constexpr DWORD EMR_HEADER = 1;
inline constexpr DWORD EMR_POLYGON = 3;
inline constexpr DWORD EMR_POLYLINE = 4;
inline constexpr DWORD EMR_EOF = 14;
inline constexpr DWORD EMR_SETBKMODE = 18;
inline constexpr DWORD EMR_SETPOLYFILLMODE = 19;
inline constexpr DWORD EMR_SETROP2 = 20;
inline constexpr DWORD EMR_SETTEXTALIGN = 22;
inline constexpr DWORD EMR_SETTEXTCOLOR = 24;
inline constexpr DWORD EMR_SETBKCOLOR = 25;
inline constexpr DWORD EMR_MOVETOEX = 27;
inline constexpr DWORD EMR_INTERSECTCLIPRECT = 30;
inline constexpr DWORD EMR_SAVEDC = 33;
inline constexpr DWORD EMR_RESTOREDC = 34;
inline constexpr DWORD EMR_SETWORLDTRANSFORM = 35;
inline constexpr DWORD EMR_MODIFYWORLDTRANSFORM = 36;
inline constexpr DWORD EMR_SELECTOBJECT = 37;
inline constexpr DWORD EMR_CREATEPEN = 38;
inline constexpr DWORD EMR_CREATEBRUSHINDIRECT = 39;
inline constexpr DWORD EMR_DELETEOBJECT = 40;
inline constexpr DWORD EMR_ELLIPSE = 42;
inline constexpr DWORD EMR_RECTANGLE = 43;
inline constexpr DWORD EMR_ROUNDRECT = 44;
inline constexpr DWORD EMR_ARC = 45;
inline constexpr DWORD EMR_CHORD = 46;
inline constexpr DWORD EMR_PIE = 47;
inline constexpr DWORD EMR_LINETO = 54;
inline constexpr DWORD EMR_EXTSELECTCLIPRGN = 75;
inline constexpr DWORD EMR_BITBLT = 76;
inline constexpr DWORD EMR_STRETCHBLT = 77;
inline constexpr DWORD EMR_STRETCHDIBITS = 81;
inline constexpr DWORD EMR_EXTCREATEFONTINDIRECTW = 82;
inline constexpr DWORD EMR_EXTTEXTOUTW = 84;
inline constexpr DWORD EMR_ALPHABLEND = 114;
inline constexpr DWORD EMR_TRANSPARENTBLT = 116;
inline constexpr DWORD EMR_GRADIENTFILL = 118;
inline constexpr DWORD kEmfSignature = 0x464D4520;  // " EMF" at byte 40 of the header
inline constexpr DWORD kStockObjectFlag = 0x80000000;

// A printable name of a spool record id or a metafile record type ("EMR_42"
// style for types without a name here).
PLATFORM_API std::string SpoolRecordName(DWORD id);
PLATFORM_API std::string EmfRecordName(DWORD type);

// ---- Limits ----
// What the reader accepts. The defaults fit any real job; each can be set
// under HKLM\SOFTWARE\TOV\Platform\EmfSpool (REG_DWORD values of the same
// names) so an administrator can tighten or widen them.
struct SpoolLimits {
  DWORD MaxPages = 100000;
  DWORD MaxPageBytes = 256u << 20;    // one page's metafile
  DWORD MaxRecords = 4u << 20;        // records of one page
  DWORD MaxBitmapPixels = 1u << 26;   // width x height of one bitmap
  DWORD MaxBitmapSide = 1u << 15;     // width or height of one bitmap
  DWORD MaxObjects = 65535;           // the handle table of one page
  DWORD MaxSaveDepth = 1024;          // nested SaveDC
  DWORD MaxTextChars = 1u << 16;      // characters of one text record
  DWORD MaxCoordinate = 1u << 24;     // magnitude of any coordinate
  DWORD MaxScale = 10000;             // magnitude of any transform element
  DWORD MaxFontHeight = 16384;        // magnitude of a font's height
  static PLATFORM_API SpoolLimits FromSettings();
};

// ---- Writing ----
// The header record: version, size, the two name offsets, then the names
// (UTF-16LE, terminated, each padded to four bytes). An empty name is left
// out with offset 0.
PLATFORM_API std::vector<BYTE> SpoolHeaderRecord(const std::u16string& docName, const std::u16string& output);
// An EMRI_DEVMODE record holding the DEVMODE (public part and private area).
PLATFORM_API std::vector<BYTE> SpoolDevmodeRecord(const std::vector<BYTE>& devmode);
// One page: EMRI_METAFILE_DATA with the page's metafile, then EMRI_METAFILE_EXT
// whose 64-bit offset points back from itself to the start of that record.
PLATFORM_API std::vector<BYTE> SpoolPageRecords(const std::vector<BYTE>& metafile);

// ---- Reading ----
struct SpoolRecord {
  DWORD id = 0;
  size_t offset = 0;    // of the record's first byte in the file
  size_t dataSize = 0;  // the record's cjSize
};

struct SpoolPage {
  size_t offset = 0;  // the page metafile's first byte in the file
  size_t size = 0;
  size_t devmode = SIZE_MAX;   // index into Devmodes() of the devmode in force, SIZE_MAX: none
  bool devmodeBefore = false;  // a devmode record (a ResetDC) comes right before the page
};

class PLATFORM_API SpoolFile {
 public:
  // Checks the whole file: header, each record's size and alignment, every
  // page's metafile (ValidateMetafile), each EXT record's offset, each
  // devmode's own sizes, the limits. Null with *error = ERROR_INVALID_DATA
  // (also the thread's last error) and a one-line reason in *why.
  static std::unique_ptr<SpoolFile> Parse(std::vector<BYTE> bytes, const SpoolLimits& limits, DWORD* error,
                                          std::string* why = nullptr);
  static std::unique_ptr<SpoolFile> Parse(std::vector<BYTE> bytes, DWORD* error, std::string* why = nullptr) {
    return Parse(std::move(bytes), SpoolLimits::FromSettings(), error, why);
  }
  // The file at a Linux path, mapped where it lies rather than read into
  // memory (a page of picture is a hundred megabytes), checked as Parse
  // checks. Its pages may still change under the mapping, so PlayPage plays
  // each record from a copy checked again just before, and lets the pages
  // of the mapping it has played go (they come back from the file when a
  // page is played again). ERROR_SPOOL_FILE_NOT_FOUND when the file cannot
  // be opened or mapped.
  static std::unique_ptr<SpoolFile> Map(const std::string& path, const SpoolLimits& limits, DWORD* error,
                                        std::string* why = nullptr);

  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  const BYTE* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Mapped() const { return mapped_ != nullptr; }
  const std::u16string& DocumentName() const { return docName_; }
  const std::u16string& OutputName() const { return output_; }
  const std::vector<SpoolRecord>& Records() const { return records_; }
  const std::vector<SpoolPage>& Pages() const { return pages_; }
  // Each EMRI_DEVMODE's DEVMODE (dmSize + dmDriverExtra bytes), in file order.
  const std::vector<std::vector<BYTE>>& Devmodes() const { return devmodes_; }
  size_t PageCount() const { return pages_.size(); }
  // page is 0-based. The metafile's bytes, or null past the last page.
  const BYTE* PageData(size_t page) const { return page < pages_.size() ? data_ + pages_[page].offset : nullptr; }
  size_t PageSize(size_t page) const { return page < pages_.size() ? pages_[page].size : 0; }
  // The devmode in force for the page (the last one before it), or null.
  const std::vector<BYTE>* DevmodeForPage(size_t page) const;
  // Of a mapped file: lets the whole pages of the mapping in [from, to) go.
  void Release(const BYTE* from, const BYTE* to) const;

 private:
  SpoolFile() = default;
  static std::unique_ptr<SpoolFile> Check(std::unique_ptr<SpoolFile> file, const SpoolLimits& limits, DWORD* error,
                                          std::string* why);
  std::vector<BYTE> bytes_;
  void* mapped_ = nullptr;
  const BYTE* data_ = nullptr;
  size_t size_ = 0;
  std::u16string docName_, output_;
  std::vector<SpoolRecord> records_;
  std::vector<SpoolPage> pages_;
  std::vector<std::vector<BYTE>> devmodes_;
};

// Checks one page's metafile: the header (type, size, signature at byte 40,
// byte and record counts), every record's size against its type's layout,
// offsets and sizes of bitmaps and texts inside their records, bitmap sizes
// computed without overflow, object indexes against the handle table and
// the objects alive, RestoreDC against the SaveDC depth, coordinates,
// transforms and font heights within the limits, EMR_EOF last.
PLATFORM_API bool ValidateMetafile(const BYTE* data, size_t size, const SpoolLimits& limits, std::string* why);

// The records of a (checked) metafile: type, offset in the metafile, size.
struct MetafileRecord {
  DWORD type = 0;
  size_t offset = 0;
  size_t size = 0;
};
PLATFORM_API std::vector<MetafileRecord> MetafileRecords(const BYTE* data, size_t size);

// Facts of a checked page's header: the reference device in pixels and the
// picture frame in hundredths of a millimetre.
struct MetafileHeaderInfo {
  RECTL bounds{}, frame{};
  SIZEL device{}, millimeters{};
  DWORD records = 0, handles = 0;
};
PLATFORM_API bool ReadMetafileHeader(const BYTE* data, size_t size, MetafileHeaderInfo* out);

// ---- Playing ----
// Plays a checked page's metafile onto hdc, record by record in one loop (no
// record nests another). The page's reference device rectangle (0, 0,
// device width, device height) is mapped onto target, in hdc's logical units
// under the transform hdc has on entry; target null plays 1:1 (one unit of
// the page is one logical unit of hdc). clip, when given, is a further clip
// rectangle in the same units as target. hdc's state (objects, colours,
// transform, clip, graphics mode) is as before when the call returns.
// FALSE when the metafile does not pass ValidateMetafile or hdc is invalid;
// a record that the DC cannot draw is passed over.
PLATFORM_API BOOL PlayMetafile(HDC hdc, const BYTE* data, size_t size, const RECT* target, const RECT* clip = nullptr);
// A page of the file: of a mapped file, each record copied and checked
// again before it is played (a record that no longer passes ends the page
// with ERROR_INVALID_DATA), and the mapping let go behind.
PLATFORM_API BOOL PlayPage(HDC hdc, const SpoolFile& file, size_t page, const RECT* target, const RECT* clip = nullptr);

// ---- The spool kind of a job ----
// What decides whether a printer DC's job is journalled (EMF) or RAW.
struct SpoolKindFacts {
  DWORD graphicsCaps = 0;           // DEVINFO flGraphicsCaps of the device
  DWORD queueAttributes = 0;        // PRINTER_INFO_2 Attributes
  std::u16string datatype;          // DOCINFO lpszDatatype, empty when null
  bool processorTakesEmf = false;   // the queue's print processor lists "NT EMF 1.008"
  bool asked = false;               // the document or a setting asks for EMF
};
// "NT EMF 1.00x", in any case.
PLATFORM_API bool IsEmfDatatype(const std::u16string& datatype);
// EMF when asked, the device journals (no GCAPS_DONTJOURNAL), the queue is
// neither RAW-only nor direct, the datatype is absent or an EMF one and the
// processor takes "NT EMF 1.008"; RAW otherwise.
PLATFORM_API bool ChooseEmfSpooling(const SpoolKindFacts& facts);
// The machine-wide request: HKLM\SOFTWARE\TOV\Platform\EmfSpool, REG_DWORD
// "SpoolAsEmf" 0 turns EMF spooling off for jobs that do not name an EMF
// datatype; without it every job that may be journalled is.
PLATFORM_API bool EmfSpoolingRequested();

}  // namespace platform::emf

// The generic printer driver's render core as a render plug-in sees it: the
// plug-in interfaces (IPrintOemUni .. IPrintOemUni3), the services the core
// hands over (IPrintOemDriverUni, DRVPROCS, DEVOBJ), the DDI tables and
// device records (DRVENABLEDATA, GDIINFO, DEVINFO) and the engine objects the
// drawing hooks receive, with the engine calls that draw on raster surfaces.
// These records stay in memory inside one process, so they are plain structs.
#pragma once

#include "win32/base.h"
#include "win32/com.h"
#include "win32/devmode.h"
#include "win32/gdi.h"

// ---- Interface and class ids ----
DEFINE_GUID(IID_IPrintOemUni, 0xD67EBBF0, 0x78BF, 0x11D1, 0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8);
// The three plug-in ids share no common part, and the classes form a chain: IPrintOemUni3 derives
// from IPrintOemUni2, which derives from IPrintOemUni. An object answering this id can therefore
// be called through the IPrintOemUni slots as well.
DEFINE_GUID(IID_IPrintOemUni2, 0xB91220AC, 0x15CC, 0x4E7A, 0xA2, 0x1E, 0x95, 0x91, 0xF3, 0x4D, 0x6F, 0x6C);
DEFINE_GUID(IID_IPrintOemUni3, 0xC0C8CC4B, 0x3A9E, 0x4D3A, 0x9B, 0x1F, 0x7C, 0x5B, 0x11, 0x29, 0x4E, 0xA2);
// Differs from IID_IPrintOemUni only in the last digit of the first group (0xD67EBBF1 against
// 0xD67EBBF0), so a comparison must include that group to tell the core's interface from the
// plug-in's.
DEFINE_GUID(IID_IPrintOemDriverUni, 0xD67EBBF1, 0x78BF, 0x11D1, 0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8);
// Render plug-ins share this one class id, so the id does not tell two of them apart; the module
// it is asked of does.
DEFINE_GUID(CLSID_OEMRENDER, 0x6D6ABF26, 0x9F38, 0x11D1, 0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC);

// ---- Engine handles and small types ----
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDEV);
// Two ternary raster operations in one value: the low byte applies where the mask is 1, the next
// byte where it is 0. A plain source copy is 0xCCCC, the same operation in both.
typedef ULONG ROP4;
// Two binary raster operations: foreground in the low byte, background in the next. R2_COPYPEN
// (13) for both gives 0x0D0D.
typedef ULONG MIX;
typedef ULONG HGLYPH;
// Fixed point with four fraction bits, so one pixel is 16 units: 40 means 2.5 pixels. Shift right
// by 4 to get whole pixels; mixing FIX with plain LONG coordinates is wrong by a factor of 16.
typedef LONG FIX;
typedef SIZEL* PSIZEL;
// An entry of a DDI table, cast to its PFN_Drv* type when called.
typedef void (*PFN)(void);
typedef PVOID PDEVOEM;

// The union does not record which member is in use. In LINEATTRS the LA_GEOMETRIC flag tells: e
// for geometric lines, l for cosmetic ones. Reading the wrong one reinterprets bits, so 1.0f read
// as l gives 0x3F800000.
typedef union _FLOAT_LONG {
  FLOAT e;
  LONG l;
} FLOAT_LONG;

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;

// Twelve 16-bit fields, 24 bytes in all, with caSize holding that size. The last four are signed
// because they adjust in both directions around 0.
typedef struct _COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT;

// BLENDFUNCTION, BLENDOBJ and TRIVERTEX come with the GDI (win32/gdi_raster.h).

// ---- Engine objects ----
// Bitmap formats
#define BMF_1BPP 1
// The codes are ordinal numbers, not depths: 24 bits a pixel is 5, not 24. Row sizes must be
// computed from the depth a code stands for.
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
// From here on the formats are compressed, so their rows have no fixed length and cannot be
// reached by stepping with lDelta.
#define BMF_4RLE 7
#define BMF_8RLE 8
#define BMF_JPEG 9
#define BMF_PNG 10

#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

// A bit of SURFOBJ.fjBitmap and of the fl argument of EngCreateBitmap; it is combined with other
// flags, so test it with a mask and not by equality.
#define BMF_TOPDOWN 0x0001

// Row y of an uncompressed bitmap starts at pvScan0 + y * lDelta. At 24 bits a pixel, a row 10
// pixels wide needs 30 bytes, padded to 32, so row 3 starts 96 bytes after row 0.
typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;  // the device's DEVOBJ on the surfaces of a printer PDEV
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  // The topmost row of the picture. In a bottom-up bitmap that row is the last in memory, so
  // pvScan0 differs from pvBits, the lowest address of the pixels.
  PVOID pvScan0;
  // Signed: negative for bottom-up bitmaps. Keep it in a signed type as wide as a pointer before
  // multiplying by a row number, or the address goes wrong.
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  // One of STYPE_*. Only bitmap surfaces promise pixels behind pvScan0, so check this before
  // touching memory directly.
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ;

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF for a pattern brush
  // The driver's own realisation of a pattern brush; of use only when iSolidColor is 0xFFFFFFFF,
  // since a solid brush is fully described by its colour.
  PVOID pvRbrush;
  ULONG flColorType;
} BRUSHOBJ;

#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3

// For DC_TRIVIAL no clipping is needed, for DC_RECT rclBounds is the whole region, and for
// DC_COMPLEX the bounds only enclose it, so the rectangles must be fetched with CLIPOBJ_cEnumStart
// and CLIPOBJ_bEnum.
typedef struct _CLIPOBJ {
  ULONG iUniq;
  // Right and bottom are exclusive: left 10, right 20 covers pixels 10 to 19, which is 10 columns.
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ;

#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
// The PAL_* values describe iSrcType and iDstType, the XO_* values above describe flXlate. Both
// sets start at 1, so testing a flag against the wrong field compiles and misleads.
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

// Turns source colours into destination colours. With XO_TRIVIAL a colour passes unchanged; with
// XO_TABLE the source index picks an entry of pulXlate, valid from 0 to cEntries - 1; otherwise
// the translation goes through XLATEOBJ_iXlate.
typedef struct _XLATEOBJ {
  ULONG iUniq;
  ULONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
} XLATEOBJ;

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ;

#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004

// Identifies a realised font. pvConsumer is left to the driver that uses the font and pvProducer
// to the one that supplies it, so a consumer must leave pvProducer alone.
typedef struct _FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  ULONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
} FONTOBJ;

#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010

#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002

// Holds no points, only flags and a count. The points come in PATHDATA records from PATHOBJ_bEnum
// after PATHOBJ_vEnumStart.
typedef struct _PATHOBJ {
  ULONG fl;
  ULONG cCurves;
} PATHOBJ;

// One run of points of a path. A figure may span several runs, so begin a new figure only on
// PD_BEGINSUBPATH and close it only on PD_CLOSEFIGURE. With PD_BEZIERS the points come in threes
// that continue from the last point: 6 points after a start point make two curves.
typedef struct _PATHDATA {
  ULONG flags;  // PD_*
  ULONG count;
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;

#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

// Pen geometry beside the brush that colours it. fl chooses how elWidth and the pstyle entries are
// read (see FLOAT_LONG). pstyle has cstyle entries of dash and gap lengths; a null pstyle means a
// solid line.
typedef struct _LINEATTRS {
  ULONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOAT eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

typedef struct _GLYPHPOS {
  HGLYPH hg;
  PVOID pgdf;
  POINTL ptl;
} GLYPHPOS;

// A run of cGlyphs glyphs. If ulCharInc is not 0 the advance is constant and only the first
// position in pgp counts: with a start at x = 100 and an increment of 12, the third glyph stands
// at 124.
typedef struct _STROBJ {
  ULONG cGlyphs;
  ULONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
} STROBJ;

#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

// ---- Device records handed over at PDEV enable ----
typedef struct _CIECHROMA {
  // Coordinates carry four implied decimals: 0.3127 is stored as 3127. Below, y is a chromaticity
  // while Y is the luminance; the names differ only in case.
  LONG x;
  LONG y;
  LONG Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  // Gammas use the same four implied decimals, so a gamma of 1.0 is 10000.
  LONG RedGamma, GreenGamma, BlueGamma;
  LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
      MagentaInYellowDye;
} COLORINFO;

// Filled during EnablePDEV, where cjGdiInfo gives the size of the caller's record; a plug-in must
// not write beyond it. Size, resolution and pixel counts must agree: 4800 pixels at 600 dpi are 8
// inches, about 203 millimetres.
typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;  // millimetres of the printable area
  ULONG ulVertSize;
  ULONG ulHorzRes;  // device pixels of the printable area
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  // Where the printable area starts on the sheet, in device pixels; szlPhysSize is the whole
  // sheet. A margin of a quarter inch at 600 dpi gives 150.
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;

#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_DONTJOURNAL 0x00002000

typedef struct _DEVINFO {
  ULONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  ULONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;

// ---- DDI function table ----
typedef struct _DRVFN {
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;

// A table of c entries at pdrvfn. The record carries only a pointer, so the array has to outlive
// the call that hands it over; a static table does.
typedef struct tagDRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

#define PRINTER_OEMINTF_VERSION 0x00010000

// The indexes have gaps (4 is followed by 7), so they cannot serve as positions in a packed table.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvPaint 17L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvLineTo 31L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvStartBanding 57L
#define INDEX_DrvNextBand 58L
#define INDEX_DrvGradientFill 68L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_DrvPlgBlt 70L
#define INDEX_DrvAlphaBlend 71L
#define INDEX_DrvTransparentBlt 74L
#define INDEX_DrvQueryDeviceSupport 76L
// Lies above the highest index listed here, 76, so an array of INDEX_LAST slots can be indexed
// directly by these numbers.
#define INDEX_LAST 89L

// Signatures of the DDI entries of the table (the plug-in's hooks and the
// core's own entries alike).
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                              POINTL*, ROP4);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                  RECTL*, RECTL*, POINTL*, ULONG);
typedef BOOL (*PFN_DrvStretchBltROP)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                     RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);
typedef BOOL (*PFN_DrvTransparentBlt)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG);
typedef BOOL (*PFN_DrvAlphaBlend)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*);
typedef BOOL (*PFN_DrvGradientFill)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*,
                                    ULONG);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                               MIX);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ*);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ*);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ*, LPWSTR, DWORD);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ*, ULONG);
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ*, POINTL*);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ*, POINTL*);
typedef BOOL (*PFN_DrvPlgBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*,
                              RECTL*, POINTL*, ULONG);
typedef BOOL (*PFN_DrvLineTo)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, ULONG);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                         POINTL*, MIX, ULONG);
typedef BOOL (*PFN_DrvQueryDeviceSupport)(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
typedef BOOL (*PFN_DrvPaint)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);

#define QDS_CHECKJPEGFORMAT 0x00000000
#define QDS_CHECKPNGFORMAT 0x00000001
#define ED_ABORTDOC 0x00000001

// ---- The device object handed to the plug-in ----
struct _DEVOBJ;
typedef struct _DEVOBJ* PDEVOBJ;

// The same services as IPrintOemDriverUni, without DrvUniTextOut, as plain function pointers that
// return results directly. The order differs too: DrvWriteSpoolBuf comes first here but second
// there, so neither layout can stand in for the other.
typedef struct _DRVPROCS {
  DWORD (*DrvWriteSpoolBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize);
  INT (*DrvXMoveTo)(PDEVOBJ pdevobj, INT x, DWORD dwFlags);
  INT (*DrvYMoveTo)(PDEVOBJ pdevobj, INT y, DWORD dwFlags);
  BOOL (*DrvGetDriverSetting)(PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
                              PDWORD pdwOptionsReturned);
  BOOL (*DrvGetStandardVariable)(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded);
  BOOL (*DrvGetGPDData)(PDEVOBJ pdevobj, DWORD dwType, PVOID pInputData, PVOID pBuffer, DWORD cbSize,
                        PDWORD pcbNeeded);
  DWORD (*DrvWriteAbortBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait);
} DRVPROCS, *PDRVPROCS;

// The context passed to nearly every plug-in call. pdevOEM lets a hook get back to its state: from
// a SURFOBJ it follows dhpdev to this record and then pdevOEM.
typedef struct _DEVOBJ {
  DWORD dwSize;
  PDEVOEM pdevOEM;      // the plug-in's own PDEV, as its EnablePDEV returned it
  HANDLE hEngine;
  HANDLE hPrinter;      // the queue's printer handle
  HANDLE hOEM;
  PDEVMODEW pPublicDM;  // the job's public DEVMODE
  PVOID pOEMDM;         // the plug-in's private DEVMODE area
  PDRVPROCS pDrvProcs;
} DEVOBJ;

// Standard variables of DrvGetStandardVariable
#define SVI_NUMDATABYTES 0
#define SVI_WIDTHINBYTES 1
#define SVI_HEIGHTINPIXELS 2
#define SVI_COPIES 3
#define SVI_PRINTDIRECTION 4
#define SVI_DESTX 5
#define SVI_DESTY 6
#define SVI_DESTXREL 7
#define SVI_DESTYREL 8
#define SVI_LINEFEEDSPACING 9
#define SVI_RECTXSIZE 10
#define SVI_RECTYSIZE 11
#define SVI_GRAYPERCENT 12
#define SVI_NEXTFONTID 13
#define SVI_NEXTGLYPH 14
#define SVI_PHYSPAPERLENGTH 15
#define SVI_PHYSPAPERWIDTH 16
#define SVI_FONTHEIGHT 17
#define SVI_FONTWIDTH 18
#define SVI_FONTMAXWIDTH 19
#define SVI_FONTBOLD 20
#define SVI_FONTITALIC 21
#define SVI_FONTUNDERLINE 22
#define SVI_FONTSTRIKETHRU 23
#define SVI_CURRENTFONTID 24
#define SVI_TEXTYRES 25
#define SVI_TEXTXRES 26
#define SVI_GRAPHICSYRES 27
#define SVI_GRAPHICSXRES 28
#define SVI_ROP3 29
#define SVI_REDVALUE 30
#define SVI_GREENVALUE 31
#define SVI_BLUEVALUE 32
#define SVI_PALETTEINDEXTOPROGRAM 33
#define SVI_CURRENTPALETTEINDEX 34
#define SVI_PATTERNBRUSH_TYPE 35
#define SVI_PATTERNBRUSH_ID 36
#define SVI_PATTERNBRUSH_SIZE 37
#define SVI_CURSORORIGINX 38
#define SVI_CURSORORIGINY 39
#define SVI_PAGENUMBER 40
// Equals the last index, SVI_PAGENUMBER, and is not a count: a range check has to include it, and
// a table of the variables needs 41 slots. FNT_INFO_MAX further down is one past its last index
// instead.
#define SVI_MAX 40

// ---- Device fonts handed to SendFontCmd ----
struct _UNIFONTOBJ;
typedef struct _UNIFONTOBJ* PUNIFONTOBJ;
// The font object passes itself as the first argument, as a method would. The last two arguments
// are the buffer size and the place for the size needed.
typedef BOOL (*PFNGETINFO)(PUNIFONTOBJ, DWORD, PVOID, DWORD, PDWORD);

typedef struct _UNIFONTOBJ {
  ULONG ulFontID;
  DWORD dwFlags;
  PVOID pIFIMetrics;
  PFNGETINFO pfnGetInfo;
} UNIFONTOBJ;

#define UFO_GETINFO_FONTOBJ 1
#define UFO_GETINFO_GLYPHSTRING 2
#define UFO_GETINFO_GLYPHBITMAP 3
#define UFO_GETINFO_GLYPHWIDTH 4
#define UFO_GETINFO_MEMORY 5
#define UFO_GETINFO_STDVARIABLE 6

// A numbering of its own for TTYGetInfo-independent font details: the font height is 4 here but 17
// among the SVI_* variables, so the two sets must not be exchanged.
#define FNT_INFO_PRINTDIRINCCDEGREES 0
#define FNT_INFO_GRAYPERCENTAGE 1
#define FNT_INFO_NEXTFONTID 2
#define FNT_INFO_NEXTGLYPH 3
#define FNT_INFO_FONTHEIGHT 4
#define FNT_INFO_FONTWIDTH 5
#define FNT_INFO_FONTBOLD 6
#define FNT_INFO_FONTITALIC 7
#define FNT_INFO_FONTUNDERLINE 8
#define FNT_INFO_FONTSTRIKETHRU 9
#define FNT_INFO_CURRENTFONTID 10
#define FNT_INFO_TEXTYRES 11
#define FNT_INFO_TEXTXRES 12
#define FNT_INFO_FONTMAXWIDTH 13
#define FNT_INFO_MAX 14

// A request of variable length: StdVar is declared with one element but holds dwNumOfVariable. The
// header takes 8 bytes and an element 8 more, so three variables need 8 + 3 * 8 = 32 bytes. The
// caller names a variable in dwStdVarID and reads the answer from lStdVariable.
typedef struct _GETINFO_STDVAR {
  DWORD dwSize;
  DWORD dwNumOfVariable;
  struct {
    DWORD dwStdVarID;
    LONG lStdVariable;
  } StdVar[1];
} GETINFO_STDVAR, *PGETINFO_STDVAR;
// Guards the 32-bit width of LONG. Where LONG took eight bytes, as a plain long does on many
// 64-bit hosts, the record would grow to 24 bytes and the size sums would fail.
static_assert(sizeof(GETINFO_STDVAR) == 16, "one-variable request is 16 bytes");

// A counted byte string: printer commands may contain zero bytes, so the length is dwCount and not
// the place of a terminator.
typedef struct _FINVOCATION {
  DWORD dwCount;
  PBYTE pubCommand;
} FINVOCATION, *PFINVOCATION;

// ---- GetInfo and DevMode of the plug-in ----
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4
#define OEMGI_GETREQUESTEDHELPERINTERFACES 5

#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

// What is read and written depends on the OEMDM_* mode: OEMDM_SIZE answers in cbBufSize,
// OEMDM_DEFAULT fills pOEMDMOut, while OEMDM_CONVERT and OEMDM_MERGE also read pOEMDMIn. Pointers
// a mode does not use may be null, so choose the mode before dereferencing them.
typedef struct _OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
} OEMDMPARAM, *POEMDMPARAM;

// GetPDEVAdjustment kinds
#define PDEV_ADJUST_PAPER_MARGIN_TYPE 1
#define PDEV_HOSTFONT_ENABLED_TYPE 2
#define PDEV_USE_TRUE_COLOR_TYPE 3
#define PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE 8

typedef struct _OEMMEMORYUSAGE {
  DWORD dwFixedMemoryUsage;
  DWORD dwPercentMemoryUsage;
  DWORD dwMaxBandSize;
} OEMMEMORYUSAGE, *POEMMEMORYUSAGE;

typedef struct _IPPARAMS {
  DWORD dwSize;
  POINT ptOffset;
  PSTR pHalftoneOption;
  BOOL bBanding;
  BOOL bBlankBand;
} IPPARAMS, *PIPPARAMS;

// ---- The services the core publishes to the plug-in ----
class IPrintOemDriverUni : public IUnknown {
 public:
  // First slot after the three of IUnknown. Callers reach methods by slot, so reordering or
  // inserting one would send compiled plug-ins to the wrong function.
  virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                        PDWORD pcbNeeded, PDWORD pdwOptionsReturned) = 0;
  // Success and result are separate: the HRESULT tells whether the call worked, pdwResult how many
  // bytes were written. Compare that count with cbSize to notice a short write.
  virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                                     DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ pdevobj, INT x, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ pdevobj, INT y, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer,
                                                           DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ pdevobj, DWORD dwType, PVOID pInputData, PVOID pBuffer,
                                                  DWORD cbSize, PDWORD pcbNeeded) = 0;
  // Takes the same ten arguments as PFN_DrvTextOut, so a text hook can hand its own arguments back
  // to the core unchanged.
  virtual HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                                  RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                  BRUSHOBJ* pboOpaque, POINTL* pptlBrushOrg, MIX mix) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait) = 0;
};

// ---- The render plug-in's interfaces, in their slot order ----
class IPrintOemUni : public IUnknown {
 public:
  // Hands over a bare IUnknown; the plug-in queries it for IID_IPrintOemDriverUni and keeps that
  // reference for later calls, releasing it when done.
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
  // Creates the plug-in's state for one device. The pointer stored through pDevOem is the one
  // later seen as pdevobj->pdevOEM, and pded returns the table of hooks. DisablePDEV is the place
  // to free that state.
  virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns,
                                               HSURF* phsurfPatterns, ULONG cjGdiInfo, GDIINFO* pGdiInfo,
                                               ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
                                               PDEVOEM* pDevOem) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) = 0;
  // Both devices exist during the call, so state can be carried from the old pdevOEM to the new
  // one. The old one is still disabled afterwards; memory moved across must be detached from it,
  // or it is freed twice.
  virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
  // Answers S_OK for a method the plug-in implements and S_FALSE for one it does not. SUCCEEDED is
  // true for both, so the result has to be compared with S_OK.
  virtual HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR pMethodName) = 0;
  virtual HRESULT STDMETHODCALLTYPE DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount,
                                                    PDWORD pdwParams, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap,
                                                    PBITMAPINFOHEADER pBitmapInfoHeader, PBYTE pColorTable,
                                                    DWORD dwCallbackID, PIPPARAMS pIPParams, PBYTE* ppbResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
  // dwOutLen bounds what may be written to pOutBuf. Data that does not compress can grow, so the
  // size has to be checked while writing, not afterwards.
  virtual HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen,
                                                DWORD dwOutLen, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX,
                                                    DWORD dwHTPatternY, DWORD dwHTNumPatterns, DWORD dwCallbackID,
                                                    PBYTE pResource, DWORD dwResourceSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ pdevobj, POEMMEMORYUSAGE pMemoryUsage) = 0;
  virtual HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf, DWORD dwSize,
                                               DWORD* pcbcNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, HGLYPH hGlyph,
                                                      PDWORD pdwWidth, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD dwType, DWORD dwCount,
                                                  PVOID pGlyph) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, PFINVOCATION pFInv) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                                    RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                    BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) = 0;
};

// Appends to the slots of IPrintOemUni, which with IUnknown takes 0 to 25; the two methods here
// are 26 and 27, and DownloadPattern of IPrintOemUni3 is 28. A method added to the base would
// shift them.
class IPrintOemUni2 : public IPrintOemUni {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwAdjustType, PVOID pBuf,
                                                      DWORD cbBuffer, BOOL* pbAdjustmentDone) = 0;
  virtual HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer,
                                                 PDWORD pcbWritten) = 0;
};

class IPrintOemUni3 : public IPrintOemUni2 {
 public:
  virtual HRESULT STDMETHODCALLTYPE DownloadPattern(PDEVOBJ pdevobj, SURFOBJ* pso, PVOID pvPattern,
                                                    PDWORD pdwResult) = 0;
};

// ---- Engine calls that draw on raster surfaces ----
// The engine's own surfaces are 24 bits a pixel, blue-green-red, rows from
// the top, each row padded to four bytes.
WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, ROP4 rop4);
// The source has only a start point, because the copied size is that of prclDest: no scaling takes
// place. A destination from (10, 10) to (30, 20) takes 20 by 10 pixels from pptlSrc on.
WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclDest, POINTL* pptlSrc);
WINBASEAPI BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
WINBASEAPI BOOL WINAPI EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// The translucent copy of a source rectangle (stretched by nearest pixel):
// a constant alpha, and with AC_SRC_ALPHA the source's own premultiplied
// alpha in its fourth byte.
WINBASEAPI BOOL WINAPI EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                     RECTL* prclSrc, BLENDOBJ* pBlendObj);
// The end point is not drawn, so joined segments do not paint their shared pixel twice: a line
// from x = 0 to 5 covers pixels 0 to 4.
WINBASEAPI BOOL WINAPI EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                 RECTL* prclBounds, MIX mix);
WINBASEAPI ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
WINBASEAPI ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// ---- Engine surfaces ----
#define BMF_ZEROINIT 0x0004
#define BMF_DONTCACHE 0x0008
// Same bit as BMF_DONTCACHE, so the value alone does not tell which of the two was meant.
#define BMF_USERMEM 0x0008

#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_COPYBITS 0x00000400

// A bitmap the engine owns (iFormat BMF_1BPP .. BMF_32BPP; lWidth is the
// row size in bytes, 0 for the smallest four-byte aligned one). With pvBits
// the surface uses the caller's bits; otherwise it allocates its own.
WINBASEAPI HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, ULONG fl, PVOID pvBits);
WINBASEAPI BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, ULONG flHooks);
// Gives access to the SURFOBJ behind a handle. Pair it with EngUnlockSurface and do not use the
// pointer after that; unlock before EngDeleteSurface.
WINBASEAPI SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
WINBASEAPI VOID WINAPI EngUnlockSurface(SURFOBJ* pso);
WINBASEAPI BOOL WINAPI EngDeleteSurface(HSURF hsurf);

// ---- Enumeration of clips, paths and palettes ----
#define CT_RECTANGLES 0L
// Bit 0 means right to left and bit 1 bottom to top, so CD_LEFTUP is 1 | 2 = 3. The order matters
// when source and destination overlap; CD_ANY leaves it open.
#define CD_RIGHTDOWN 0x00000000
#define CD_LEFTDOWN 0x00000001
#define CD_RIGHTUP 0x00000002
#define CD_LEFTUP 0x00000003
#define CD_ANY 0x00000004
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3

// Of variable length: c tells how many rectangles follow, though one is declared. A buffer for 10
// needs 4 + 10 * 16 = 164 bytes, and that size goes to CLIPOBJ_bEnum as cj.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;

// CLIPOBJ_cEnumStart answers the number of rectangles (0xFFFFFFFF when not
// known); CLIPOBJ_bEnum fills as many as fit and is TRUE while more follow.
WINBASEAPI ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// The call that returns FALSE can still have delivered rectangles, so handle the c entries first
// and test the result afterwards; a loop that tests first loses the last batch.
WINBASEAPI BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
// The clip region as a path of closed figures, released with EngDeletePath.
WINBASEAPI PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
WINBASEAPI VOID WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The record's points belong to the path, so copy what is needed before the next call. As with
// clips, the last run arrives together with FALSE.
WINBASEAPI BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
WINBASEAPI VOID WINAPI EngDeletePath(PATHOBJ* ppo);
// The colours of a translation's source or destination palette; for the
// core's true-colour surfaces the red, green and blue masks.
WINBASEAPI ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// ---- Clip objects made by the engine ----
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
// A clip object the caller owns; complexity DC_TRIVIAL until rectangles are
// set. Released with EngDeleteClip.
WINBASEAPI CLIPOBJ* WINAPI EngCreateClip(void);
WINBASEAPI VOID WINAPI EngDeleteClip(CLIPOBJ* pco);
namespace platform {
// Gives a clip made by EngCreateClip the region of `count` rectangles (its
// bounds, DC_RECT for one and DC_COMPLEX for more, rectangle mode); the
// enumeration and the path of the clip then follow those rectangles.
PLATFORM_API BOOL SetClipRectangles(CLIPOBJ* pco, const RECTL* rects, ULONG count);
}  // namespace platform

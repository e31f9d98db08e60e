// Base types, error codes and HRESULTs of the Windows interfaces the driver calls.
// Fixed-width types: LONG/ULONG/DWORD are 32-bit on every build, WCHAR is UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
// C linkage keeps the exported name unmangled, so it can be found by its plain Windows name. The
// visibility attribute exports it even when the library is built with hidden symbols by default.
#define WINBASEAPI extern "C" __attribute__((visibility("default")))
// Exports like WINBASEAPI but with C++ linkage, so these functions can be overloaded and can take
// or return C++ types such as std::u16string.
#define PLATFORM_API __attribute__((visibility("default")))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef CONST
#define CONST const
#endif
#define IN
#define OUT
#define OPTIONAL
#define UNREFERENCED_PARAMETER(x) ((void)(x))

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
// Four bytes wide, and any nonzero value counts as true, so test a BOOL for zero or nonzero
// instead of comparing it with TRUE.
typedef int32_t BOOL;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef uint8_t BYTE;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
// One byte, unlike the four-byte BOOL. Swapping the two in a structure shifts the fields after it.
typedef uint8_t BOOLEAN;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
// Not wchar_t, which is 32 bits wide on many non-Windows builds. Strings therefore need u""
// literals, and the wcs* functions of the C library do not fit them.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* PWCHAR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef int32_t INT;
typedef uint32_t UINT;
// int32_t rather than the native long, which has 64 bits on LP64 systems; structures with LONG
// fields would otherwise change size there.
typedef int32_t LONG;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef uint32_t ULONG;
typedef ULONG* PULONG;
typedef uint32_t DWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef uint64_t UINT64;
typedef int64_t INT64;
typedef uint32_t UINT32;
typedef int32_t INT32;
typedef uint16_t UINT16;
typedef uint8_t UINT8;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef intptr_t SSIZE_T;
typedef float FLOAT;
typedef double DOUBLE;
typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef LONG LSTATUS;
// Message parameters are as wide as a pointer, so they can carry one; storing them in a DWORD or
// LONG loses the upper half on a 64-bit build.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

typedef int32_t HRESULT;
typedef LONG NTSTATUS;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Gives each handle kind a pointer to its own struct, so the compiler rejects an HWND where an HDC
// is expected. The struct only serves to tell the types apart.
#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
DECLARE_HANDLE(HINSTANCE);
// The same type as HINSTANCE, so the two convert freely and cannot be told apart by overloads.
// HCURSOR and HICON are paired the same way.
typedef HINSTANCE HMODULE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HGDIOBJ__unused);
// A plain void pointer, so HBITMAP, HBRUSH, HPEN and the like pass to it without a cast. Going
// back to the specific type needs one in C++.
typedef void* HGDIOBJ;
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HMETAFILE);
DECLARE_HANDLE(HENHMETAFILE);
DECLARE_HANDLE(HDESK);
DECLARE_HANDLE(HIMAGELIST__unused);
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HPROPSHEETPAGE;

// All bits set, hence not null: a null test does not catch it. Going through LONG_PTR extends the
// -1 to the full width of a pointer.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// By Windows convention this counts the terminating zero, which leaves 259 characters for the path
// itself.
#define MAX_PATH 260

// The first argument becomes the low byte: MAKEWORD(0x34, 0x12) is 0x1234. Both are cut to eight
// bits first, so an oversized value cannot spill into the other half.
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// Low word first: MAKELONG(0x5678, 0x1234) is 0x12345678. The high half is shifted as an unsigned
// DWORD, so a set top bit does not overflow a signed shift.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
// Takes bits 16 to 31; the WORD cast drops anything above them in a 64-bit value. The result is
// unsigned, so a packed coordinate of -1 reads as 65535 until it is cast to SHORT.
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
// The primary language fills the low ten bits and the sublanguage the bits above: MAKELANGID(0x09,
// 0x01) is 0x0409, which PRIMARYLANGID and SUBLANGID split back into 9 and 1.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
// Red sits in the lowest byte, the reverse of the usual RRGGBB notation: RGB(0x11, 0x22, 0x33) is
// 0x00332211. Components are cut to a byte rather than clamped, so 256 becomes 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// Sixteen bytes without padding. The first three fields are integers in the machine's byte order,
// so on a little-endian machine the raw bytes differ from the order in the written form.
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
// IID and CLSID are aliases of GUID, so this one comparison serves all three.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#define IsEqualGUID(a, b) ((a) == (b))
#define IsEqualIID(a, b) ((a) == (b))
#define IsEqualCLSID(a, b) ((a) == (b))
// An inline constexpr variable may be defined in a header included by many sources, so no single
// source file has to provide the storage.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

// Same layout as POINT but a separate type, so values must be converted field by field. RECTL and
// RECT differ in the same way, whereas SIZEL is a true alias of SIZE.
typedef struct _POINTL { LONG x; LONG y; } POINTL, *PPOINTL;
typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE;
typedef SIZE SIZEL;
// By Windows convention right and bottom lie just outside the area, so the width is right - left
// with no 1 added.
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct _RECTL { LONG left; LONG top; LONG right; LONG bottom; } RECTL, *PRECTL;
typedef struct _POINTS { SHORT x; SHORT y; } POINTS;

// Built from two DWORDs, so it is only guaranteed four-byte alignment. Combine the halves through
// ULARGE_INTEGER rather than casting its address to a 64-bit pointer.
typedef struct _FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; } FILETIME, *PFILETIME, *LPFILETIME;
typedef struct _SYSTEMTIME {
  WORD wYear; WORD wMonth; WORD wDayOfWeek; WORD wDay;
  WORD wHour; WORD wMinute; WORD wSecond; WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
// Stops the build if a change to the base types alters the size of these records.
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);

// The low half comes first, which matches QuadPart on little-endian machines: LowPart 1 and
// HighPart 2 read as 0x200000001. The halves are reached through the named member u.
typedef union _LARGE_INTEGER {
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;
typedef union _ULARGE_INTEGER {
  struct { DWORD LowPart; DWORD HighPart; } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// ---- Win32 error codes (winerror.h values) ----
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_BLOCK 9L
#define ERROR_BAD_ENVIRONMENT 10L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_ACCESS 12L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_BAD_LENGTH 24L
#define ERROR_SEEK 25L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_BAD_NETPATH 53L
#define ERROR_NETWORK_BUSY 54L
#define ERROR_PRINT_CANCELLED 63L
#define ERROR_BAD_NET_NAME 67L
#define ERROR_FILE_EXISTS 80L
#define ERROR_CANNOT_MAKE 82L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_OPEN_FAILED 110L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_SEM_TIMEOUT 121L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_WAIT_NO_CHILDREN 128L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_ARGUMENTS 160L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_BUSY 170L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_BAD_PIPE 230L
#define ERROR_PIPE_BUSY 231L
#define ERROR_NO_DATA 232L
#define ERROR_PIPE_NOT_CONNECTED 233L
#define ERROR_MORE_DATA 234L
// Shares the number space of the error codes, but is also what the wait functions return when the
// time runs out.
#define WAIT_TIMEOUT 258L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_PARTIAL_COPY 299L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_ARITHMETIC_OVERFLOW 534L
#define ERROR_PIPE_CONNECTED 535L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_IO_INCOMPLETE 996L
#define ERROR_IO_PENDING 997L
#define ERROR_NOACCESS 998L
#define ERROR_CAN_NOT_COMPLETE 1003L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_CHILD_MUST_BE_VOLATILE 1021L
#define ERROR_SERVICE_DOES_NOT_EXIST 1060L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_INVALID_ICON_HANDLE 1414L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CONNECTION_REFUSED 1225L
#define ERROR_NOT_FOUND 1168L
#define ERROR_CANCELLED 1223L
#define ERROR_RETRY 1237L
#define ERROR_TIMEOUT 1460L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#define ERROR_INVALID_PRINTER_COMMAND 1803L
#define ERROR_INVALID_DATATYPE 1804L
#define ERROR_INVALID_ENVIRONMENT 1805L
#define ERROR_UNKNOWN_PRINTER_DRIVER 1797L
#define ERROR_UNKNOWN_PORT 1796L
#define ERROR_UNKNOWN_PRINTPROCESSOR 1798L
#define ERROR_INVALID_SEPARATOR_FILE 1799L
#define ERROR_INVALID_PRIORITY 1800L
#define ERROR_INVALID_FORM_NAME 1902L
#define ERROR_INVALID_FORM_SIZE 1903L
#define ERROR_ALREADY_WAITING 1904L
#define ERROR_PRINTER_DELETED 1905L
#define ERROR_INVALID_PRINTER_STATE 1906L
#define ERROR_PRINTER_DRIVER_IN_USE 3001L
#define ERROR_SPOOL_FILE_NOT_FOUND 3002L
#define ERROR_PRINT_MONITOR_ALREADY_INSTALLED 3006L
#define ERROR_INVALID_PRINT_MONITOR 3007L
#define ERROR_PRINT_MONITOR_IN_USE 3008L
#define ERROR_PRINTER_HAS_JOBS_QUEUED 3009L
#define ERROR_PRINTER_NOT_FOUND 3012L
#define ERROR_PRINTER_DRIVER_ALREADY_INSTALLED 1795L
#define ERROR_PORT_UNREACHABLE 1234L
#define ERROR_INVALID_SID 1337L
#define ERROR_INVALID_ACL 1336L
#define ERROR_NONE_MAPPED 1332L
#define ERROR_NO_TOKEN 1008L
#define ERROR_PRIVILEGE_NOT_HELD 1314L
#define ERROR_INTERNAL_ERROR 1359L
#define ERROR_BAD_DEVICE 1200L
#define ERROR_NO_SUCH_USER 1317L
#define ERROR_NO_SUCH_GROUP 1319L
#define ERROR_NO_SUCH_DOMAIN 1355L
#define ERROR_UNRECOGNIZED_VOLUME 1005L
#define ERROR_DEVICE_NOT_CONNECTED 1167L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_INVALID_USER_BUFFER 1784L
#define ERROR_BAD_CONFIGURATION 1610L
#define ERROR_INVALID_STATE 5023L
// Expands to 1168 as well, so it cannot stand beside ERROR_NOT_FOUND as a case label in one
// switch.
#define ERROR_NOT_FOUND_ALIAS ERROR_NOT_FOUND
#define ERROR_WINHTTP_TIMEOUT 12002L
#define ERROR_WINHTTP_INVALID_URL 12005L
#define ERROR_WINHTTP_UNRECOGNIZED_SCHEME 12006L
#define ERROR_WINHTTP_NAME_NOT_RESOLVED 12007L
#define ERROR_WINHTTP_CANNOT_CONNECT 12029L
#define ERROR_WINHTTP_CONNECTION_ERROR 12030L
#define ERROR_WINHTTP_REDIRECT_FAILED 12156L
#define ERROR_WINHTTP_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_WINHTTP_HEADER_NOT_FOUND 12150L
#define ERROR_WINHTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_WINHTTP_SECURE_FAILURE 12175L

// The base of a range: a wait on several objects returns this value plus the index of the object
// that ended it.
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_IO_COMPLETION 0x000000C0L
// Unsigned, to compare cleanly with a DWORD result. INFINITE has the same bits but is a timeout
// passed in, not a result.
#define WAIT_FAILED 0xFFFFFFFFu
#define INFINITE 0xFFFFFFFFu

// ---- HRESULT ----
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// Tests only the sign bit, so S_FALSE (1) counts as success; comparing with S_OK would treat it as
// a failure.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
// The mask removes the severity bit and the sign bits shifted in: 0x80070005 gives 7,
// FACILITY_WIN32, and HRESULT_CODE gives 5.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
#define FACILITY_NULL 0
#define FACILITY_RPC 1
#define FACILITY_DISPATCH 2
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
#define MAKE_HRESULT(sev, fac, code) ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
inline constexpr HRESULT HRESULT_FROM_WIN32(uint32_t x) {
  // Zero stays S_OK, and a value with the top bit set is taken as an HRESULT already and passes
  // unchanged. Others get the Win32 facility and the failure bit: 5 becomes 0x80070005, which
  // equals E_ACCESSDENIED.
  return (HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)(((x) & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000u);
}
// A literal such as 0x80004005 is unsigned; the cast makes it a negative HRESULT, so that FAILED
// and comparisons work. Because of the casts these constants cannot be used in #if.
#define _HR(x) ((HRESULT)(uint32_t)(x))
#define S_OK _HR(0x00000000)
#define S_FALSE _HR(0x00000001)
#define E_UNEXPECTED _HR(0x8000FFFF)
#define E_NOTIMPL _HR(0x80004001)
// The Win32 form of ERROR_OUTOFMEMORY (14). ERROR_NOT_ENOUGH_MEMORY (8) converts to 0x80070008
// instead, so a test for this value alone misses it.
#define E_OUTOFMEMORY _HR(0x8007000E)
#define E_INVALIDARG _HR(0x80070057)
#define E_NOINTERFACE _HR(0x80004002)
#define E_POINTER _HR(0x80004003)
#define E_HANDLE _HR(0x80070006)
#define E_ABORT _HR(0x80004004)
#define E_FAIL _HR(0x80004005)
#define E_ACCESSDENIED _HR(0x80070005)
#define E_PENDING _HR(0x8000000A)
#define E_NOT_SUFFICIENT_BUFFER _HR(0x8007007A)
#define E_BOUNDS _HR(0x8000000B)
#define CLASS_E_NOAGGREGATION _HR(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE _HR(0x80040111)
#define OLE_E_ADVF _HR(0x80040001)
#define REGDB_E_CLASSNOTREG _HR(0x80040154)
#define REGDB_E_READREGDB _HR(0x80040150)
#define CO_E_NOTINITIALIZED _HR(0x800401F0)
#define CO_E_DLLNOTFOUND _HR(0x800401F8)
#define CO_E_ERRORINDLL _HR(0x800401F9)
#define RPC_E_CHANGED_MODE _HR(0x80010106)
#define RPC_E_TOO_LATE _HR(0x80010119)
#define DISP_E_TYPEMISMATCH _HR(0x80020005)
#define DISP_E_OVERFLOW _HR(0x8002000A)
#define DISP_E_BADVARTYPE _HR(0x80020008)
#define DISP_E_BADINDEX _HR(0x8002000B)
#define DISP_E_MEMBERNOTFOUND _HR(0x80020003)
#define STG_E_INVALIDFUNCTION _HR(0x80030001)
#define STG_E_FILENOTFOUND _HR(0x80030002)
#define STG_E_ACCESSDENIED _HR(0x80030005)
#define STG_E_INVALIDPOINTER _HR(0x80030009)
#define STG_E_MEDIUMFULL _HR(0x80030070)
#define TYPE_E_ELEMENTNOTFOUND _HR(0x8002802B)

// ---- Thread's last error ----
WINBASEAPI DWORD WINAPI GetLastError(void);
// The value belongs to the calling thread. Read it right after the failing call, since later calls
// may overwrite it.
WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode);

// ---- files and pipes ----
#define ERROR_PIPE_LISTENING 536L
#define ERROR_CANT_RESOLVE_FILENAME_ALIAS 1921L
#define ERROR_FILE_INVALID 1006L
#define ERROR_MAPPED_ALIGNMENT 1132L

// ---- windows and dialogs ----
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_WINDOW_NOT_DIALOG 1420L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_THREAD_ID 1444L

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit in 32 bits.
inline int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  // -1 can also be a genuine result, as for MulDiv(-1, 1, 1), so a caller that must tell the two
  // apart checks its arguments beforehand.
  if (nDenominator == 0) return -1;
  // Widened before multiplying: 100000 * 100000 exceeds 32 bits, while the product of any two
  // 32-bit values fits in 64.
  int64_t product = int64_t(nNumber) * int64_t(nNumerator);
  // The sign is set aside so that the rounding below works on magnitudes and treats both
  // directions alike.
  const bool negative = (product < 0) != (nDenominator < 0);
  const int64_t a = product < 0 ? -product : product;
  // Widened before the negation, because the smallest int has no positive counterpart in 32 bits.
  const int64_t d = nDenominator < 0 ? -int64_t(nDenominator) : int64_t(nDenominator);
  // Adding half the divisor turns truncation into rounding: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and
  // -7 ends as -4. With divisor 3, 7 gives 8 / 3 = 2 and 8 gives 9 / 3 = 3.
  const int64_t q = (a + d / 2) / d;
  // Checked while still in 64 bits; narrowing first would hide the overflow.
  if (q > 0x7FFFFFFF) return -1;
  return int(negative ? -q : q);
}

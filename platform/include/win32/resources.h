// Resources of a module: string tables, bitmaps, dialog templates and raw
// data, compiled into the module at build time (tools/rescomp) and found
// through its exported resource blob, for modules loaded as code or as data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "win32/base.h"

#ifndef MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#endif

#ifndef RT_STRING
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_MANIFEST MAKEINTRESOURCEW(24)
#endif

#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#endif

#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000
#endif

typedef BOOL(CALLBACK* ENUMRESTYPEPROCW)(HMODULE hModule, LPWSTR lpType, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESLANGPROCW)(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage, LONG_PTR lParam);

// Names and types are numbers (MAKEINTRESOURCEW), "#123", or names (compared
// without regard to case). FindResourceW takes the language neutral entry,
// then the UI language, then English (1033), then the first one present.
WINBASEAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// Exactly the language asked for (ERROR_RESOURCE_LANG_NOT_FOUND otherwise),
// except that LANG_NEUTRAL (0) picks as FindResourceW does.
WINBASEAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
// The bytes stay valid while the module stays loaded; they are read-only.
WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL hResData);
WINBASEAPI BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam);
WINBASEAPI BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam);
WINBASEAPI BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, ENUMRESLANGPROCW lpEnumFunc,
                                              LONG_PTR lParam);

// The string in the user's UI language, then English (1033), then the first
// language the module has. Returns the characters copied (without the
// terminator; the text is cut to cchBufferMax - 1), 0 when absent. With
// cchBufferMax 0, *(LPCWSTR*)lpBuffer receives a read-only pointer to the
// text (not terminated) and the result is its length.
WINBASEAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

// Device-independent bitmaps of RT_BITMAP (or, with LR_LOADFROMFILE, a .bmp
// file). The handle is a platform object holding the BITMAPINFO and bits.
WINBASEAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
WINBASEAPI HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);

namespace platform {

// A loaded bitmap resource: the BITMAPINFO (header and colour table) and the
// pixel bits as stored in the resource (bottom-up unless the height is
// negative).
struct ResourceDib {
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 0;
};
// The bitmap behind a handle from LoadBitmapW/LoadImageW, or null.
PLATFORM_API std::shared_ptr<const ResourceDib> DibFromBitmap(HANDLE bitmap);
// Frees a handle from LoadBitmapW/LoadImageW (what DeleteObject does for it).
PLATFORM_API bool ReleaseResourceBitmap(HANDLE bitmap);

// The name of the symbol that a compiled resource blob is exported under, and
// of its size (a uint32_t).
inline constexpr const char* kResourceBlobSymbol = "TovResourceBlob";
inline constexpr const char* kResourceBlobSizeSymbol = "TovResourceBlobSize";

}  // namespace platform

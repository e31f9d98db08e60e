// The sections of the expanded settings block, copied one at a time from a
// source block into a target block. The core driver's merge runs all of them;
// the UI loads its working settings with them in its own order.
//
// Every routine takes (target, public DEVMODE, source), both blocks of
// kJXExpandedSize bytes. A null source or target changes nothing. A source of
// another version than the current one gives the target the section's
// defaults, made from the public DEVMODE. The routines that need the public
// DEVMODE change nothing without one and set the last error to
// ERROR_INVALID_DATA (the layout, job-storage, section 7, separator-page,
// shortcut, section 14, page-exceptions, tab-sheet and section 17 copies;
// sections 12 and 13 just change nothing).
#pragma once

#include "settings/devmode/devmode_merge.h"
#include "win32/base.h"
#include "win32/devmode.h"

// What a copy needs beyond the two blocks: the settings object's
// monochrome-device flag (the colour section's grey-scale flag) and, when
// the caller has them, the defaults already made from the public DEVMODE.
struct JXSectionCopyContext {
  bool monochromeDevice = false;
  const BYTE* publicDefaults = nullptr;  // kJXExpandedSize bytes, or null
  JXDevModeSettings* settings = nullptr;
};

using JXSectionCopy = void (*)(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                               const JXSectionCopyContext& context);

void RestoreDevModeMirrorSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                                 const JXSectionCopyContext& context = {});
void RestoreColorSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                         const JXSectionCopyContext& context = {});
void RestoreEffectsSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                           const JXSectionCopyContext& context = {});
void RestorePrivateSection04(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePagesPerSheetSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                                 const JXSectionCopyContext& context = {});
void RestoreJobStorageSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                              const JXSectionCopyContext& context = {});
void RestorePrivateSection07(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePrivateSection08(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePaperSourceSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                               const JXSectionCopyContext& context = {});
void RestorePrivateSection10(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePrivateSection11(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePrivateSection12(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePrivateSection13(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePrivateSection14(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePageExceptionsSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                                  const JXSectionCopyContext& context = {});
void RestoreTabSheetsSection(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePrivateSection17(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});
void RestorePrivateSection18(BYTE* target, const DEVMODEW* publicDevMode, const BYTE* source,
                             const JXSectionCopyContext& context = {});

// Short job names for the device's control panel (job storage, private and
// proof-and-hold jobs) and the small wrappers around the spooler's job
// records they use.
#pragma once
#include <cstdint>

#include "win32/base.h"
#include "win32/spooler.h"
#include "win32/system.h"

inline constexpr int kShortJobNameChars = 17;  // 16 characters and a terminator

// Derives the panel name from the document name: the application's title
// prefix dropped, a long path reduced to its file name, cut to 16 characters,
// undisplayable characters replaced. Falls back to the job's submission time
// (local date and time), then "UNTITLED". 1 when the filter replaced a
// character of the name that was kept, else 0.
int BuildShortJobName(HANDLE printer, DWORD jobId, const char16_t* documentName,
                      char16_t out[kShortJobNameChars], const char16_t* encoding);

// Replaces in place each character the panel encoding cannot show ("UTF8",
// "8bitEncoding", anything else ASCII) by "~"; a text left of "~" only is
// emptied. 1 when any character was replaced.
int ReplaceUndisplayableChars(char16_t* text, const char16_t* encoding);

// The short date of the user's locale as three parts of at least two digits
// joined by "/". 1 and a new text (delete[] by the caller), or 0.
int FormatShortDate(const SYSTEMTIME& time, char16_t** out);

// The job's level-2 record in one new buffer (text pointers into it; release
// with FreeJobInfo) and its size in bytes. The record keeps the spooler's owner: a network user name
// recorded for the session is only a display hint and never rewrites it.
BOOL GetJobInfoForUser(HANDLE printer, DWORD jobId, JOB_INFO_2W** out, DWORD* size = nullptr);
void FreeJobInfo(JOB_INFO_2W* record);
// Puts a new user name into a record built by GetJobInfoForUser; the record
// may move to a larger buffer (record and size are updated).
void ReplaceJobUserName(JOB_INFO_2W** record, DWORD* size, const char16_t* name);
int SetJobInfo2(HANDLE printer, DWORD jobId, JOB_INFO_2W* record);
bool IsRawOrTextJob(HANDLE printer, DWORD jobId);

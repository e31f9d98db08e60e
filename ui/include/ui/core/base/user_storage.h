// A queue's restricted-user identifier: the per-user store of a user who may
// not write the queue's printer data is named by it. The text is formed from
// a GUID as "%lx-%04x-%04x-%04x-" and three "%04x" groups (Data4 pairs read
// little-endian), lower-case, without braces.
#pragma once
#include <string>

#include "win32/base.h"

std::u16string FormatRestrictedUserGuid(const GUID& guid);
// The identifier's exact form: 1-8, 4, 4, 4 and 12 lower-case hex digits. Only
// such a text may name a store that is written or deleted.
bool IsRestrictedUserGuidText(const std::u16string& text);
// A user's SID as text: "S-1-" and up to 15 dash-separated decimal numbers.
bool IsWellFormedSidText(const std::u16string& text);

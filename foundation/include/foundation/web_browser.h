// The browser the system opens web pages with, one rule for every launcher.
#pragma once
#include <string>

// The program of the command registered for http
// (HKCR "http\shell\open\command"): a quoted first token up to its closing
// quote; an unquoted value up to its first ".exe" (any case), or up to its
// first dot with ".exe" put after it. Trailing blanks are dropped. Empty when
// nothing usable is registered.
std::u16string RegisteredBrowserProgram();

// The program's file name: what follows its last backslash (all of it
// without one).
std::u16string BrowserFileName(const std::u16string& program);

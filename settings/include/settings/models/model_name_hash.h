// The key under which the driver's helper XML files list a model.
#pragma once
#include "win32/base.h"

// Upper-cases modelName in place. A name containing "DEFAULT" comes back as
// an unhashed copy; any other name as the 32 lower-case hex digits of the MD5
// of the salted ANSI text and its terminating zero byte. The result is a new
// NUL-terminated string (new[]; free with delete[]); null on any failure or
// for a null name.
char16_t* HashModelName(char16_t* modelName);

// Lets this module's helper-XML reader find a model's groups by its key as
// well as by its name (the reader sits below the hash). Every module that
// reads a model's groups installs it once before it reads them.
void InstallHelperXmlModelKey();

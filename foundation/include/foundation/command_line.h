// Arguments of a command line, quoted by the one rule of every launcher: the
// usual command-line split gives each back as it stands.
#pragma once
#include <string>

enum class QuoteWhen {
  Needed,  // only an empty argument, or one holding a blank, tab or quote
  Always,  // every argument, so a value can never run into the next one
};

// Quotes `argument`: a quote becomes \" and the backslashes before a quote,
// or before the closing quote, are doubled.
std::u16string QuoteCommandLineArgument(const std::u16string& argument, QuoteWhen when = QuoteWhen::Needed);

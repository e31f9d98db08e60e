#include "ui/core/base/jx_utility.h"

const UILanguageRow kUILanguages[kUILanguageCount] = {
    {9, 1},  {1, 1},  {5, 1},  {4, 2},  {4, 1},  {6, 1},  {7, 1},  {10, 3}, {12, 1},
    {13, 1}, {16, 1}, {17, 1}, {18, 1}, {14, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1},
    {25, 1}, {11, 1}, {29, 1}, {30, 1}, {31, 1}, {8, 1},  {27, 1}, {45, 1},
};

CJXUtility::CJXUtility() {
  // Fetched once for the process; the string loader's fallback may change it.
  StringUILanguage();
}

CJXUtility::~CJXUtility() = default;

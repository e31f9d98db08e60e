// Finishing lines of the PJL job header: the keyword-to-command tables of the
// staple families and the booklet, binding and folding writers of each product
// class. Option keywords come from the queue's GPD; the staple tables match
// them exactly (case-sensitive), the other writers ignore case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/base.h"

// Table P: processing blocks of the standard products.
std::string LookupProcessingStapleCommand(std::u16string_view keyword);
// Tables V-portrait and V-landscape of VEROD products.
std::string LookupVerodStapleCommand(std::u16string_view keyword, bool portrait);
// Tables S-portrait and S-landscape of DEDEV products.
std::string LookupDedevStapleCommand(std::u16string_view keyword, bool portrait);

// "StapleLocation" for the PostScript PDL type (3), else "Stapling".
const char16_t* StaplingFeatureName(DWORD pdlType);
// The staple keyword a job asks for: "None" for uncollated copies, else the
// selected option (empty when the feature is absent).
std::u16string StaplingKeyword(bool haveDevMode, SHORT copies, SHORT collate,
                               const std::optional<std::u16string>& option);

// The standard and VEROD staple texts (empty when the keyword is not listed).
std::string BuildStandardStapling(bool haveDevMode, SHORT copies, SHORT collate,
                                  const std::optional<std::u16string>& staplingOption);
std::string BuildVerodStapling(bool haveDevMode, SHORT copies, SHORT collate, SHORT orientation,
                               const std::optional<std::u16string>& staplingOption);
// The DEDEV command; `portrait` is set when dmOrientation is not 2.
std::string GetDEDEVStaplingCommand(bool portrait, bool haveDevMode, SHORT copies, SHORT collate,
                                    const std::optional<std::u16string>& staplingOption);

std::string BuildDEDEVBookletLines(bool bookletOn, DWORD binding);
std::string BuildVERODDuplexLine();
std::string BuildVERODBookletLines(const std::optional<std::u16string>& staplingOption);
std::string BuildDEDEVBindingEdgeLine(int pagesPerSheet, const std::optional<std::u16string>& punchOption,
                                      const std::optional<std::u16string>& stapleOption, DWORD orientationCopy);
std::string BuildProcessingFoldingLines(const std::optional<std::u16string>& foldOption, DWORD sheetsPerSet);
std::string BuildVERODFoldingLines(const std::optional<std::u16string>& foldOption, DWORD sheetsPerSet);

// Watermark texts: macro expansion, the built-in macro watermarks, the
// preview record, the default font and the "none" watermark.
#include "ui/core/base/watermark_texts.h"

#include <string>
#include <vector>

#include "foundation/environment.h"
#include "foundation/watermark_tokens.h"
#include "platform/text.h"
#include "ui/core/base/jx_utility.h"
#include "ui/preview/page_preview.h"
#include "win32/system.h"
#include "win32/user.h"

using std::u16string;

// Each non-Latin name holds its language's word in that language's ANSI code
// page, every byte read as the Windows-1252 character of that value.
const char16_t* const kNoneWatermarkNames[26] = {
    u" [none]",
    u"[\u00C8\u00E1\u00C7]",
    u" [\u017E\u00E1dn\u00FD]",
    u" [\u00CE\u00DE]",
    u" [\u00B5L]",
    u" [ingen]",
    u" [kein]",
    u" [ninguna]",
    u" [aucun]",
    u" [\u00EC\u00EC\u00E0]",
    u" [nessuno]",
    u" [\u201A\u00C8\u201A\u00B5]",
    u" [\u00BE\u00F8\u00C0\u00BD]",
    u" [nincs]",
    u" [geen]",
    u" [ingen]",
    u" [brak]",
    u" [nenhum]",
    u" [\u00ED\u00E5\u00F2]",
    u" [ei mit\u00E4\u00E4n]",
    u" [ingen]",
    u" [\u00E4\u00C1\u00E8\u00C1\u00D5]",
    u" [yok]",
    u" [\u00EA\u00E1\u00EC\u00DF\u00E1]",
    u" [\u017Eiadny]",
    u" [bat ere ez]",
};

namespace {

// Counts characters without the terminator, so a buffer needs at least 255 units.
constexpr size_t kOutChars = 254;

// The limit leaves out the terminator, which is written at out[n]. A buffer must therefore hold
// one unit more than the limit: 255 for a buffer of 256.
void CopyOut(const u16string& text, char16_t* out, size_t chars) {
  const size_t n = text.size() < chars ? text.size() : chars;
  text.copy(out, n);
  out[n] = 0;
}

}  // namespace

WatermarkTokens CJXUtility::Tokens() const {
  // Copied to a local so that the loader captures the module handle itself and does not depend on
  // this object.
  HMODULE module = resourceModule_;
  return WatermarkTokens([module](UINT id, u16string& text) {
    char16_t buffer[kTextChars] = {};
    if (LoadStringForUILanguage(module, id, buffer, kTextChars) <= 0) return false;
    text = buffer;
    return true;
  });
}

bool CJXUtility::IsUserNameWatermark(const char16_t* text) const {
  return text && Tokens().IsUserNameToken(text);
}

void CJXUtility::GetCurrentUserName(u16string& out) {
  // Only a successful lookup fills the cache. After a failure it stays empty, the caller gets an
  // empty name and the next call tries again.
  if (userName_.empty()) {
    u16string name;
    if (::GetCurrentUserName(name, false)) userName_ = name;
  }
  out = userName_;
}

void CJXUtility::FormatCurrentDateTime(int dateKind, int timeKind, char16_t* out, int size) const {
  // Returns without touching the buffer, so callers that print the result clear it first.
  if (!out || size <= 0) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  Tokens().FormatDateTime(now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond,
                          now.wMilliseconds, dateKind, timeKind, out, size);
}

char16_t* CJXUtility::ExpandWatermarkText(char16_t out[256], const char16_t* templateText,
                                          const WatermarkSettings* settings, int dateKind, int timeKind) {
  out[0] = 0;
  // Given settings override both kind arguments. The preview passes null because it has already
  // read the kinds from its settings.
  if (settings) {
    dateKind = int(settings->Value(WatermarkField::DateKind));
    timeKind = int(settings->Value(WatermarkField::TimeKind));
  }
  const WatermarkTokens tokens = Tokens();
  std::vector<u16string> words;
  SplitTextTokens(words, templateText ? u16string(templateText) : u16string());
  u16string result;
  for (u16string token : words) {
    if (token.size() > 255) token.resize(255);
    u16string piece;
    // A doubled bracket is the escape for literal brackets and must be tested before the macros.
    // Dropping one character at each end turns "[[abc]]" into "[abc]".
    if (token.size() >= 2 && token[0] == u'[' && token[1] == u'[') {
      piece = token.substr(1, token.size() - 2) + u" ";
    } else if (!token.empty() && token[0] == u'[' && tokens.IsUserNameToken(token.c_str())) {
      // The user-name test sees the token with its brackets, while the other macros are compared
      // without them.
      u16string user;
      GetCurrentUserName(user);
      piece = user + u" ";
    } else if (!token.empty() && token[0] == u'[') {
      const u16string inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : u16string();
      // A bracketed token that matches none of these tests leaves the piece empty and vanishes
      // from the text. Page number and document name are written as tokens, not as values, since
      // neither is known here.
      if (tokens.IsPageNumberToken(inner.c_str())) {
        piece = tokens.Token(7547, u"#PageNumber") + u" ";
      } else if (tokens.IsDocumentNameToken(inner.c_str())) {
        piece = tokens.Token(7546, u"%DocumentName") + u" ";
      } else if (tokens.IsDateTimeToken(inner.c_str())) {
        char16_t when[256] = {};
        FormatCurrentDateTime(dateKind, timeKind, when, 256);
        piece = u16string(when) + u" ";
      } else if (tokens.IsComputerNameToken(inner.c_str())) {
        char16_t computer[260] = {};
        // If the lookup fails the name becomes empty, and only the separating space is added.
        if (!GetComputerNameString(computer, 260)) computer[0] = 0;
        piece = u16string(computer) + u" ";
      }
    } else {
      piece = token + u" ";
    }
    result += piece;
    // Every piece brings its own trailing space, so a text that is not cut also ends in one. With
    // 250 characters present, a piece of 10 makes 260, which is cut to 254, and the remaining
    // words are dropped.
    if (result.size() >= kOutChars) {
      result.resize(kOutChars);
      break;
    }
  }
  CopyOut(result, out, kOutChars);
  return out;
}

// Changes the settings as well as the form: the text of a built-in watermark is worked out now and
// stored back, then copied to the preview.
void CJXUtility::PrepareWatermarkForPreview(PreviewSettings* form, const PrinterQueueInfo* queue,
                                            WatermarkSettings* settings, const PaperLayoutFacts& facts) {
  if (!settings || !form) return;
  namespace F = WatermarkField;
  const WatermarkTokens tokens = Tokens();
  const u16string name = settings->Text(F::Name);
  const int dateKind = int(settings->Value(F::DateKind));
  const int timeKind = int(settings->Value(F::TimeKind));
  if (IsUserNameWatermark(name.c_str())) {
    u16string user;
    GetCurrentUserName(user);
    // With no user name available, the stored text stays in place.
    if (!user.empty()) {
      settings->SetText(F::Text, user);
      // The user-name watermark carries the user's name, not a stored text.
      if (settings->inSettingsBlock())
        if (const JXFieldInfo* field = FindJXPrivateDevModeField("UserNameWatermark"))
          settings->block().SetU32(field->offset, 0);
    }
  } else if (tokens.IsComputerNameToken(name.c_str())) {
    char16_t computer[260] = {};
    if (GetComputerNameString(computer, 260)) settings->SetText(F::Text, computer);
  } else if (tokens.IsDateTimeToken(name.c_str())) {
    char16_t when[256] = {};
    FormatCurrentDateTime(dateKind, timeKind, when, 256);
    settings->SetText(F::Text, when);
  } else if (tokens.IsDocumentNameToken(name.c_str())) {
    settings->SetText(F::Text, tokens.Token(7546, u"%DocumentName"));
  } else if (tokens.IsPageNumberToken(name.c_str())) {
    settings->SetText(F::Text, tokens.Token(7547, u"#PageNumber"));
  }
  form->dateFormat = dateKind;
  form->timeFormat = timeKind;
  // This comes after the name tests, so an expanded template replaces any text they have set.
  if (settings->Value(F::Dynamic) != 0) {
    form->anchor = int32_t(settings->Value(F::Dynamic));
    // The template must be in the form before the expansion, which reads it from there and so
    // works on the same clipped text that the preview holds.
    CopyOut(settings->Text(F::Template), form->formatText, 255);
    char16_t expanded[256] = {};
    ExpandWatermarkText(expanded, form->formatText, nullptr, dateKind, timeKind);
    settings->SetText(F::Text, expanded);
  } else {
    form->anchor = 0;
    form->formatText[0] = 0;
  }
  // Read only now, after the built-in names and the template have had their turn, so the preview
  // shows the final text.
  const u16string text = settings->Text(F::Text);
  CopyOut(text, form->watermarkText, 255);
  CopyOut(settings->Text(F::FontFace), form->faceName, 31);
  form->shade = int32_t(settings->Value(F::Style1));
  form->fontStyle = int32_t(settings->Value(F::Style2));
  form->colorIndex = int32_t(settings->Value(F::Style3));
  form->watermarkSize = int32_t(settings->Value(F::FontSize));
  form->angle = int32_t(settings->Value(F::Angle));
  // Capped at 255 to agree with the number of characters copied into the form.
  form->textLength = int32_t(text.size() < 255 ? text.size() : 255);
  form->angleMode = int32_t(settings->Value(F::AngleKind));
  form->isImage = int32_t(settings->Value(F::ImageFlag));
  CopyOut(settings->Text(F::ImagePath), form->imagePath, 255);
  int32_t* const image[6] = {&form->imageX,         &form->imageY,     &form->imageScale,
                             &form->imageLightness, &form->imageLayer, &form->imageAnchor};
  // The six values lie 4 apart, from ImageLayout + 0 to ImageLayout + 20, so the order of the
  // pointers above must follow the stored order.
  for (int i = 0; i < 6; ++i) *image[i] = int32_t(settings->Value(F::ImageLayout + 4 * size_t(i)));
  // Mode 0 replaces the stored angle with the page's diagonal, so this must follow the assignments
  // of both angle and mode.
  if (form->angleMode == 0) form->angle = GetPageDiagonalAngle(queue, facts);
  // A built-in name takes precedence over the image flag. User-name and computer-name watermarks
  // have no kind of their own and get -1 unless the flag is 1.
  if (tokens.IsDateTimeToken(name.c_str()))
    form->textKind = 4;
  else if (tokens.IsDocumentNameToken(name.c_str()))
    form->textKind = 5;
  else if (tokens.IsPageNumberToken(name.c_str()))
    form->textKind = 6;
  else
    form->textKind = form->isImage == 1 ? 7 : -1;
}

void CJXUtility::GetWatermarkFontName(char16_t out[kTextChars]) {
  // The mask drops the sublanguage, so 0x0404 and 0x0804 both give 4 and share one font choice.
  const WORD primary = WORD(GetUserDefaultLangID() & 0x3FF);
  if (primary == 4 || primary == 18) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // The size field must be set before this call. If the call fails, control falls through to the
    // font name from the string resources.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      CopyOut(u16string(metrics.lfMessageFont.lfFaceName), out, 255 - 1);
      return;
    }
  } else if (primary == 17) {
    CopyOut(u"MS UI Gothic", out, kOutChars);
    return;
  } else if (primary == 30) {
    CopyOut(u"Segoe Print", out, kOutChars);
    return;
  }
  CopyOut(Text(881, u"Arial"), out, kOutChars);
}

// Replaces a "none" name stored in any of the listed languages with the one for the current UI
// language. False means that nothing was changed.
bool CJXUtility::GetNoneTexts(JXBlock block) {
  WatermarkSettings settings = WatermarkSettings::OfSettingsBlock(block);
  const u16string name = settings.Text(WatermarkField::Name);
  bool none = false;
  for (const char16_t* text : kNoneWatermarkNames)
    if (platform::EqualsNoCase(name, text)) none = true;
  if (!none) return false;
  char16_t local[kTextChars] = {};
  // Without its string the block keeps the stored name.
  if (LoadStringForUILanguage(resourceModule_, 874, local, kTextChars) <= 0) return false;
  // Name and text are set together, so both show the same language.
  settings.SetText(WatermarkField::Name, local);
  settings.SetText(WatermarkField::Text, local);
  return true;
}

bool CJXUtility::IsReservedWatermarkName(const char16_t* name, HMODULE module) {
  if (!name) return false;
  // A match with this string settles the question before the strings of every language are loaded.
  if (IsResourceString(name, 3043, module)) return true;
  char16_t** strings = nullptr;
  // The second string is compared in every UI language, so a name is reserved even if it means
  // "none" only in a language other than the current one. Empty strings are skipped.
  const bool all = LoadStringAllLanguages(module, 874, &strings);
  bool reserved = false;
  if (all)
    for (int i = 0; i < kUILanguageCount; ++i)
      if (strings[i][0] && platform::EqualsNoCase(Cut254(name), Cut254(strings[i]))) reserved = true;
  // Called whether or not loading succeeded, which is why the pointer starts as null.
  FreeStringAllLanguages(strings);
  return reserved;
}

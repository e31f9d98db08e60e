// GPD option lookup and the helper XML's command expressions.
#include "render/common/render_settings.h"

#include "settings/models/device_render_type.h"

#include <cstring>

#include "win32/strings.h"

namespace {

constexpr size_t kMaxCommandChars = 511;
constexpr size_t kMaxOptionChars = 255;

std::string ToAnsi(const std::u16string& text, size_t maxChars) {
  const std::u16string cut = text.substr(0, maxChars);
  if (cut.empty()) return {};
  const int needed = WideCharToMultiByte(CP_ACP, 0, cut.c_str(), static_cast<int>(cut.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, cut.c_str(), static_cast<int>(cut.size()), out.data(), needed, nullptr, nullptr);
  return out;
}

std::u16string FromAnsi(const std::string& text) {
  if (text.empty()) return {};
  const int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (needed <= 0) return {};
  std::u16string out(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), static_cast<int>(text.size()), out.data(), needed);
  return out;
}

void AppendBounded(std::string* output, size_t capacity, const char* bytes, size_t n) {
  if (output->size() >= capacity) return;
  const size_t room = capacity - output->size();
  output->append(bytes, n < room ? n : room);
}

void AppendBounded(std::string* output, size_t capacity, const std::string& text) {
  AppendBounded(output, capacity, text.data(), text.size());
}

bool IsIntroducer(char c) { return c == '=' || c == '%' || c == '"' || c == '<'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t ParseOperand(const std::string& token) {
  // Operand tokens are decimal texts (variables have been replaced by
  // their values); the value wraps to 32 bits like the device's arithmetic.
  int64_t v = 0;
  for (char c : token) {
    if (!IsDigit(c)) break;
    v = (v * 10 + (c - '0')) & 0xFFFFFFFFLL;
  }
  return Wrap32(v);
}

}  // namespace

// ---- option lookup ----

int GetDriverSettingOption(RenderSettingsSource* source, const char16_t* feature, char16_t* option, char* narrow) {
  if (!source || !feature || !option || !narrow) return -1;
  option[0] = u'\0';
  narrow[0] = '\0';
  const std::string ansiFeature = ToAnsi(feature, static_cast<size_t>(-1));
  // A name cut to fit would ask for another feature.
  if (ansiFeature.empty() || ansiFeature.size() >= static_cast<size_t>(kSettingNarrowBytes)) return -1;
  source->PackPrivateSettings();
  DWORD needed = 0, options = 0;
  source->DrvGetDriverSetting(ansiFeature.c_str(), narrow, kSettingNarrowBytes, &needed, &options);
  narrow[kSettingNarrowBytes - 1] = '\0';
  if (narrow[0] == '\0') return -1;
  std::u16string wide = FromAnsi(narrow);
  if (wide.empty()) return -1;
  if (wide.size() > static_cast<size_t>(kSettingOptionChars - 1)) wide.resize(kSettingOptionChars - 1);
  std::memcpy(option, wide.data(), wide.size() * sizeof(char16_t));
  option[wide.size()] = u'\0';
  return 1;
}

bool IsColorOptionsDestination(const std::u16string& modelName, HelperXmlCommands* xml) {
  if (!xml || modelName.empty() || modelName == u" ") return false;
  return xml->HasColorOption(modelName);
}

// ---- standard variables ----

int32_t ReadStandardVariable(RenderSettingsSource* source, DWORD id) {
  if (!source) return 0;
  uint8_t bytes[4] = {};
  DWORD needed = 0;
  if (source->DrvGetStandardVariable(id, bytes, sizeof bytes, &needed) < 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                              (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

int32_t GetNamedStandardVariable(RenderSettingsSource* source, const std::string& name) {
  struct Named {
    const char* name;
    DWORD id;
  };
  static constexpr Named kVariables[] = {
      {"TextXRes", kStandardVariableTextXRes},
      {"TextYRes", kStandardVariableTextYRes},
      {"NumOfCopies", kStandardVariableCopies},
      {"PhysPaperWidth", kStandardVariablePhysPaperWidth},
      {"PhysPaperLength", kStandardVariablePhysPaperLength},
  };
  for (const Named& v : kVariables) {
    if (name == v.name) return ReadStandardVariable(source, v.id);
  }
  return 0;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int32_t EvaluatePostfix(const std::vector<std::string>& tokens) {
  if (tokens.empty()) return 1;
  if (tokens.size() == 1) return ParseOperand(tokens[0]);
  std::vector<int32_t> stack;
  int32_t previousLeft = 0;
  int32_t result = 0;
  for (const std::string& t : tokens) {
    if (t.empty()) continue;
    if (IsLetter(t[0]) || IsDigit(t[0])) {
      stack.push_back(ParseOperand(t));
      continue;
    }
    int32_t a = 0;
    if (!stack.empty()) {
      a = stack.back();
      stack.pop_back();
    }
    // With a single value left, the left operand is the previous one (so
    // "-5" is 0 - 5).
    int32_t b = previousLeft;
    if (!stack.empty()) {
      b = stack.back();
      stack.pop_back();
    }
    previousLeft = b;
    switch (t[0]) {
      case '*': result = Wrap32(static_cast<int64_t>(b) * a); break;
      case '+': result = Wrap32(static_cast<int64_t>(b) + a); break;
      case '-': result = Wrap32(static_cast<int64_t>(b) - a); break;
      case '/': result = a == 0 ? 0 : Wrap32(static_cast<int64_t>(b) / a); break;
      default: break;  // an unknown operator leaves the previous result
    }
    stack.push_back(result);
  }
  return result;
}

// ---- CJXRenderCommon ----

void CJXRenderCommon::PushOperator(char op) {
  if (depth_ >= kOperatorStackSize) return;
  stack_[depth_++] = op;
}

char CJXRenderCommon::PopOperator() {
  if (depth_ <= 0) return '\0';
  return stack_[--depth_];
}

bool CJXRenderCommon::ExpandXmlCommand(RenderSettingsSource* source, HelperXmlCommands* xml, const std::u16string& id,
                                       std::string* out) {
  if (!out) return false;
  out->clear();
  if (!xml) return false;
  std::u16string text;
  if (!xml->FindCommand(id, &text)) return false;
  const std::string ansi = ToAnsi(text, kMaxCommandChars);
  size_t capacity = ansi.size();
  ExpandCommandText(source, xml, ansi, out, &capacity);
  return true;
}

void CJXRenderCommon::ExpandCommandText(RenderSettingsSource* source, HelperXmlCommands* xml,
                                        const std::string& input, std::string* output, size_t* capacity) {
  if (!output || !capacity) return;
  ExpandText(source, xml, input, output, capacity, 0);
}

void CJXRenderCommon::ExpandText(RenderSettingsSource* source, HelperXmlCommands* xml, const std::string& input,
                                 std::string* output, size_t* capacity, int referenceDepth) {
  std::string rest = input;
  if (!rest.empty() && !IsIntroducer(rest[0])) {
    // Text before the first introducer is dropped with the token after it.
    size_t next = 0;
    while (next < rest.size() && !IsIntroducer(rest[next])) ++next;
    if (next >= rest.size()) return;
    ++next;
    while (next < rest.size() && !IsIntroducer(rest[next])) ++next;
    rest.erase(0, next);
  }
  while (!rest.empty()) rest = ExpandToken(source, xml, rest, output, capacity, referenceDepth);
}

std::string CJXRenderCommon::ExpandToken(RenderSettingsSource* source, HelperXmlCommands* xml,
                                         const std::string& rest, std::string* output, size_t* capacity,
                                         int referenceDepth) {
  const char introducer = rest[0];
  size_t end = 1;
  while (end < rest.size() && !IsIntroducer(rest[end])) ++end;
  std::string token = rest.substr(1, end - 1);
  if (!token.empty() && token.back() == ' ') token.pop_back();
  const std::string after = rest.substr(end);

  switch (introducer) {
    case '"':
      AppendBounded(output, *capacity, token);
      break;
    case '%':
      EvaluateExpression(source, token, output, *capacity);
      break;
    case '<':
      for (size_t i = 0; i + 1 < token.size(); i += 2) {
        const char byte = static_cast<char>((HexDigitValue(token[i]) << 4) | HexDigitValue(token[i + 1]));
        // A zero byte travels as "$" until the dispatcher writes the line.
        const char c = byte == 0 ? '$' : byte;
        AppendBounded(output, *capacity, &c, 1);
      }
      break;
    case '=': {
      if (!xml || referenceDepth >= kMaxReferenceDepth) break;
      std::u16string text;
      if (!xml->FindOption(FromAnsi(token), &text)) break;
      const std::string ansi = ToAnsi(text, kMaxOptionChars);
      const size_t backslash = ansi.find('\\');
      if (backslash != std::string::npos) {
        AppendBounded(output, *capacity, ansi.substr(0, backslash));
      } else {
        // Room for the whole reference after what is already there, so a
        // long reference is never cut.
        if (output->size() + ansi.size() > *capacity) *capacity = output->size() + ansi.size();
        ExpandText(source, xml, ansi, output, capacity, referenceDepth + 1);
      }
      break;
    }
    default:
      break;
  }
  return after;
}

void CJXRenderCommon::EvaluateExpression(RenderSettingsSource* source, const std::string& token,
                                         std::string* output, size_t capacity) {
  if (!output || token.empty()) return;
  const char type = token[0];
  const std::string expr = token.substr(1);
  std::vector<std::string> postfix;
  const int base = depth_;
  PushOperator('(');
  // Pops operators to the output until `stop` says so; the stopping
  // operator is pushed back unless it is the "(" that ")" closes.
  auto popUntil = [&](auto stop, bool keepStop) {
    while (depth_ > base) {
      const char op = PopOperator();
      if (op == '\0') return;
      if (stop(op)) {
        if (keepStop) PushOperator(op);
        return;
      }
      postfix.emplace_back(1, op);
    }
  };
  auto isOpen = [](char op) { return op == '('; };
  auto isOpenOrAdditive = [](char op) { return op == '(' || op == '+' || op == '-'; };

  size_t i = 0;
  while (i < expr.size()) {
    const char c = expr[i];
    if (c == ' ') {
      ++i;
    } else if (IsLetter(c)) {
      size_t j = i;
      while (j < expr.size() && IsLetter(expr[j])) ++j;
      const std::string name = expr.substr(i, std::min<size_t>(j - i, kMaxNameLength));
      postfix.push_back(std::to_string(GetNamedStandardVariable(source, name)));
      i = j;
    } else if (IsDigit(c)) {
      size_t j = i;
      while (j < expr.size() && IsDigit(expr[j])) ++j;
      postfix.push_back(expr.substr(i, std::min<size_t>(j - i, kMaxNameLength)));
      i = j;
    } else if (c == '(') {
      PushOperator('(');
      ++i;
    } else if (c == ')') {
      // A ")" without its "(" never pops the expression's own opening one.
      if (depth_ > base + 1) popUntil(isOpen, false);
      ++i;
    } else if (c == '*' || c == '/') {
      popUntil(isOpenOrAdditive, true);
      PushOperator(c);
      ++i;
    } else if (c == '+' || c == '-') {
      popUntil(isOpen, true);
      PushOperator(c);
      ++i;
    } else {
      ++i;
    }
  }
  popUntil(isOpen, false);
  // Leave the stack as it was, whatever the expression's parentheses.
  while (depth_ > base) {
    const char op = PopOperator();
    if (op != '(') postfix.emplace_back(1, op);
  }

  const int32_t value = EvaluatePostfix(postfix);
  if (type == 's') {
    AppendBounded(output, capacity, std::to_string(value));
    return;
  }
  const uint32_t u = static_cast<uint32_t>(value);
  for (int b = 0; b < 4; ++b) {
    const char byte = static_cast<char>((u >> (8 * b)) & 0xFF);
    if (byte == 0) break;
    AppendBounded(output, capacity, &byte, 1);
  }
  // A value below 256 gets "$" (a zero byte) after it, so "l" yields a
  // 16-bit little-endian number.
  if (type == 'l' && value < 256) AppendBounded(output, capacity, "$", 1);
}

namespace {

// The core's own setting query of a pdevobj, for callers that hold no
// driver interface.
class DevObjSettingsSource : public RenderSettingsSource {
 public:
  explicit DevObjSettingsSource(PDEVOBJ pdevobj) : pdevobj_(pdevobj) {}
  HRESULT DrvGetDriverSetting(const char* feature, char* output, DWORD size, DWORD* needed, DWORD* options) override {
    return pdevobj_->pDrvProcs->DrvGetDriverSetting(pdevobj_, feature, output, size, needed, options) ? S_OK
                                                                                                     : E_FAIL;
  }
  HRESULT DrvGetStandardVariable(DWORD id, void* value, DWORD size, DWORD* needed) override {
    if (!pdevobj_->pDrvProcs->DrvGetStandardVariable) return E_FAIL;
    return pdevobj_->pDrvProcs->DrvGetStandardVariable(pdevobj_, id, value, size, needed) ? S_OK : E_FAIL;
  }

 private:
  PDEVOBJ pdevobj_;
};

}  // namespace

bool ReadDriverOption(PDEVOBJ pdevobj, const char* feature, std::string* value) {
  value->clear();
  if (!pdevobj || !pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvGetDriverSetting || !feature) return false;
  // The one look-up of the plug-in, with its buffer and its rules.
  DevObjSettingsSource source(pdevobj);
  char16_t option[kSettingOptionChars] = {};
  char narrow[kSettingNarrowBytes] = {};
  const std::u16string wide = FromAnsi(feature);
  if (GetDriverSettingOption(&source, wide.c_str(), option, narrow) != 1) return false;
  *value = narrow;
  return true;
}

bool IsColorQueue(PDEVOBJ pdevobj) {
  if (!pdevobj) return false;
  std::string modelClass;
  ReadDriverOption(pdevobj, "DynamicRender", &modelClass);
  return QueuePrintsColor(pdevobj->hPrinter, FromAnsi(modelClass.c_str()));
}

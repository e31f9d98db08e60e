// XPath 1.0 selection over libxml2, with prefixes bound from the selection
// namespaces and then from the document's own xmlns declarations.
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <map>
#include <regex>

#include "dom_internal.h"

namespace platform::xmldom {
namespace {

// "xmlns:a='uri' xmlns:b=\"uri\"" -> prefix, uri pairs.
std::map<std::string, std::string> ParseSelectionNamespaces(const std::u16string& text) {
  std::map<std::string, std::string> out;
  std::string s = comutil::Utf16To8(text);
  static const std::regex kDecl(R"re(xmlns:([A-Za-z_][\w.\-]*)\s*=\s*(?:'([^']*)'|"([^"]*)"))re");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), kDecl); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.emplace(m[1].str(), m[2].matched ? m[2].str() : m[3].str());
  }
  return out;
}

void CollectDeclarations(xmlNodePtr n, std::map<std::string, std::string>& out, int depth) {
  if (depth > 256) return;
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
      if (ns->prefix && ns->href)
        out.emplace(reinterpret_cast<const char*>(ns->prefix), reinterpret_cast<const char*>(ns->href));
    CollectDeclarations(n->children, out, depth + 1);
  }
}

void SilentError(void*, xmlErrorPtr) {}

bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Documents may use prefixed names without declaring the prefix; such names
// are kept as plain names. A query step with a prefix that nothing binds
// then matches the name literally: "p:x" becomes "*[name()='p:x']" and "p:*"
// becomes "*[starts-with(name(),'p:')]". Quoted literals, axes ("p::") and
// function names ("p:f(") are left alone.
std::string BindLiteralPrefixes(const std::string& q, const std::map<std::string, std::string>& bound) {
  std::string out;
  size_t i = 0;
  while (i < q.size()) {
    char c = q[i];
    if (c == '\'' || c == '"') {
      size_t end = q.find(c, i + 1);
      end = end == std::string::npos ? q.size() : end + 1;
      out.append(q, i, end - i);
      i = end;
      continue;
    }
    if (NameStart(c) && (i == 0 || !NameChar(q[i - 1]))) {
      size_t j = i;
      while (j < q.size() && NameChar(q[j])) ++j;
      std::string prefix = q.substr(i, j - i);
      bool qualified = j + 1 < q.size() && q[j] == ':' && q[j + 1] != ':' && (i == 0 || q[i - 1] != '$');
      if (qualified && !bound.count(prefix)) {
        size_t k = j + 1;
        if (q[k] == '*') {
          out += "*[starts-with(name(),'" + prefix + ":')]";
          i = k + 1;
          continue;
        }
        if (NameStart(q[k])) {
          while (k < q.size() && NameChar(q[k])) ++k;
          size_t after = k;
          while (after < q.size() && q[after] == ' ') ++after;
          if (after >= q.size() || q[after] != '(') {
            out += "*[name()='" + q.substr(i, k - i) + "']";
            i = k;
            continue;
          }
        }
      }
      out.append(q, i, j - i);
      i = j;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace

HRESULT SelectNodes(const std::shared_ptr<DocState>& state, xmlNodePtr context, const std::string& query,
                    std::vector<xmlNodePtr>* result) {
  result->clear();
  xmlXPathContextPtr ctx = xmlXPathNewContext(state->doc());
  if (!ctx) return E_OUTOFMEMORY;
  ctx->error = SilentError;
  // A node outside the tree (created, not inserted) is its own context.
  ctx->node = context;
  std::map<std::string, std::string> prefixes = ParseSelectionNamespaces(state->settings().selectionNamespaces);
  CollectDeclarations(xmlDocGetRootElement(state->doc()), prefixes, 0);
  for (xmlNodePtr p = context; p && p->type == XML_ELEMENT_NODE; p = p->parent)  // a detached subtree's own
    for (xmlNsPtr ns = p->nsDef; ns; ns = ns->next)
      if (ns->prefix && ns->href)
        prefixes.emplace(reinterpret_cast<const char*>(ns->prefix), reinterpret_cast<const char*>(ns->href));
  for (const auto& [prefix, uri] : prefixes) xmlXPathRegisterNs(ctx, X(prefix), X(uri));
  std::string expression = BindLiteralPrefixes(query, prefixes);
  xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(expression), ctx);
  HRESULT hr = S_OK;
  if (!obj) {
    hr = E_FAIL;  // not an expression, or an unknown function
  } else if (obj->type != XPATH_NODESET) {
    hr = E_FAIL;  // only node sets can be selected
  } else if (obj->nodesetval) {
    for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = obj->nodesetval->nodeTab[i];
      if (n->type == XML_NAMESPACE_DECL) continue;
      result->push_back(n);
    }
  }
  if (obj) xmlXPathFreeObject(obj);
  xmlXPathFreeContext(ctx);
  return hr;
}

}  // namespace platform::xmldom

// The common property-sheet library: every PFNPROPSHEETUI callback and every
// COMPROPSHEETUI item tree is a page group; the groups nest as their
// callbacks add them (through pfnComPropSheet, during their INIT), and all of
// them together make one property sheet. Results travel from a page to the
// group that owns it and on up; when the sheet ends, every group hears
// DESTROY, the groups it added before itself.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "compstui_internal.h"
#include "platform/text.h"
#include "win32/resources.h"
#include "win32/system.h"

namespace platform::compstui {
namespace {

// Builds one property sheet out of nested callbacks and runs it until it closes.
// CommonPropertySheetUIW calls the root callback with INIT; that callback re-enters through
// ComPropSheet, where Lookup turns its handle into a Node and Dispatch grows the tree below it.
// When INIT is over, Pages flattens the tree depth first and the page handles pass to
// PropertySheetW. Afterwards DestroyGroups tells the callbacks, and the end of the Session frees
// the nodes. g_mutex guards the handle table g_nodes, not the trees, which Dispatch changes only
// while sheetUp is false.
std::mutex g_mutex;
std::map<HANDLE, Node*> g_nodes;
// Handles go up in steps of four: 0x50000, then 0x50004, and so on. A number is not handed out
// again after its node dies, so a stale handle fails in Lookup instead of reaching a newer node.
std::atomic<uintptr_t> g_nextHandle{0x50000};
// A stack, because a callback may open a second sheet on the same thread while the first is still
// running; the innermost one is last.
thread_local std::vector<Session*> t_sessions;

// The counter is atomic, so the lock is needed for the map alone. The entry is taken out again by
// the node's destructor.
HANDLE Register(Node* n) {
  HANDLE h = (HANDLE)g_nextHandle.fetch_add(4);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_nodes[h] = n;
  return h;
}

// Gives null for an unknown handle. The lock ends with the call, so the pointer is good only as
// long as the node stays in its tree.
Node* Lookup(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_nodes.find(h);
  return it == g_nodes.end() ? nullptr : it->second;
}

// Declared ahead because AddCallbackGroup stores its address in the info it hands to a callback,
// while the definition needs Dispatch, which in turn needs AddCallbackGroup.
LONG_PTR CALLBACK ComPropSheet(HANDLE h, UINT function, LPARAM l1, LPARAM l2);

// Links a node into a group, which then owns it. The session is copied from the group, so all
// nodes of one tree share it.
Node* Insert(Node* group, int at, std::unique_ptr<Node> n) {
  n->parent = group;
  n->session = group->session;
  n->handle = Register(n.get());
  // Out-of-range positions are pulled in: with three children, 9 becomes 3 (append) and -1 becomes
  // 0.
  at = std::clamp(at, 0, (int)group->children.size());
  Node* raw = n.get();
  group->children.insert(group->children.begin() + at, std::move(n));
  return raw;
}

// Erasing the owning pointer destroys the whole subtree with its handles and the pages no sheet
// has taken; n must not be used afterwards. The root has no parent and is left to its Session.
void Remove(Node* n) {
  Node* p = n->parent;
  if (!p) return;
  auto& v = p->children;
  v.erase(std::remove_if(v.begin(), v.end(), [n](const std::unique_ptr<Node>& c) { return c.get() == n; }), v.end());
}

// DESTROY to the callback groups of the subtree, each group's children first.
void DestroyGroups(Node* n, LPARAM result) {
  for (auto& c : n->children) DestroyGroups(c.get(), result);
  // The flag keeps DESTROY from reaching a group twice, and from reaching one whose INIT failed;
  // the children have been visited either way.
  if (n->kind == Node::kCallback && n->initialised && n->pfn) {
    n->info.Reason = PROPSHEETUI_REASON_DESTROY;
    // An exception is swallowed so that the remaining groups still hear their DESTROY.
    try {
      n->pfn(&n->info, result);
    } catch (...) {
    }
    n->initialised = false;
  }
}

// Appends in tree order, which becomes the order of the tabs: a group holding A, a subgroup with B
// and C, then D gives A, B, C, D.
void Pages(Node* n, std::vector<Node*>* out) {
  if (n->kind == Node::kPage) out->push_back(n);
  for (auto& c : n->children) Pages(c.get(), out);
}

Node* AddCallbackGroup(Node* group, int at, PFNPROPSHEETUI pfn, LPARAM lParam) {
  if (!pfn) return nullptr;
  auto n = std::make_unique<Node>();
  n->kind = Node::kCallback;
  n->pfn = pfn;
  // The node must be in the tree with its handle before the callback runs, since the callback adds
  // its own pages under that handle during INIT.
  Node* raw = Insert(group, at, std::move(n));
  PROPSHEETUI_INFO& info = raw->info;
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Flags = PSUIINFO_UNICODE;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = raw->handle;
  info.pfnComPropSheet = &ComPropSheet;
  info.lParamInit = lParam;
  // Set before the call, so that OwnerGroup already finds this group if a result is delivered
  // during its INIT.
  raw->initialised = true;
  LONG r = -1;
  try {
    r = pfn(&info, lParam);
  } catch (...) {
    r = -1;
  }
  // Zero counts as a refusal just as a negative answer or an exception does.
  if (r <= 0) {
    // A group that could not start cleans up after itself; what it added goes.
    raw->initialised = false;
    // With its own flag cleared, the failed group is passed over here, while nested groups that
    // did start are told. Remove must follow, since it frees them all.
    DestroyGroups(raw, CPSUI_CANCEL);
    Remove(raw);
    return nullptr;
  }
  return raw;
}

// Accepts a null page, so callers can pass on the outcome of CreatePropertySheetPageW unchecked.
// Once inserted, the node is responsible for releasing the page.
Node* AddPage(Node* group, int at, HPROPSHEETPAGE page) {
  if (!page) return nullptr;
  auto n = std::make_unique<Node>();
  n->kind = Node::kPage;
  n->page = page;
  return Insert(group, at, std::move(n));
}

Node* AddTreePage(Node* items, const std::u16string& title) {
  auto n = std::make_unique<Node>();
  n->kind = Node::kPage;
  n->treeView = true;
  Node* raw = Insert(items, (int)items->children.size(), std::move(n));
  // The node comes first because CreateTreePage hands the page's state to it. If that fails, page
  // is still null and the destructor has nothing to release.
  raw->page = CreateTreePage(raw, items, title);
  if (!raw->page) {
    Remove(raw);
    return nullptr;
  }
  return raw;
}

// The pages of an item tree: its own dialog pages and the tree-view page.
Node* AddItemsGroup(Node* group, int at, COMPROPSHEETUI* cps, LONG* error) {
  *error = 0;
  if (!cps || cps->cbSize < offsetof(COMPROPSHEETUI, dwReserved)) {
    *error = ERR_CPSUI_INVALID_PDATA;
    return nullptr;
  }
  if (cps->cOptItem && !cps->pOptItem) {
    *error = ERR_CPSUI_NULL_POPTITEM;
    return nullptr;
  }
  auto n = std::make_unique<Node>();
  n->kind = Node::kItems;
  // The caller's structure is kept by pointer, not copied, so it and its items must outlive the
  // sheet.
  n->cps = cps;
  Node* raw = Insert(group, at, std::move(n));
  std::u16string caller = TextOrResource(cps->hInstCaller, cps->pCallerName);
  // Every failure after the insertion leaves through here, which also drops pages already added:
  // the caller gets a whole group or none.
  auto fail = [&](LONG e) {
    *error = e;
    Remove(raw);
    return nullptr;
  };
  // The field holds either an address or a small number. Values 1 to 5 select a built-in set and
  // are never dereferenced; each gives a single tree-view page, differing in title.
  auto builtIn = (ULONG_PTR)cps->pDlgPage;
  if (builtIn >= 1 && builtIn <= 5) {
    std::u16string title;
    switch (builtIn) {
      case 3: title = u"Device Settings"; break;
      case 4: title = caller.empty() ? TextOrResource(cps->hInstCaller, cps->pOptItemName) : caller; break;
      default: title = u"Advanced"; break;
    }
    if (builtIn == 1) NoteUnsupported(u"standard document pages", 1);
    if (!AddTreePage(raw, title)) return fail(ERR_CPSUI_CREATEPROPPAGE_FAILED);
    return raw;
  }
  if (!cps->pDlgPage || !cps->cDlgPage) return fail(ERR_CPSUI_INVALID_PDLGPAGE);
  if (cps->cDlgPage > MAX_DLGPAGE_COUNT) return fail(ERR_CPSUI_TOO_MANY_DLGPAGES);
  int own = 0;
  bool haveTree = false;
  for (WORD i = 0; i < cps->cDlgPage; ++i) {
    const DLGPAGE& d = cps->pDlgPage[i];
    std::u16string title = TextOrResource(cps->hInstCaller, d.pTabName);
    bool indirect = (d.Flags & DPF_USE_HDLGTEMPLATE) != 0;
    // The id is looked at only when DPF_USE_HDLGTEMPLATE is off; with that flag the template comes
    // from hDlgTemplate.
    if (!indirect && d.DlgTemplateID == DP_STD_TREEVIEWPAGE) {
      if (haveTree) return fail(ERR_CPSUI_MORE_THAN_ONE_TVPAGE);
      haveTree = true;
      if (!AddTreePage(raw, title.empty() ? std::u16string(u"Advanced") : title))
        return fail(ERR_CPSUI_CREATEPROPPAGE_FAILED);
      continue;
    }
    // Other reserved ids are noted and skipped without failing the group. If nothing else was
    // added, the check for an empty group below reports it.
    if (!indirect && d.DlgTemplateID >= DP_STD_RESERVED_START) {
      NoteUnsupported(u"standard document page", d.DlgTemplateID);
      continue;
    }
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = cps->hInstCaller;
    if (indirect) {
      psp.dwFlags |= PSP_DLGINDIRECT;
      psp.pResource = static_cast<LPCDLGTEMPLATEW>(d.hDlgTemplate);
    } else {
      psp.pszTemplate = MAKEINTRESOURCEW(d.DlgTemplateID);
    }
    // Without the flag the tab takes its text from the template's caption. pszTitle may stay a
    // resource id, as the sheet resolves either form.
    if (!title.empty()) psp.dwFlags |= PSP_USETITLE;
    psp.pszTitle = d.pTabName;
    psp.pfnDlgProc = d.DlgProc;
    // The page's procedure finds the caller's data in the page record.
    psp.lParam = (LPARAM)cps->UserData;
    HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
    Node* page = h ? AddPage(raw, (int)raw->children.size(), h) : nullptr;
    if (!page) return fail(ERR_CPSUI_CREATEPROPPAGE_FAILED);
    // Counts the caller's own pages alone: for a tree-view page followed by A and B, A gets 1 and
    // B gets 2, which is what ResolveStart compares.
    page->standard = ++own;
  }
  if (raw->children.empty()) return fail(ERR_CPSUI_NO_PROPSHEETPAGE);
  return raw;
}

// The page a start-page request names: a page itself, or within a group
// the tree-view page (SSP_TVPAGE), the group's first or second own page, or
// else its first page.
Node* ResolveStart(Node* n, LPARAM which) {
  if (!n) return nullptr;
  if (n->kind == Node::kPage) return n;
  std::vector<Node*> pages;
  Pages(n, &pages);
  for (Node* p : pages) {
    if (which == SSP_TVPAGE && p->treeView) return p;
    if (which == SSP_STDPAGE1 && p->standard == 1) return p;
    if (which == SSP_STDPAGE2 && p->standard == 2) return p;
  }
  // A special page that is missing gives null rather than the first page, so Dispatch can tell and
  // look further. Any other value falls through to the first page.
  if (which == SSP_TVPAGE || which == SSP_STDPAGE1 || which == SSP_STDPAGE2) return nullptr;
  return pages.empty() ? nullptr : pages.front();
}

// Climbs from n to the root; a group counts as part of its own subtree.
bool InSubtree(Node* group, Node* n) {
  for (Node* p = n; p; p = p->parent)
    if (p == group) return true;
  return false;
}

int IndexIn(Node* group, Node* child) {
  for (size_t i = 0; i < group->children.size(); ++i)
    if (group->children[i].get() == child) return (int)i;
  return -1;
}

LONG_PTR Insertion(Node* group, HANDLE reference, const INSERTPSUIPAGE_INFO* ii) {
  if (!ii || ii->cbSize < offsetof(INSERTPSUIPAGE_INFO, dwData3)) return 0;
  int at = (int)group->children.size();
  Node* ref = reference ? Lookup(reference) : nullptr;
  switch (ii->Mode) {
    case INSPSUIPAGE_MODE_BEFORE:
    case INSPSUIPAGE_MODE_AFTER: {
      // The reference must be a direct child of this group. For a child at 2, BEFORE inserts at 2
      // and AFTER at 3.
      int i = ref && ref->parent == group ? IndexIn(group, ref) : -1;
      if (i < 0) return 0;
      at = ii->Mode == INSPSUIPAGE_MODE_BEFORE ? i : i + 1;
      break;
    }
    case INSPSUIPAGE_MODE_FIRST_CHILD: at = 0; break;
    case INSPSUIPAGE_MODE_LAST_CHILD: break;
    case INSPSUIPAGE_MODE_INDEX:
      // The index rides in the second data, except for a callback group,
      // whose second data is its own parameter: then the reference is the index.
      at = (int)(ii->Type == PSUIPAGEINSERT_PFNPROPSHEETUI ? (ULONG_PTR)reference : ii->dwData2);
      break;
    default: return 0;
  }
  Node* added = nullptr;
  switch (ii->Type) {
    case PSUIPAGEINSERT_PCOMPROPSHEETUI: {
      LONG error = 0;
      added = AddItemsGroup(group, at, reinterpret_cast<COMPROPSHEETUI*>(ii->dwData1), &error);
      break;
    }
    case PSUIPAGEINSERT_PFNPROPSHEETUI:
      added = AddCallbackGroup(group, at, reinterpret_cast<PFNPROPSHEETUI>(ii->dwData1), (LPARAM)ii->dwData2);
      break;
    case PSUIPAGEINSERT_PROPSHEETPAGE: {
      HPROPSHEETPAGE h = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(ii->dwData1));
      added = AddPage(group, at, h);
      break;
    }
    case PSUIPAGEINSERT_HPROPSHEETPAGE: added = AddPage(group, at, (HPROPSHEETPAGE)ii->dwData1); break;
    default: NoteUnsupported(u"page insertion type", ii->Type); return 0;
  }
  return added ? (LONG_PTR)added->handle : 0;
}

LONG_PTR Dispatch(Node* group, UINT function, LPARAM l1, LPARAM l2) {
  Session* s = group->session;
  // Pages join the sheet while it is being built; a sheet already up keeps its pages.
  bool building = !s->sheetUp;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      if (!building || group->kind != Node::kCallback) return 0;
      HPROPSHEETPAGE h = function == CPSFUNC_ADD_HPROPSHEETPAGE
                             ? (HPROPSHEETPAGE)l1
                             : CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(l1));
      Node* n = AddPage(group, (int)group->children.size(), h);
      return n ? (LONG_PTR)n->handle : 0;
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW: {
      if (!building || group->kind != Node::kCallback) return 0;
      LONG error = 0;
      Node* n = AddItemsGroup(group, (int)group->children.size(), reinterpret_cast<COMPROPSHEETUI*>(l1), &error);
      // The second parameter, when it points somewhere, learns the pages added or the error.
      if ((ULONG_PTR)l2 > 0xFFFF) *reinterpret_cast<LONG*>(l2) = n ? (LONG)n->children.size() : error;
      return n ? (LONG_PTR)n->handle : 0;
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      if (!building || group->kind != Node::kCallback) return 0;
      Node* n = AddCallbackGroup(group, (int)group->children.size(), reinterpret_cast<PFNPROPSHEETUI>(l1), l2);
      return n ? (LONG_PTR)n->handle : 0;
    }
    case CPSFUNC_INSERT_PSUIPAGEW:
      if (!building || group->kind != Node::kCallback) return 0;
      return Insertion(group, (HANDLE)l1, reinterpret_cast<const INSERTPSUIPAGE_INFO*>(l2));
    case CPSFUNC_SET_HSTARTPAGE: {
      // Handles are shared by the whole process, so a lookup may find a node of another sheet; the
      // session check below turns it away.
      Node* target = l1 ? Lookup((HANDLE)l1) : group;
      if (target && target->session != s) target = nullptr;
      Node* page = ResolveStart(target, l2);
      // A plug-in's group asking for the tree-view page without naming a
      // group means the sheet's own tree-view page, which may join the
      // sheet only after the plug-in's pages.
      if (!page && !l1 && l2 == SSP_TVPAGE) page = ResolveStart(s->root.get(), l2);
      // The wish is only recorded here. CommonPropertySheetUIW resolves it once all groups have
      // added their pages.
      if (!page && !l1 && l2 == SSP_TVPAGE && building && group != s->root.get()) {
        s->startTreePage = true;
        return 1;
      }
      if (!page) return 0;
      // A page named later replaces a recorded wish for the tree-view page.
      s->startTreePage = false;
      s->startPage = page;
      return 1;
    }
    case CPSFUNC_GET_PAGECOUNT: {
      std::vector<Node*> pages;
      Pages(group, &pages);
      return (LONG_PTR)pages.size();
    }
    case CPSFUNC_SET_RESULT: {
      Node* target = l1 ? Lookup((HANDLE)l1) : group;
      // Minus one marks a bad target, as zero already means that no group was called.
      if (!target || target->session != s) return -1;
      return DeliverResult(target, (LRESULT)l2);
    }
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      Node* target = Lookup((HANDLE)l1);
      // A group may delete only within its own subtree, never the root, and not once the sheet is
      // up.
      if (!building || !target || target == s->root.get() || !InSubtree(group, target)) return 0;
      DestroyGroups(target, CPSUI_CANCEL);
      Remove(target);
      return 1;
    }
    default: NoteUnsupported(u"pfnComPropSheet function", (LONG_PTR)function); return 0;
  }
}

// The entry point callbacks hold. Exceptions stop here and become a zero with a last error, so
// none unwinds through a caller's code.
LONG_PTR CALLBACK ComPropSheet(HANDLE h, UINT function, LPARAM l1, LPARAM l2) {
  try {
    Node* group = Lookup(h);
    if (!group) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    return Dispatch(group, function, l1, l2);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

int CALLBACK SheetCallback(HWND sheet, UINT msg, LPARAM) {
  // The sheet passes no user data to this callback, so the session is found as the top of this
  // thread's stack.
  if (msg == PSCB_INITIALIZED && !t_sessions.empty()) t_sessions.back()->sheet = sheet;
  return 0;
}

// The flags are tested in order and the first match wins: "Printer" with PSUIHDRF_PROPTITLE
// becomes "Printer Properties", but stays "Printer" if PSUIHDRF_EXACT_PTITLE is set too.
std::u16string SheetTitle(const PROPSHEETUI_INFO_HEADER& h) {
  std::u16string title = TextOrResource(h.hInst, h.pTitle);
  if (h.Flags & PSUIHDRF_EXACT_PTITLE) return title;
  if (h.Flags & PSUIHDRF_DEFTITLE) return title + u" Default Document Properties";
  if (h.Flags & PSUIHDRF_PROPTITLE) return title + u" Properties";
  return title;
}

}  // namespace

// The page is released while the TreePage it points to still exists, because members are destroyed
// after this body. The lock is also gone by then, so the children's destructors can take it in
// turn.
Node::~Node() {
  // A page the sheet never took is still ours to release.
  if (kind == kPage && page) DestroyPropertySheetPage(page);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_nodes.erase(handle);
}

// Starts at the parent, so a group passed in yields the group above it; this is what moves
// DeliverResult upwards.
Node* OwnerGroup(Node* node) {
  for (Node* p = node ? node->parent : nullptr; p; p = p->parent)
    if (p->kind == Node::kCallback && p->initialised) return p;
  return nullptr;
}

LONG_PTR DeliverResult(Node* node, LRESULT result) {
  // One record travels from the owner of the node up the chain; each group
  // may change its Result for the groups above, and one that answers below 1
  // ends the journey. The answer is the number of groups called.
  SETRESULT_INFO sr{};
  sr.cbSize = sizeof sr;
  // Stays the node where the result began, however far the record climbs.
  sr.hSetResult = node->handle;
  sr.Result = result;
  LONG_PTR called = 0;
  for (Node* owner = OwnerGroup(node); owner; owner = OwnerGroup(owner)) {
    if (!owner->pfn) continue;
    owner->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    ++called;
    LONG r = -1;
    try {
      r = owner->pfn(&owner->info, (LPARAM)&sr);
    } catch (...) {
    }
    // An exception leaves r at -1 and ends the climb too, yet that group was counted.
    if (r < 1) break;
  }
  return called;
}

std::u16string TextOrResource(HINSTANCE instance, LPCWSTR text) {
  if (!text) return {};
  if (IS_INTRESOURCE(text)) {
    char16_t buf[256] = {};
    // Texts are cut to 255 characters by the buffer, and a missing resource gives an empty string.
    int n = LoadStringW(instance, (UINT)(uintptr_t)text, buf, 256);
    return std::u16string(buf, n > 0 ? (size_t)n : 0);
  }
  return text;
}

void NoteUnsupported(const char16_t* what, LONG_PTR code) {
  static std::mutex m;
  static std::set<std::u16string> seen;
  std::u16string line = std::u16string(u"common property sheet: no ") + what + u" " +
                        platform::FromUtf8(std::to_string((long long)code));
  {
    std::lock_guard<std::mutex> lock(m);
    // The whole line is the key, so the same words with another code are reported separately.
    if (!seen.insert(line).second) return;
  }
  OutputDebugStringW((line + u"\n").c_str());
}

}  // namespace platform::compstui

using namespace platform::compstui;

WINBASEAPI LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD pResult) {
  try {
    if (!pfn) return ERR_CPSUI_INVALID_LPARAM;
    // Lives on this stack frame, which works because the call does not return before the sheet
    // closes. Its root frees the tree on each way out.
    Session s;
    s.owner = owner;
    s.root = std::make_unique<Node>();
    Node* root = s.root.get();
    root->kind = Node::kCallback;
    root->session = &s;
    root->pfn = pfn;
    root->handle = Register(root);
    PROPSHEETUI_INFO& info = root->info;
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Flags = PSUIINFO_UNICODE;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = root->handle;
    info.pfnComPropSheet = &ComPropSheet;
    info.lParamInit = lParam;
    root->initialised = true;
    t_sessions.push_back(&s);
    // Declared after the session, so it is destroyed first and the stack never keeps a pointer to
    // a dead session, even on an exception.
    struct Pop {
      ~Pop() { t_sessions.pop_back(); }
    } pop;
    if (pfn(&info, lParam) <= 0) {
      root->initialised = false;
      DestroyGroups(root, CPSUI_CANCEL);
      return ERR_CPSUI_GETLASTERROR;
    }
    // Only the root says what the sheet is called and whom it belongs to.
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    // A default the root callback may replace while it fills the header.
    header.hWndParent = owner;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    pfn(&info, (LPARAM)&header);

    std::vector<Node*> pages;
    Pages(root, &pages);
    if (pages.empty()) {
      DestroyGroups(root, CPSUI_CANCEL);
      return ERR_CPSUI_NO_PROPSHEETPAGE;
    }
    std::vector<HPROPSHEETPAGE> handles;
    UINT start = 0;
    // Resolved now that the tree is complete; without a tree-view page, an earlier startPage
    // stands.
    if (s.startTreePage)
      if (Node* tree = ResolveStart(root, SSP_TVPAGE)) s.startPage = tree;
    for (Node* p : pages) {
      // The size before the push is this page's index. If no page matches, the sheet opens on the
      // first.
      if (p == s.startPage) start = (UINT)handles.size();
      handles.push_back(p->page);
      // The sheet owns the page from here on.
      p->page = nullptr;
    }
    std::u16string title = SheetTitle(header);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_USECALLBACK | ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0);
    h.hwndParent = header.hWndParent ? header.hWndParent : owner;
    h.hInstance = header.hInst;
    h.pszCaption = title.c_str();
    h.nPages = (UINT)handles.size();
    h.nStartPage = start;
    h.phpage = handles.data();
    h.pfnCallback = SheetCallback;
    s.sheetUp = true;
    INT_PTR r = PropertySheetW(&h);
    s.sheetUp = false;
    s.sheet = nullptr;
    // The reboot value contains the restart bit, so it is tested first and in full: 3 means
    // reboot, 2 restart, 1 plain OK.
    LONG result = r < 0 ? ERR_CPSUI_CREATEPROPPAGE_FAILED
                        : r == 0 ? CPSUI_CANCEL
                                 : (r & ID_PSREBOOTSYSTEM) == ID_PSREBOOTSYSTEM ? CPSUI_REBOOTSYSTEM
                                                                               : (r & ID_PSRESTARTWINDOWS) ? CPSUI_RESTARTWINDOWS
                                                                                                           : CPSUI_OK;
    DestroyGroups(root, result > 0 ? result : CPSUI_CANCEL);
    // Read after DESTROY, so the root callback can set its Result up to that last call. The
    // earlier returns leave pResult untouched.
    if (pResult) *pResult = (DWORD)info.Result;
    return result;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ERR_CPSUI_ALLOCMEM_FAILED;
  }
}

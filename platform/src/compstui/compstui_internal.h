// The page groups of a common property sheet and the tree-view page that
// shows an item tree, shared by the library's two halves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win32/compstui.h"

namespace platform::compstui {

struct Session;
struct TreePage;
struct TreePageDeleter {
  void operator()(TreePage* page) const;
};

// One node of a sheet's group tree: a callback group (PFNPROPSHEETUI), an
// item-tree group (COMPROPSHEETUI) or one page.
struct Node {
  enum Kind { kCallback, kItems, kPage } kind = kPage;
  HANDLE handle = nullptr;
  Session* session = nullptr;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  // Callback groups.
  PFNPROPSHEETUI pfn = nullptr;
  PROPSHEETUI_INFO info{};
  bool initialised = false;
  // Item-tree groups.
  COMPROPSHEETUI* cps = nullptr;
  // Pages.
  HPROPSHEETPAGE page = nullptr;
  bool treeView = false;  // the group's tree-view page
  int standard = 0;       // 1, 2: the group's first and second own page
  std::unique_ptr<TreePage, TreePageDeleter> tree;
  ~Node();
};

struct Session {
  HWND owner = nullptr;
  std::unique_ptr<Node> root;
  Node* startPage = nullptr;
  bool startTreePage = false;  // the tree-view page, once the sheet has it
  HWND sheet = nullptr;
  bool sheetUp = false;
};

// The callback group that owns the node (its nearest callback ancestor).
Node* OwnerGroup(Node* node);
// Delivers a result to the owner of `node` (SET_RESULT) and on up the chain;
// the number of groups called.
LONG_PTR DeliverResult(Node* node, LRESULT result);

// Makes the tree-view page of an item-tree group; null on failure.
HPROPSHEETPAGE CreateTreePage(Node* pageNode, Node* group, const std::u16string& title);

// A text or a string resource of the module (ids below 0x10000).
std::u16string TextOrResource(HINSTANCE instance, LPCWSTR text);

// Notes a function or case the library leaves out, once per process each.
void NoteUnsupported(const char16_t* what, LONG_PTR code);

}  // namespace platform::compstui

// The tree view as a person uses it: walks over sorted items, clicks,
// expansion, label edits, drags begun by moving the mouse, custom draw at
// paint, check boxes and info tips; tooltips read by hovering, and the
// up-down control with a buddy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/commctl_test.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "win32/commctrl.h"
#include "win32/windows.h"

namespace user_treeview_ext_test {

namespace {

// A parent that logs the notifications of its controls and answers them
// through a function of the test.
struct Parent {
  // Grows in the order the notifications arrive, and Take empties it.
  std::vector<std::string> log;
  // Left empty, each notification is answered 0. For the asking ones, such as TVN_ITEMEXPANDINGW,
  // a nonzero answer refuses.
  std::function<LRESULT(NMHDR*)> answer;
  HWND hwnd = nullptr;

  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // Null while the window is being created and again once the destructor has cleared it;
    // messages at those times get the default handling and leave no entry.
    auto* self = reinterpret_cast<Parent*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && m == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // Logged before the answer runs, so the entry stands even when the notification is refused,
      // and ahead of anything the answer itself sets off.
      self->log.push_back(Name(hdr));
      return self->answer ? self->answer(hdr) : 0;
    }
    // Records the scroll code and the position, then goes on to the default handling, unlike
    // WM_NOTIFY above. "SCROLL 4 1000" is code 4 at position 1000; the position travels in 16 bits
    // and is read as signed.
    if (self && (m == WM_VSCROLL || m == WM_HSCROLL))
      self->log.push_back("SCROLL " + std::to_string(LOWORD(wp)) + " " + std::to_string((short)HIWORD(wp)));
    return DefWindowProcW(h, m, wp, lp);
  }
  // Turns a notification into one comparable line. NMHDR is the first member of the larger
  // structures, so the code decides which type the pointer may be cast to; a new case must cast to
  // the structure that belongs to its code.
  static std::string Name(NMHDR* hdr) {
    switch (hdr->code) {
      case TVN_SELCHANGINGW: return "SELCHANGING";
      case TVN_SELCHANGEDW: return "SELCHANGED";
      case TVN_ITEMEXPANDINGW: return "EXPANDING";
      case TVN_ITEMEXPANDEDW: return "EXPANDED";
      case TVN_BEGINLABELEDITW: return "BEGINLABELEDIT";
      case TVN_ENDLABELEDITW: {
        auto* d = reinterpret_cast<NMTVDISPINFOW*>(hdr);
        // A cancelled edit arrives with a null text pointer, which must not be mistaken for an
        // empty label.
        return "ENDLABELEDIT " + (d->item.pszText ? platform::ToUtf8(d->item.pszText) : std::string("(none)"));
      }
      case TVN_BEGINDRAGW: {
        auto* t = reinterpret_cast<NMTREEVIEWW*>(hdr);
        return "BEGINDRAG " + std::to_string(t->itemNew.lParam) + " at " + std::to_string(t->ptDrag.x) + "," +
               std::to_string(t->ptDrag.y);
      }
      case TVN_KEYDOWN: return "KEYDOWN " + std::to_string(reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey);
      case TVN_GETINFOTIPW: return "GETINFOTIP";
      case TVN_DELETEITEMW: return "DELETEITEM";
      case NM_CLICK: return "CLICK";
      case NM_DBLCLK: return "DBLCLK";
      case NM_RCLICK: return "RCLICK";
      case NM_RETURN: return "RETURN";
      case NM_CUSTOMDRAW: {
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(hdr);
        // Names the three stages it tests for and takes whatever remains as ITEMPOST.
        std::string stage = cd->nmcd.dwDrawStage == CDDS_PREPAINT       ? "PRE"
                            : cd->nmcd.dwDrawStage == CDDS_POSTPAINT    ? "POST"
                            : cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT ? "ITEMPRE"
                                                                         : "ITEMPOST";
        // The item bit is set in the item stages but not in the whole-control ones, and just there
        // do lParam and level mean anything. The child with lParam 11 on level 1 becomes "ITEMPRE
        // 11/1".
        if (cd->nmcd.dwDrawStage & CDDS_ITEM) stage += " " + std::to_string(cd->nmcd.lItemlParam) + "/" +
                                                       std::to_string(cd->iLevel);
        return "CUSTOMDRAW " + stage;
      }
      case TTN_GETDISPINFOW: return "TTN_GETDISPINFO";
      case UDN_DELTAPOS: {
        auto* u = reinterpret_cast<NMUPDOWN*>(hdr);
        // iPos is the position before the step and iDelta the change asked for, so "999 1" means
        // from 999 to 1000.
        return "DELTAPOS " + std::to_string(u->iPos) + " " + std::to_string(u->iDelta);
      }
      // Notification codes are negative numbers kept in an unsigned field; the cast prints them in
      // the form the headers define.
      default: return "code " + std::to_string((int)hdr->code);
    }
  }

  Parent() {
    // A class name can be registered once per process, so the static keeps the atom for later
    // parents, whose check then sees the same value.
    static ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"TovTestNotifyParent";
      return RegisterClassExW(&wc);
    }();
    EXPECT_NE(atom, 0);
    hwnd = CreateWindowExW(0, u"TovTestNotifyParent", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                           nullptr, nullptr, nullptr);
    // Set after creation, so the messages of CreateWindowExW itself are not logged; controls are
    // added later and are heard from the start.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)this);
  }
  ~Parent() {
    // Destroying the window also destroys its controls, which may still send notifications. By
    // then answer may refer to local variables of a finished test, so the link is cut first.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  HWND Child(const char16_t* cls, DWORD style, int id, int x = 0, int y = 0, int w = 300, int h = 200) {
    // For a child window the menu argument carries the control id, which comes back as idFrom in
    // its notifications.
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd, (HMENU)(uintptr_t)id,
                           nullptr, nullptr);
  }
  // The log without the entries the test does not look at.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping hands over the entries and leaves the log empty, so the next check sees just what
    // came after this call.
    out.swap(log);
    return out;
  }
};

using Log = std::vector<std::string>;

std::u16string WinText(HWND h) {
  char16_t buf[64] = {};
  GetWindowTextW(h, buf, 64);
  return buf;
}

// The param becomes the item's lParam, the number by which the log names an item: 2 for Bravo, 11
// for Alpha One.
HTREEITEM Insert(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM param, HTREEITEM after = TVI_LAST) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = const_cast<LPWSTR>(text);
  ins.item.lParam = param;
  return (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&ins);
}

// Wraps one message for many walks: the code picks the direction, and for root, caret, drop
// highlight and first or last visible no starting item is needed.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM from = nullptr) {
  return (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, code, (LPARAM)from);
}

std::u16string Text(HWND tree, HTREEITEM item) {
  char16_t buf[64] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = buf;
  tv.cchTextMax = 64;
  SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
  return buf;
}

// The point in the middle of an item's label.
LPARAM LabelPoint(HWND tree, HTREEITEM item) {
  RECT r;
  // TVM_GETITEMRECT expects the item's handle in the first bytes of the very rectangle it fills.
  // Copying it in avoids writing through a pointer of another type, and it must be done anew
  // before each call.
  std::memcpy(&r, &item, sizeof item);
  // TRUE asks for the label alone, not the full row. The item has to be shown: a child of a
  // collapsed parent has no rectangle.
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Gives each test a collapsed tree with Alpha (1), holding Alpha One (11) and Alpha Two (12),
// followed by Bravo (2). The tests rely on these numbers in the log.
class TreeViewExt : public ::testing::Test {
 protected:
  // Bravo goes in first and Alpha second, both with TVI_SORT, so the order Alpha, Bravo can come
  // just from sorting. The children are appended in the order given.
  void SetUp() override {
    tree_ = parent_.Child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_EDITLABELS | TVS_INFOTIP, 10);
    b_ = Insert(tree_, TVI_ROOT, u"Bravo", 2, TVI_SORT);
    a_ = Insert(tree_, TVI_ROOT, u"Alpha", 1, TVI_SORT);
    a1_ = Insert(tree_, a_, u"Alpha One", 11);
    a2_ = Insert(tree_, a_, u"Alpha Two", 12);
    // Drops whatever the setup caused, so a test's first Take holds its own notifications.
    parent_.Take();
  }
  Parent parent_;
  HWND tree_ = nullptr;
  HTREEITEM a_ = nullptr, b_ = nullptr, a1_ = nullptr, a2_ = nullptr;
};

TEST_F(TreeViewExt, SortedInsertionAndEveryWalk) {
  // Alpha is the root although it was inserted after Bravo.
  EXPECT_EQ(Next(tree_, TVGN_ROOT), a_);
  EXPECT_EQ(Next(tree_, TVGN_NEXT, a_), b_);
  EXPECT_EQ(Next(tree_, TVGN_PREVIOUS, b_), a_);
  EXPECT_EQ(Next(tree_, TVGN_CHILD, a_), a1_);
  EXPECT_EQ(Next(tree_, TVGN_PARENT, a2_), a_);
  EXPECT_EQ(Next(tree_, TVGN_PARENT, a_), nullptr);
  // Collapsed, the children are not shown.
  EXPECT_EQ(Next(tree_, TVGN_FIRSTVISIBLE), a_);
  EXPECT_EQ(Next(tree_, TVGN_NEXTVISIBLE, a_), b_);
  EXPECT_EQ(Next(tree_, TVGN_LASTVISIBLE), b_);
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)a_);
  // Open, the rows run Alpha, Alpha One, Alpha Two, Bravo: the next shown row may be a child, and
  // the one before Bravo is on a deeper level.
  EXPECT_EQ(Next(tree_, TVGN_NEXTVISIBLE, a_), a1_);
  EXPECT_EQ(Next(tree_, TVGN_PREVIOUSVISIBLE, b_), a2_);
  // Expanding an item does not select it, so there is still no caret.
  EXPECT_EQ(Next(tree_, TVGN_CARET), nullptr);
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a2_));
  EXPECT_EQ(Next(tree_, TVGN_CARET), a2_);
  // The drop highlight is kept apart from the caret: it can rest on Bravo while Alpha Two stays
  // selected.
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_DROPHILITE, (LPARAM)b_));
  EXPECT_EQ(Next(tree_, TVGN_DROPHILITE), b_);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, (WPARAM)b_, TVIS_DROPHILITED), TVIS_DROPHILITED);
  // A null item takes the highlight away; the state bit on Bravo has to go with it, not just the
  // answer to the walk.
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_DROPHILITE, 0));
  EXPECT_EQ(Next(tree_, TVGN_DROPHILITE), nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, (WPARAM)b_, TVIS_DROPHILITED), 0);
  // Scrolls Alpha One to the top row, so the hit tests below run on a scrolled tree and would fail
  // if the offset were left out.
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, (LPARAM)a1_));
  EXPECT_EQ(Next(tree_, TVGN_FIRSTVISIBLE), a1_);
  // Hit tests by the item rows.
  TVHITTESTINFO hit{};
  hit.pt = POINT{GET_X_LPARAM(LabelPoint(tree_, a2_)), GET_Y_LPARAM(LabelPoint(tree_, a2_))};
  EXPECT_EQ((HTREEITEM)SendMessageW(tree_, TVM_HITTEST, 0, (LPARAM)&hit), a2_);
  EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMLABEL);
  // The same row, but two pixels from the left edge: the item is still found, while the flag tells
  // that the point is in its indent.
  hit.pt = POINT{2, hit.pt.y};
  EXPECT_EQ((HTREEITEM)SendMessageW(tree_, TVM_HITTEST, 0, (LPARAM)&hit), a2_);
  EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMINDENT);
  // Three rows remain from the top down, and y 150 lies beneath them but inside the control, so
  // there is no item.
  hit.pt = POINT{5, 150};
  EXPECT_EQ((HTREEITEM)SendMessageW(tree_, TVM_HITTEST, 0, (LPARAM)&hit), nullptr);
  EXPECT_EQ(hit.flags, (UINT)TVHT_NOWHERE);
  hit.pt = POINT{5, -3};
  SendMessageW(tree_, TVM_HITTEST, 0, (LPARAM)&hit);
  EXPECT_EQ(hit.flags, (UINT)TVHT_ABOVE);
  EXPECT_EQ(platform::FindTreeItemByName(tree_, u"Alpha/Alpha Two"), a2_);
  // Alpha Two exists, but not under Bravo: the path has to match at each level, not just in its
  // last name.
  EXPECT_EQ(platform::FindTreeItemByName(tree_, u"Bravo/Alpha Two"), nullptr);
}

TEST_F(TreeViewExt, ClicksSelectAndExpandInTheDesktopsOrder) {
  // The first TVM_EXPAND is told; later ones are not.
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)a_);
  SendMessageW(tree_, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a_);
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)a_);
  EXPECT_EQ(parent_.Take(), (Log{"EXPANDING", "EXPANDED"}));
  // A click on the label selects, then tells of the click.
  LPARAM at = LabelPoint(tree_, a1_);
  SendMessageW(tree_, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tree_, WM_LBUTTONUP, 0, at);
  // The selection is asked for, changed and told before the parent hears of the click, so a click
  // handler already reads the new caret.
  EXPECT_EQ(parent_.Take(), (Log{"SELCHANGING", "SELCHANGED", "CLICK"}));
  EXPECT_EQ(Next(tree_, TVGN_CARET), a1_);
  // A click on the button always tells, and a refusal keeps the item open.
  RECT r;
  std::memcpy(&r, &a_, sizeof a_);
  SendMessageW(tree_, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
  // Three pixels from the left edge is left of a root item's label, where its button is. The
  // height comes from the label's rectangle.
  LPARAM button = MAKELPARAM(3, (r.top + r.bottom) / 2);
  // Yields 1 for the asking notification and 0 for others, so the expansion is refused and nothing
  // else changes.
  parent_.answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_ITEMEXPANDINGW; };
  SendMessageW(tree_, WM_LBUTTONDOWN, MK_LBUTTON, button);
  SendMessageW(tree_, WM_LBUTTONUP, 0, button);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, (WPARAM)a_, TVIS_EXPANDED), TVIS_EXPANDED);
  parent_.answer = nullptr;
  SendMessageW(tree_, WM_LBUTTONDOWN, MK_LBUTTON, button);
  SendMessageW(tree_, WM_LBUTTONUP, 0, button);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, (WPARAM)a_, TVIS_EXPANDED), 0);
  // The refused click leaves EXPANDING without EXPANDED, the allowed one has both, and CLICK
  // follows in either case.
  EXPECT_EQ(parent_.Take(), (Log{"EXPANDING", "CLICK", "EXPANDING", "EXPANDED", "CLICK"}));
  // Alpha is collapsed by now, so the row at this height belongs to Bravo. That does not matter
  // here, since these log lines name no item.
  SendMessageW(tree_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(tree_, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageW(tree_, WM_RBUTTONUP, 0, at);
  SendMessageW(tree_, WM_KEYDOWN, VK_RETURN, 0);
  // Key code 13 is VK_RETURN: the key is told first, and its meaning, RETURN, after it.
  EXPECT_EQ(parent_.Take(), (Log{"DBLCLK", "RCLICK", "KEYDOWN 13", "RETURN"}));
}

TEST_F(TreeViewExt, LabelEditsAreAcceptedCancelledAndRefused) {
  struct Case {
    const char* name;
    // The key that ends the edit: Return offers the text, Escape drops it.
    WPARAM key;
    // The parent's answer to the end of the edit. It decides in the Return cases; after Escape
    // even TRUE must not change the label.
    LRESULT answer;
    std::u16string label;
    std::string end;
  };
  for (const Case& c : {Case{"accepted", VK_RETURN, TRUE, u"Renamed", "ENDLABELEDIT Renamed"},
                        Case{"refused", VK_RETURN, FALSE, u"Bravo", "ENDLABELEDIT Renamed"},
                        Case{"cancelled", VK_ESCAPE, TRUE, u"Bravo", "ENDLABELEDIT (none)"}}) {
    SCOPED_TRACE(c.name);
    // The cases share one item, and the accepted one leaves it called "Renamed", so the name is
    // put back before each round.
    TVITEMW reset{};
    reset.mask = TVIF_TEXT | TVIF_HANDLE;
    reset.hItem = b_;
    reset.pszText = const_cast<LPWSTR>(u"Bravo");
    SendMessageW(tree_, TVM_SETITEMW, 0, (LPARAM)&reset);
    // The case's answer goes to the end notification alone. Sent to TVN_BEGINLABELEDITW as well,
    // TRUE would refuse the edit before it started.
    parent_.answer = [&](NMHDR* h) -> LRESULT { return h->code == TVN_ENDLABELEDITW ? c.answer : 0; };
    HWND edit = (HWND)SendMessageW(tree_, TVM_EDITLABELW, 0, (LPARAM)b_);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ((HWND)SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), edit);
    // Emptied first, so that the typed text is the whole new label and not an addition to an old
    // one.
    SetWindowTextW(edit, u"");
    EXPECT_TRUE(platform::UserTypeText(edit, u"Renamed"));
    // Sent to the edit, not the tree, which is why no KEYDOWN line shows up in the log.
    SendMessageW(edit, WM_KEYDOWN, c.key, 0);
    // The edit is destroyed while the key is being handled, so its handle must not be used after
    // this.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Text(tree_, b_), c.label);
    EXPECT_EQ(parent_.Take(), (Log{"BEGINLABELEDIT", c.end}));
  }
  // A parent that refuses the start leaves no edit.
  parent_.answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_BEGINLABELEDITW; };
  // Here the answer 1 goes to the beginning of the edit, so the call returns null and no edit
  // control remains.
  EXPECT_EQ((HWND)SendMessageW(tree_, TVM_EDITLABELW, 0, (LPARAM)a_), nullptr);
  EXPECT_EQ((HWND)SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), nullptr);
}

TEST_F(TreeViewExt, ADragBeginsWhenTheMouseMovesFarEnough) {
  LPARAM at = LabelPoint(tree_, b_);
  int x = GET_X_LPARAM(at), y = GET_Y_LPARAM(at);
  SendMessageW(tree_, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // Two pixels are within the distance allowed for an unsteady hand, so nothing may be told yet.
  SendMessageW(tree_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 2, y));
  EXPECT_TRUE(parent_.log.empty());
  // Six pixels down passes that distance and begins the drag. The further move after it must not
  // begin a second one.
  SendMessageW(tree_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 2, y + 6));
  SendMessageW(tree_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 2, y + 12));
  SendMessageW(tree_, WM_LBUTTONUP, 0, MAKELPARAM(x + 2, y + 12));
  // One drag, from where the button went down; the drop is no click.
  EXPECT_EQ(parent_.Take(), (Log{"BEGINDRAG 2 at " + std::to_string(x) + "," + std::to_string(y)}));
  HIMAGELIST image = (HIMAGELIST)SendMessageW(tree_, TVM_CREATEDRAGIMAGE, 0, (LPARAM)b_);
  // The image list belongs to the caller from here on, which is why the test destroys it at the
  // end.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(image), 1);
  // The hot spot (1, 1) is the point of the image that stays under the mouse.
  EXPECT_TRUE(ImageList_BeginDrag(image, 0, 1, 1));
  EXPECT_TRUE(ImageList_DragEnter(tree_, x, y));
  EXPECT_TRUE(ImageList_DragMove(x, y + 12));
  EXPECT_TRUE(ImageList_DragLeave(tree_));
  ImageList_EndDrag();
  EXPECT_TRUE(ImageList_Destroy(image));
  // The handle died with the first call, so destroying it again has to report failure.
  EXPECT_FALSE(ImageList_Destroy(image));
}

TEST_F(TreeViewExt, PaintAsksForCustomDrawOfEveryShownItem) {
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)a_);
  // Throws away the EXPANDING and EXPANDED lines of the call above.
  parent_.Take();
  parent_.answer = [](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
    // Both flags are needed: without the first the items are drawn without asking, without the
    // second the closing POST is missing.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    // Only the second-level items want to hear after they are drawn.
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return cd->iLevel ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
    return 0;
  };
  // Sent directly, so painting is done and the log complete when the call returns.
  SendMessageW(tree_, WM_PAINT, 0, 0);
  // The items come in shown order: Alpha (1), its children (11 and 12), then Bravo (2). The
  // children have an ITEMPOST because they asked for it at level 1; the two roots at level 0 did
  // not.
  EXPECT_EQ(parent_.Take(),
            (Log{"CUSTOMDRAW PRE", "CUSTOMDRAW ITEMPRE 1/0", "CUSTOMDRAW ITEMPRE 11/1", "CUSTOMDRAW ITEMPOST 11/1",
                 "CUSTOMDRAW ITEMPRE 12/1", "CUSTOMDRAW ITEMPOST 12/1", "CUSTOMDRAW ITEMPRE 2/0", "CUSTOMDRAW POST"}));
  // A parent that wants nothing more hears only the first stage.
  parent_.answer = nullptr;
  SendMessageW(tree_, WM_PAINT, 0, 0);
  EXPECT_EQ(parent_.Take(), (Log{"CUSTOMDRAW PRE"}));
}

TEST_F(TreeViewExt, CheckBoxesStartUncheckedAndAClickTellsBeforeItTurns) {
  // A second tree, placed below the fixture's own, as that one has no check boxes. It shares the
  // parent, so both write to the same log.
  HWND checks = parent_.Child(WC_TREEVIEWW, TVS_CHECKBOXES, 11, 0, 220, 300, 100);
  HTREEITEM item = Insert(checks, TVI_ROOT, u"Staple", 5);
  parent_.Take();
  // Read as the page dialogs read a check: state image index minus one.
  auto checked = [&] { return (int)(SendMessageW(checks, TVM_GETITEMSTATE, (WPARAM)item, TVIS_STATEIMAGEMASK) >> 12) - 1; };
  // A new item has state image 1, the clear box, and 1 - 1 is 0. Without check boxes the result
  // would be -1.
  EXPECT_EQ(checked(), 0);
  RECT r;
  std::memcpy(&r, &item, sizeof item);
  SendMessageW(checks, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
  // The box is drawn just left of the label, so eight pixels before the label's left edge falls on
  // it.
  LPARAM box = MAKELPARAM(r.left - 8, (r.top + r.bottom) / 2);
  // Starts at -1, a value the click cannot produce, so a missing NM_CLICK would show.
  int atClick = -1;
  parent_.answer = [&](NMHDR* h) -> LRESULT {
    // Reads the state from inside the notification. It is still 0 there, so a handler that wants
    // the new value has to flip it or ask later.
    if (h->code == NM_CLICK) atClick = checked();
    return 0;
  };
  SendMessageW(checks, WM_LBUTTONDOWN, MK_LBUTTON, box);
  SendMessageW(checks, WM_LBUTTONUP, 0, box);
  EXPECT_EQ(atClick, 0);
  EXPECT_EQ(checked(), 1);
  // No SELCHANGING or SELCHANGED: a click on the box turns it without selecting the item.
  EXPECT_EQ(parent_.Take(), (Log{"CLICK"}));
  // Space toggles the selected item's box.
  SendMessageW(checks, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
  // The key acts on the selected item, hence the selection just before. The box goes from 1 back
  // to 0.
  SendMessageW(checks, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(checked(), 0);
}

TEST_F(TreeViewExt, AHoverReadsTheInfoTipAndATooltipsText) {
  // One function answers two askers, the tree for its items and the tooltip control for the
  // button, told apart by the code.
  parent_.answer = [](NMHDR* h) -> LRESULT {
    if (h->code == TVN_GETINFOTIPW) {
      auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(h);
      std::u16string text = u"Item " + platform::FromUtf8(std::to_string(tip->lParam));
      // Copies one unit more than the text has, for the terminating zero: "Item 2" is 6
      // characters, so 7 units or 14 bytes. The text must fit the buffer the tree supplies.
      std::memcpy(tip->pszText, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    }
    if (h->code == TTN_GETDISPINFOW) {
      auto* d = reinterpret_cast<NMTTDISPINFOW*>(h);
      std::memcpy(d->szText, u"Prints both sides", sizeof(u"Prints both sides"));
    }
    return 0;
  };
  LPARAM at = LabelPoint(tree_, b_);
  EXPECT_EQ(platform::UserHover(tree_, POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)}), u"Item 2");
  // A point below the last row has no item, so there is no tip to read.
  EXPECT_EQ(platform::UserHover(tree_, POINT{5, 180}), u"");
  // A tooltip control with a tool for a button, its text asked when needed.
  HWND button = parent_.Child(WC_BUTTONW, BS_PUSHBUTTON, 20, 320, 10, 80, 24);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_.hwnd, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The first flag makes uId the button's window handle, the second lets the tooltip watch that
  // window's mouse messages without the program passing them on.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent_.hwnd;
  tool.uId = (UINT_PTR)button;
  // Not a text but a marker: the tooltip asks tool.hwnd by TTN_GETDISPINFOW when it needs the
  // words.
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&tool));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  parent_.Take();
  EXPECT_EQ(platform::UserHover(button, POINT{4, 4}), u"Prints both sides");
  // One hover makes one request for the text.
  EXPECT_EQ(parent_.Take(), (Log{"TTN_GETDISPINFO"}));
  // Plain text, and an inactive tooltip shows nothing.
  tool.lpszText = const_cast<LPWSTR>(u"Duplex");
  // The tool is found by the same hwnd and uId, so the structure is reused. From now on the text
  // is fixed, and the parent is no longer asked.
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&tool);
  EXPECT_EQ(platform::UserHover(button, POINT{4, 4}), u"Duplex");
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1800);
  // Setting the automatic delay derives the others from it; the time a tip stays up is ten times
  // the value, 10 * 1800 = 18000.
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 18000);
  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  // The tool and its text are still there; the empty answer comes from the tooltip being switched
  // off.
  EXPECT_EQ(platform::UserHover(button, POINT{4, 4}), u"");
  DestroyWindow(tip);
}

TEST(UpDown, TheBuddyShowsThePositionAndTheParentMayRefuseAStep) {
  Parent parent;
  HWND edit = parent.Child(WC_EDITW, ES_NUMBER, 30, 10, 10, 80, 24);
  // UDS_AUTOBUDDY takes the sibling window just before this one, so the edit has to be created
  // first.
  HWND ud = parent.Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 31, 90, 10, 16, 24);
  ASSERT_NE(ud, nullptr);
  EXPECT_EQ((HWND)SendMessageW(ud, UDM_GETBUDDY, 0, 0), edit);
  SendMessageW(ud, UDM_SETRANGE32, 0, 100000);
  // Both start at -1 so that a message which fills neither pointer cannot pass for a range from 0.
  int lo = -1, hi = -1;
  SendMessageW(ud, UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100000);
  SendMessageW(ud, UDM_SETPOS32, 0, 999);
  EXPECT_EQ(WinText(edit), u"999");
  parent.Take();
  // A click on the upper arrow asks, moves and tells.
  SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
  // The position is written with a thousands separator, as the style UDS_NOTHOUSANDS is not set.
  EXPECT_EQ(WinText(edit), u"1,000");
  // The parent is asked first, with the old position 999 and the step 1. Then come two scroll
  // messages with the new position: 4 is SB_THUMBPOSITION, 8 is SB_ENDSCROLL.
  EXPECT_EQ(parent.Take(), (Log{"DELTAPOS 999 1", "SCROLL 4 1000", "SCROLL 8 1000"}));
  // Refused: nothing moves, nothing more is told.
  parent.answer = [](NMHDR* h) -> LRESULT { return h->code == UDN_DELTAPOS; };
  // True says that the arrow was clicked, not that the position moved; the parent has refused the
  // step.
  EXPECT_TRUE(platform::UserClickUpDown(ud, true));
  BOOL error = TRUE;
  // The position is read back through the buddy's text, so "1,000" with its separator has to be
  // understood as 1000 for the error flag to be clear.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, (LPARAM)&error), 1000);
  EXPECT_FALSE(error);
  EXPECT_EQ(parent.Take(), (Log{"DELTAPOS 1000 1"}));
  // What the person typed in the buddy is where the next step starts.
  parent.answer = nullptr;
  SetWindowTextW(edit, u"100000");
  platform::UserClickUpDown(ud, true);
  // The step began at the typed 100000, the top of the range, and stayed there, as no wrap style
  // is set. Starting from the old position would have given 1001.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 100000);
  // ES_NUMBER filters typed keys but not SetWindowTextW, so a letter can get in. It is no number,
  // and the flag reports that.
  SetWindowTextW(edit, u"x");
  SendMessageW(ud, UDM_GETPOS32, 0, (LPARAM)&error);
  EXPECT_TRUE(error);
}

TEST(Progress, PositionStaysInTheRangeAndStepsWrap) {
  Parent parent;
  HWND bar = parent.Child(PROGRESS_CLASSW, 0, 40);
  SendMessageW(bar, PBM_SETRANGE32, 0, 30);
  SendMessageW(bar, PBM_SETSTEP, 20, 0);
  SendMessageW(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 20);
  // 20 + 20 = 40 passes the end of the range by 10, and the bar goes on from the start, at 10.
  SendMessageW(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10);
  // A position set outright is cut to the range instead of wrapping: 99 becomes 30.
  SendMessageW(bar, PBM_SETPOS, 99, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 30);
  PBRANGE r{};
  // TRUE asks for the low limit as the return value, which is not used here; both limits are also
  // written to the structure.
  SendMessageW(bar, PBM_GETRANGE, TRUE, (LPARAM)&r);
  EXPECT_EQ(r.iHigh, 30);
}

}  // namespace

}  // namespace user_treeview_ext_test

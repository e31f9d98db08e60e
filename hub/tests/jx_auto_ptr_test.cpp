// The owner-and-sharers pointer: ownership moves to the first sharer, the
// object is deleted exactly once, and Release empties the whole group.
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "hub/jx_auto_ptr.h"

namespace jx_auto_ptr_test {

struct Counted {
  explicit Counted(int* deletions) : deletions_(deletions) {}
  ~Counted() { ++*deletions_; }
  int* deletions_;
};

TEST(JXAutoPtr, TheFirstSharerTakesOverFromTheOwner) {
  int deleted = 0;
  auto* owner = new JXAutoPtr<Counted>(new Counted(&deleted));
  Counted* object = owner->Get();
  auto* first = new JXAutoPtr<Counted>(*owner);
  auto* second = new JXAutoPtr<Counted>(*owner);
  EXPECT_TRUE(owner->IsOwner());
  EXPECT_FALSE(first->IsOwner());
  delete owner;
  EXPECT_EQ(deleted, 0);
  EXPECT_TRUE(first->IsOwner());
  EXPECT_EQ(first->Get(), object);
  EXPECT_EQ(second->Get(), object);
  delete first;  // the second is the owner now
  EXPECT_EQ(deleted, 0);
  EXPECT_TRUE(second->IsOwner());
  delete second;
  EXPECT_EQ(deleted, 1);
}

TEST(JXAutoPtr, SharersDyingFirstLeaveTheOwner) {
  int deleted = 0;
  {
    JXAutoPtr<Counted> owner(new Counted(&deleted));
    {
      JXAutoPtr<Counted> a(owner), b(owner);
      JXAutoPtr<Counted> c(a);  // sharing from a sharer joins the owner's group
      EXPECT_EQ(c.Get(), owner.Get());
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(owner.IsOwner());
  }
  EXPECT_EQ(deleted, 1);
}

TEST(JXAutoPtr, ReleaseThroughASharerEmptiesEveryMember) {
  int deleted = 0;
  Counted* object = nullptr;
  {
    JXAutoPtr<Counted> owner(new Counted(&deleted));
    JXAutoPtr<Counted> a(owner), b(owner);
    object = b.Release();
    EXPECT_EQ(owner.Get(), nullptr);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
  }
  EXPECT_EQ(deleted, 0);
  delete object;
  EXPECT_EQ(deleted, 1);
}

TEST(JXAutoPtr, EmptyPointersAndSharingFromThemselves) {
  JXAutoPtr<Counted> empty;
  JXAutoPtr<Counted> copy(empty);
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_EQ(copy.Release(), nullptr);
  int deleted = 0;
  JXAutoPtr<Counted> owner(new Counted(&deleted));
  owner.ShareFrom(owner);  // nothing happens
  owner.AddSharer(&owner);
  EXPECT_TRUE(owner.IsOwner());
}

TEST(JXAutoPtr, ContainersKeepExactlyOneOwner) {
  int deleted = 0;
  {
    std::list<JXAutoPtr<Counted>> list;
    for (int i = 0; i < 3; ++i) list.push_back(JXAutoPtr<Counted>(new Counted(&deleted)));
    EXPECT_EQ(deleted, 0);
    for (auto& p : list) EXPECT_TRUE(p.IsOwner());
    std::vector<JXAutoPtr<Counted>> vector;
    for (int i = 0; i < 20; ++i) vector.push_back(JXAutoPtr<Counted>(new Counted(&deleted)));  // grows and moves
    EXPECT_EQ(deleted, 0);
    for (auto& p : vector) EXPECT_TRUE(p.IsOwner());
    // An element shared into another list survives its removal from the first.
    std::list<JXAutoPtr<Counted>> other;
    other.push_back(list.front());
    list.pop_front();
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(other.front().IsOwner());
  }
  EXPECT_EQ(deleted, 23);
}

}  // namespace jx_auto_ptr_test

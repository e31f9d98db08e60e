// A pointer whose object several containers refer to. One pointer of a group
// owns the object, the others share it and are listed by the owner. When the
// owner dies the first sharer takes over; when the last member dies the
// object is deleted; Release takes the object out of the whole group (the
// caller then owns it). Standard containers copy an element (the copy joins
// as a sharer) and destroy the source (which hands ownership on), so an
// object keeps exactly one owner while it moves through a list.
//
// A group is used on one thread.
#pragma once
#include <algorithm>
#include <list>

template <typename T>
class JXAutoPtr {
 public:
  JXAutoPtr() = default;
  explicit JXAutoPtr(T* object) : pointee_(object), owner_(object ? this : nullptr) {}
  JXAutoPtr(const JXAutoPtr& other) { ShareFrom(other); }
  JXAutoPtr& operator=(const JXAutoPtr& other) {
    if (this != &other && other.owner_ != owner_) {
      Leave();
      ShareFrom(other);
    }
    return *this;
  }

  virtual ~JXAutoPtr() { Leave(); }

  virtual T* Get() const { return pointee_; }
  T* operator->() const { return pointee_; }
  T& operator*() const { return *pointee_; }
  explicit operator bool() const { return pointee_ != nullptr; }

  // Takes the object out of the group and returns it.
  virtual T* Release() {
    T* result = pointee_;
    if (JXAutoPtr* owner = owner_) {
      if (owner->sharers_)
        for (JXAutoPtr* s : *owner->sharers_) {
          s->pointee_ = nullptr;
          s->owner_ = nullptr;
        }
      owner->pointee_ = nullptr;
      owner->owner_ = nullptr;
      // The owner's list names nobody now.
      delete owner->sharers_;
      owner->sharers_ = nullptr;
    }
    pointee_ = nullptr;
    owner_ = nullptr;
    return result;
  }

  // Joins the other pointer's group as a sharer (this pointer must be empty).
  virtual void ShareFrom(const JXAutoPtr& other) {
    if (&other == this) return;
    pointee_ = other.pointee_;
    owner_ = other.owner_;
    if (owner_) owner_->AddSharer(this);
  }

  virtual void AddSharer(JXAutoPtr* pointer) {
    if (pointer == this) return;
    if (!sharers_) sharers_ = new std::list<JXAutoPtr*>;
    sharers_->push_back(pointer);
  }

  virtual void RemoveSharer(JXAutoPtr* pointer) {
    if (sharers_) sharers_->remove(pointer);
    pointer->pointee_ = nullptr;
    pointer->owner_ = nullptr;
  }

  // The owner hands the group to its first sharer.
  virtual void TransferOwnership() {
    if (!sharers_ || sharers_->empty()) return;
    JXAutoPtr* heir = sharers_->front();
    sharers_->pop_front();
    if (heir->owner_ == this) heir->owner_ = heir;
    for (JXAutoPtr* s : *sharers_) s->owner_ = heir->owner_;
    delete heir->sharers_;
    heir->sharers_ = sharers_;
    sharers_ = nullptr;
    pointee_ = nullptr;
  }

  bool IsOwner() const { return owner_ == this; }

 private:
  void Leave() {
    if (owner_ == this) {
      TransferOwnership();
      if (pointee_) {
        delete pointee_;
        pointee_ = nullptr;
      }
    } else if (owner_) {
      owner_->RemoveSharer(this);
    }
    owner_ = nullptr;
    pointee_ = nullptr;
    delete sharers_;
    sharers_ = nullptr;
  }

  T* pointee_ = nullptr;
  JXAutoPtr* owner_ = nullptr;
  std::list<JXAutoPtr*>* sharers_ = nullptr;
};

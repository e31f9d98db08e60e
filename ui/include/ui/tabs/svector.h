// A growable array of pointer-sized slots (integers or pointers) with a
// separate capacity that grows by an eighth of the size, at least 4 and at
// most 1024 slots a step, unless a fixed step is given. Pointers it holds
// are not owned by it.
#pragma once
#include <cstdint>

class SVector {
 public:
  SVector() = default;
  ~SVector() { SetSize(0); }
  SVector(const SVector&) = delete;
  SVector& operator=(const SVector&) = delete;

  // New slots are 0; shrinking keeps the storage. The second argument is
  // accepted for callers that pass a step and is not used.
  void SetSize(int32_t size, int32_t unusedGrowBy = -1);
  // The other array's slots, in order; nothing when both share storage.
  bool Copy(const SVector& other);
  void SetGrowBy(int32_t step) { growBy_ = step < 0 ? 0 : step; }

  int32_t size() const { return size_; }
  int32_t capacity() const { return capacity_; }
  const intptr_t* data() const { return data_; }
  intptr_t& operator[](int32_t i) { return data_[i]; }
  intptr_t operator[](int32_t i) const { return data_[i]; }
  // Appends one slot.
  void Add(intptr_t value);

 private:
  intptr_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
  int32_t growBy_ = 0;
};

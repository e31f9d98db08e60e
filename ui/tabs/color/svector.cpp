/*
 * Grows and shrinks an owned array of pointer-sized integers, with Add and Copy both resizing
 * through SetSize, which zero-fills every newly exposed slot and keeps spare capacity when
 * shrinking to a non-zero size.
 */
#include "ui/tabs/svector.h"

#include <algorithm>

void SVector::SetSize(int32_t n, int32_t) {
  if (n < 0) n = 0;
  if (n == 0) {
    delete[] data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return;
  }
  if (!data_) {
    data_ = new intptr_t[size_t(n)];
    std::fill(data_, data_ + n, 0);
    size_ = capacity_ = n;
    return;
  }
  if (n <= capacity_) {
    if (n > size_) std::fill(data_ + size_, data_ + n, 0);
    size_ = n;
    return;
  }
  // With growBy_ zero, adding to a full 100-element array gives step 12 and capacity 112, so
  // repeated Adds rarely reallocate.
  const int32_t step = growBy_ ? growBy_ : std::clamp(size_ / 8, 4, 1024);
  const int32_t capacity = std::max(n, capacity_ + step);
  auto* grown = new intptr_t[size_t(capacity)];
  std::copy(data_, data_ + size_, grown);
  std::fill(grown + size_, grown + n, 0);
  delete[] data_;
  data_ = grown;
  size_ = n;
  capacity_ = capacity;
}

bool SVector::Copy(const SVector& other) {
  if (&other == this || (data_ && data_ == other.data_)) return true;
  SetSize(other.size_);
  if (other.size_) std::copy(other.data_, other.data_ + other.size_, data_);
  return true;
}

void SVector::Add(intptr_t value) {
  SetSize(size_ + 1);
  data_[size_ - 1] = value;
}

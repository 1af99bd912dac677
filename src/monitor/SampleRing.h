// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed-capacity ring of samples: once full, each new sample replaces the oldest, so the
// history the charts keep never grows with uptime.
#pragma once

#include <array>
#include <cstddef>

template <typename T, std::size_t Capacity>
class SampleRing {
  static_assert(Capacity > 0);

 public:
  static constexpr std::size_t capacity() { return Capacity; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void Push(const T& sample) {
    slots_[(first_ + size_) % Capacity] = sample;
    if (size_ < Capacity) {
      ++size_;
    } else {
      first_ = (first_ + 1) % Capacity;
    }
  }
  void Clear() {
    first_ = 0;
    size_ = 0;
  }

  // 0 is the oldest sample, size() - 1 the newest. `index` must be below size().
  const T& operator[](std::size_t index) const { return slots_[(first_ + index) % Capacity]; }
  const T& back() const { return (*this)[size_ - 1]; }

 private:
  std::array<T, Capacity> slots_{};
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

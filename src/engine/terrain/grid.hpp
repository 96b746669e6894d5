#pragma once
// A dense two-dimensional array stored row by row: at(row, column). Terrain data uses row = z and
// column = x. Its size is fixed once made.
//
// A grid of zeros takes its memory from calloc, which hands out fresh pages of a large block
// without writing them: a heightmap of millions of cells costs nothing until a cell is written,
// and each page is first touched by whichever thread fills it.
#include <cstdlib>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/assert.hpp"
#include "engine/core/index.hpp"

namespace engine {

// Memory from calloc, already zero, so value-initialising a cell of a new block writes nothing.
// Only for a vector that is never resized: a cell value-initialised in reused memory would keep
// what was there.
template <class T>
struct ZeroedAllocator {
  static_assert(std::is_trivially_copyable_v<T>, "cells whose zero value is all zero bytes");
  using value_type = T;

  ZeroedAllocator() = default;
  template <class U>
  explicit ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  bool operator==(const ZeroedAllocator&) const = default;
};

template <class T>
class Grid {
 public:
  Grid() = default;
  // rows x columns zeros (a negative count is taken as 0).
  Grid(int rows, int columns) : rows_(clamped(rows)), columns_(clamped(columns)), cells_(count()) {}
  Grid(int rows, int columns, T fill)
      : rows_(clamped(rows)), columns_(clamped(columns)), cells_(count(), fill) {}

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool empty() const { return cells_.empty(); }
  bool contains(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }

  T& at(int row, int column) {
    VELMORINE_ASSERT(contains(row, column), "a grid cell outside the grid");
    return cells_[offset(row, column)];
  }
  const T& at(int row, int column) const {
    VELMORINE_ASSERT(contains(row, column), "a grid cell outside the grid");
    return cells_[offset(row, column)];
  }
  T* row(int r) {
    VELMORINE_ASSERT(r >= 0 && r < rows_, "a grid row outside the grid");
    return cells_.data() + offset(r, 0);
  }
  const T* row(int r) const {
    VELMORINE_ASSERT(r >= 0 && r < rows_, "a grid row outside the grid");
    return cells_.data() + offset(r, 0);
  }

  std::span<T> cells() { return cells_; }
  std::span<const T> cells() const { return cells_; }
  bool operator==(const Grid&) const = default;

 private:
  static int clamped(int n) { return n > 0 ? n : 0; }
  std::size_t count() const { return toIndex(rows_) * toIndex(columns_); }
  std::size_t offset(int row, int column) const {
    return toIndex(row) * toIndex(columns_) + toIndex(column);
  }

  int rows_ = 0;
  int columns_ = 0;
  std::vector<T, ZeroedAllocator<T>> cells_;
};

using HeightGrid = Grid<float>;
using DetailGrid = Grid<int>;

}  // namespace engine

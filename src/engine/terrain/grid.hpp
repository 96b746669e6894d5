#pragma once
// A dense two-dimensional array stored row by row: at(row, column). Terrain data uses row = z and
// column = x.
#include <vector>

#include "engine/core/assert.hpp"
#include "engine/core/index.hpp"

namespace engine {

template <class T>
class Grid {
 public:
  Grid() = default;
  Grid(int rows, int columns, T fill = T{})
      : rows_(rows > 0 ? rows : 0),
        columns_(columns > 0 ? columns : 0),
        cells_(toIndex(rows_) * toIndex(columns_), fill) {}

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

  std::vector<T>& cells() { return cells_; }
  const std::vector<T>& cells() const { return cells_; }
  bool operator==(const Grid&) const = default;

 private:
  std::size_t offset(int row, int column) const {
    return toIndex(row) * toIndex(columns_) + toIndex(column);
  }

  int rows_ = 0;
  int columns_ = 0;
  std::vector<T> cells_;
};

using HeightGrid = Grid<float>;
using DetailGrid = Grid<int>;

}  // namespace engine

// A matrix held by its columns' non-zero elements: the Wilson B matrix of a
// state (states%br, one column per internal coordinate), whose column holds
// the derivatives of one coordinate, non-zero only at the coordinates of
// its two to four atoms. A molecule of a thousand atoms has some nine
// thousand coordinates: held dense, the matrix would take 216 MB per state
// for at most twelve numbers a column.
//
// It reads as the dense matrix it stands for: every element has a value,
// zero where none was written, and its extents are those of that matrix;
// an index outside them is a run-time error (exit 2) naming the array, as
// for rt::Array. A written element is kept, also a written zero.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rt/array.hpp"

namespace kvx {

class SparseColumns {
public:
  struct Entry {
    int row;
    double value;
    bool operator==(const Entry&) const = default;
  };

  explicit SparseColumns(std::string name = "") : name_(std::move(name)) {}

  // A present matrix of rows x cols zeros; an existing one is a run-time
  // error.
  void allocate(rt::index_t rows, rt::index_t cols);
  // Absent again (nothing when absent already).
  void release();
  bool allocated() const { return allocated_; }
  const std::string& name() const { return name_; }
  rt::index_t extent(int dim) const;

  // Element (k, r), from 1. Writing through the reference keeps the element;
  // the reference holds until the next element of column r is first written.
  double& operator()(rt::index_t k, rt::index_t r);
  double operator()(rt::index_t k, rt::index_t r) const;

  // The kept elements of column r, rows rising.
  std::span<const Entry> column(rt::index_t r) const;
  // Column r all zeros again.
  void clear_column(rt::index_t r);
  // cols columns (at least as many as before), the new ones zero.
  void lengthen(rt::index_t cols);

  bool operator==(const SparseColumns& other) const {
    return allocated_ == other.allocated_ && rows_ == other.rows_ && columns_ == other.columns_;
  }

private:
  void check(rt::index_t k, rt::index_t r) const;
  void check_column(rt::index_t r) const;

  std::string name_;
  bool allocated_ = false;
  rt::index_t rows_ = 0;
  std::vector<std::vector<Entry>> columns_;
};

}  // namespace kvx

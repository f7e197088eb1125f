// Array arguments of the numeric routines. A routine takes its arrays as
// views, so that a caller can pass a whole rt::Array, a reshaped array or a
// sub-block with a leading dimension alike; these two types make each of
// those an argument without spelling out .view() or a const conversion at
// every call.
#pragma once

#include "rt/array.hpp"

namespace lib {

// An array the routine only reads.
template <class T, int R>
class ConstArrayRef : public rt::View<const T, R> {
public:
  ConstArrayRef(const rt::View<const T, R>& v) : rt::View<const T, R>(v) {}
  ConstArrayRef(const rt::View<T, R>& v) : rt::View<const T, R>(v) {}
  ConstArrayRef(const rt::Array<T, R>& a) : rt::View<const T, R>(a.view()) {}
};

// An array the routine writes (and may read).
template <class T, int R>
class ArrayRef : public rt::View<T, R> {
public:
  ArrayRef(const rt::View<T, R>& v) : rt::View<T, R>(v) {}
  ArrayRef(rt::Array<T, R>& a) : rt::View<T, R>(a.view()) {}
};

// An index error (exit 2) unless the view holds n elements, or rows x cols,
// counted from its lower bounds; checked once so that loops may run unchecked.
template <class T>
void require_size(const rt::View<T, 1>& v, rt::index_t n) {
  if (n > 0) v(v.lbound(1) + n - 1);
}
template <class T>
void require_size(const rt::View<T, 2>& v, rt::index_t rows, rt::index_t cols) {
  if (rows > 0 && cols > 0) v(v.lbound(1) + rows - 1, v.lbound(2) + cols - 1);
}

// Elements 1..n of a vector view, as a view checked against n rather than
// against the caller's whole array (an index error if v holds fewer).
template <class T>
rt::View<T, 1> leading(const rt::View<T, 1>& v, rt::index_t n) {
  require_size(v, n);
  return rt::View<T, 1>(v.data(), {rt::Bounds{1, n}}, {v.stride(1)}, v.name());
}
// The leading rows x cols block of a matrix view, checked against rows and
// cols (an index error if v holds fewer).
template <class T>
rt::View<T, 2> leading(const rt::View<T, 2>& v, rt::index_t rows, rt::index_t cols) {
  require_size(v, rows, cols);
  return rt::View<T, 2>(v.data(), {rt::Bounds{1, rows}, rt::Bounds{1, cols}}, {v.stride(1), v.stride(2)}, v.name());
}

}  // namespace lib

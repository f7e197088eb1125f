// Checked column-major arrays with Fortran bounds.
//
// rt::Array<T, R> owns contiguous column-major storage with a lower bound per
// dimension (1 unless stated) and is either absent (never allocated, or
// deallocated) or present, possibly with zero extent. rt::View<T, R> sees
// storage it does not own: a whole array under another shape (a 3N vector as
// 3 x N), a column, or a sub-block of a matrix with a leading dimension.
//
// Every element access through operator() checks each index against its
// bounds; an index out of range is a run-time error (exit 2) naming the array,
// the dimension, the index and the bounds. The check is a compare per index,
// cheap enough to stay on in optimised builds; a hot loop that has checked its
// range once may use unchecked() or data().
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "rt/stop.hpp"

namespace rt {

using index_t = std::ptrdiff_t;

// Bounds of one dimension, lower:upper inclusive (upper = lower - 1 for an
// empty dimension).
struct Bounds {
  index_t lower;
  index_t upper;
};

namespace detail {
[[noreturn]] void index_out_of_range(std::string_view name, int dim, index_t index, index_t lower,
                                     index_t upper);
[[noreturn]] void not_allocated(std::string_view name);
[[noreturn]] void already_allocated(std::string_view name);
[[noreturn]] void shape_too_large(std::string_view name, index_t wanted, index_t available);

// Large blocks of plain storage straight from the system: zeroed, aligned to
// and advised for 2 MB pages (fewer page faults and TLB misses on the large
// matrices), memory taken only where first written. Returns null where the
// system offers no such mapping (or under AddressSanitizer, which then keeps
// watching the array), leaving the caller to calloc; unmap_large releases.
inline constexpr std::size_t large_block_bytes = std::size_t{4} << 20;
void* map_large(std::size_t bytes, std::size_t& mapped);
void unmap_large(void* p, std::size_t mapped) noexcept;
// The most memory that the storage of an array of plain elements of bytes
// in all takes once every element is written: a large block in whole 2 MB
// pages, where map_large gives it, else the bytes.
std::size_t storage_bytes(std::size_t bytes);
// The blocks of a workspace (rt/workspace.hpp), and the return of one it lent.
class BlockPool;
void return_block(BlockPool& lender, void* p) noexcept;

// The storage of an array. Numbers and other plain types come zeroed from
// the system (map_large, else calloc): a large block is then fresh pages,
// which take memory only when first written, so an array that a run
// allocates but never writes costs address space, not memory.
template <class T>
struct Storage {
  static constexpr bool plain = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;
  struct Release {
    std::size_t mapped = 0;        // bytes of a map_large block, 0 for the heap
    BlockPool* lender = nullptr;  // the workspace's blocks a lent block goes back to
    void operator()(T* p) const noexcept {
      if constexpr (plain) {
        if (lender != nullptr) {
          return_block(*lender, p);
        } else if (mapped > 0) {
          unmap_large(p, mapped);
        } else {
          std::free(p);
        }
      } else {
        delete[] p;
      }
    }
  };
  using Pointer = std::unique_ptr<T[], Release>;

  // n elements (at least one), value-initialised: zero for numbers.
  static Pointer zeroed(std::size_t n) {
    n = std::max<std::size_t>(n, 1);
    if constexpr (plain) {
      if (n <= std::numeric_limits<std::size_t>::max() / sizeof(T) && n * sizeof(T) >= large_block_bytes) {
        std::size_t mapped = 0;
        if (void* p = map_large(n * sizeof(T), mapped)) return Pointer(static_cast<T*>(p), Release{mapped});
      }
      void* p = std::calloc(n, sizeof(T));
      if (p == nullptr) throw std::bad_alloc();
      return Pointer(static_cast<T*>(p));
    } else {
      return Pointer(new T[n]());
    }
  }
  // n elements (at least one) that the caller fills at once.
  static Pointer unfilled(std::size_t n) {
    if constexpr (plain) {
      return zeroed(n);
    } else {
      return Pointer(new T[std::max<std::size_t>(n, 1)]);
    }
  }
};

inline Bounds to_bounds(Bounds b) { return b; }
template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
Bounds to_bounds(I extent) {
  return Bounds{1, static_cast<index_t>(extent)};
}
}  // namespace detail

// Work storage of n plain elements, zeroed, from the same source as an
// array's (large blocks in 2 MB pages): for a kernel's scratch that is not
// indexed as a Fortran array.
template <class T>
using Buffer = typename detail::Storage<T>::Pointer;
template <class T>
Buffer<T> zeroed_buffer(std::size_t n) {
  static_assert(detail::Storage<T>::plain, "buffers hold plain elements");
  return detail::Storage<T>::zeroed(n);
}

template <class T, int R>
class View {
  static_assert(R >= 1 && R <= 5, "arrays have rank 1 to 5");

public:
  View() = default;
  // A view of storage that starts at first, with the given bounds and strides
  // (in elements).
  View(T* first, const std::array<Bounds, R>& bounds, const std::array<index_t, R>& strides,
       std::string name)
      : first_(first), strides_(strides), name_(std::move(name)) {
    for (int d = 0; d < R; ++d) {
      lower_[d] = bounds[d].lower;
      extent_[d] = std::max<index_t>(0, bounds[d].upper - bounds[d].lower + 1);
    }
  }

  // A view of writable elements is also a read-only view of them.
  template <class U>
    requires std::is_same_v<T, const U>
  View(const View<U, R>& v) : first_(v.data()), name_(v.name()) {
    for (int d = 0; d < R; ++d) {
      lower_[d] = v.lbound(d + 1);
      extent_[d] = v.extent(d + 1);
      strides_[d] = v.stride(d + 1);
    }
  }

  template <class... I>
  T& operator()(I... i) const {
    static_assert(sizeof...(I) == R, "wrong number of indices");
    const index_t idx[R] = {static_cast<index_t>(i)...};
    index_t offset = 0;
    for (int d = 0; d < R; ++d) {
      const index_t k = idx[d] - lower_[d];
      if (static_cast<std::size_t>(k) >= static_cast<std::size_t>(extent_[d]))
        detail::index_out_of_range(name_, d + 1, idx[d], lower_[d], lower_[d] + extent_[d] - 1);
      offset += k * strides_[d];
    }
    return first_[offset];
  }

  // Access without the bounds check, for loops whose range was checked once.
  template <class... I>
  T& unchecked(I... i) const {
    static_assert(sizeof...(I) == R, "wrong number of indices");
    const index_t idx[R] = {static_cast<index_t>(i)...};
    index_t offset = 0;
    for (int d = 0; d < R; ++d) offset += (idx[d] - lower_[d]) * strides_[d];
    return first_[offset];
  }

  T* data() const { return first_; }
  index_t lbound(int dim) const { return lower_[dim - 1]; }
  index_t ubound(int dim) const { return lower_[dim - 1] + extent_[dim - 1] - 1; }
  index_t extent(int dim) const { return extent_[dim - 1]; }
  index_t stride(int dim) const { return strides_[dim - 1]; }
  index_t size() const {
    index_t n = 1;
    for (int d = 0; d < R; ++d) n *= extent_[d];
    return n;
  }
  // True when the elements follow one another in column-major order.
  bool contiguous() const {
    index_t expected = 1;
    for (int d = 0; d < R; ++d) {
      if (extent_[d] > 1 && strides_[d] != expected) return false;
      expected *= extent_[d];
    }
    return true;
  }
  const std::string& name() const { return name_; }

  // Column j of a matrix view.
  View<T, 1> column(index_t j) const
    requires(R == 2)
  {
    (*this).operator()(lower_[0], j);  // checks j (and that the view is not empty)
    return View<T, 1>(&unchecked(lower_[0], j), {Bounds{1, extent_[0]}}, {strides_[0]}, name_);
  }

  // The rows x cols block of a matrix view whose first element is (i, j),
  // indexed from 1.
  View<T, 2> block(index_t i, index_t j, index_t rows, index_t cols) const
    requires(R == 2)
  {
    if (rows > 0 && cols > 0) {
      (*this).operator()(i, j);
      (*this).operator()(i + rows - 1, j + cols - 1);
    }
    return View<T, 2>(rows > 0 && cols > 0 ? &unchecked(i, j) : first_,
                      {Bounds{1, rows}, Bounds{1, cols}}, {strides_[0], strides_[1]}, name_);
  }

  void fill(const T& value) const {
    for_each_offset([&](index_t off) { first_[off] = value; });
  }

  // Calls f(offset) for every element in column-major order.
  template <class F>
  void for_each_offset(F&& f) const {
    if (size() == 0) return;
    std::array<index_t, R> k{};
    for (;;) {
      index_t off = 0;
      for (int d = 0; d < R; ++d) off += k[d] * strides_[d];
      f(off);
      int d = 0;
      while (d < R && ++k[d] == extent_[d]) k[d++] = 0;
      if (d == R) return;
    }
  }

private:
  T* first_ = nullptr;
  std::array<index_t, R> lower_{};
  std::array<index_t, R> extent_{};
  std::array<index_t, R> strides_{};
  std::string name_;
};

// A matrix view of rows x cols elements stored column by column with leading
// dimension ld, the way a sub-block is handed to a routine.
template <class T>
View<T, 2> matrix_view(T* first, index_t rows, index_t cols, index_t ld, std::string name) {
  return View<T, 2>(first, {Bounds{1, rows}, Bounds{1, cols}}, {1, ld}, std::move(name));
}

template <class T, int R>
class Array {
  static_assert(R >= 1 && R <= 5, "arrays have rank 1 to 5");

public:
  // An absent array.
  explicit Array(std::string name = "") : name_(std::move(name)) {}

  // A present array; each extent is a count (bounds 1..n) or an rt::Bounds.
  template <class... E>
    requires(sizeof...(E) == R)
  Array(std::string name, E... extents) : name_(std::move(name)) {
    allocate(extents...);
  }

  // A present array on a block that holds at least its elements (a block
  // lent by rt::Workspace), taken as it is: nothing is zeroed.
  template <class... E>
    requires(sizeof...(E) == R)
  Array(std::string name, typename detail::Storage<T>::Pointer block, E... extents) : name_(std::move(name)) {
    bounds_ = {detail::to_bounds(extents)...};
    size_ = 1;
    for (const Bounds& b : bounds_) size_ *= std::max<index_t>(0, b.upper - b.lower + 1);
    store_ = std::move(block);
    allocated_ = true;
  }

  Array(const Array& other) : name_(other.name_) { copy_from(other); }
  Array& operator=(const Array& other) {
    if (this != &other) {
      if (name_.empty()) name_ = other.name_;
      copy_from(other);
    }
    return *this;
  }
  Array(Array&& other) noexcept
      : name_(std::move(other.name_)),
        store_(std::move(other.store_)),
        size_(other.size_),
        bounds_(other.bounds_),
        allocated_(other.allocated_) {
    other.size_ = 0;
    other.allocated_ = false;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      store_ = std::move(other.store_);
      size_ = other.size_;
      bounds_ = other.bounds_;
      allocated_ = other.allocated_;
      other.allocated_ = false;
      other.size_ = 0;
      if (name_.empty()) name_ = std::move(other.name_);
    }
    return *this;
  }

  // Creates the array; an array that is present already is a run-time error.
  // New elements are value-initialised (zero for numbers).
  template <class... E>
    requires(sizeof...(E) == R)
  void allocate(E... extents) {
    if (allocated_) detail::already_allocated(name_);
    bounds_ = {detail::to_bounds(extents)...};
    size_ = 1;
    for (const Bounds& b : bounds_) size_ *= std::max<index_t>(0, b.upper - b.lower + 1);
    store_ = detail::Storage<T>::zeroed(static_cast<std::size_t>(size_));
    allocated_ = true;
  }

  // Frees the array; freeing an absent array is a run-time error.
  void deallocate() {
    if (!allocated_) detail::not_allocated(name_);
    store_.reset();
    size_ = 0;
    allocated_ = false;
  }
  // Frees the array if present.
  void release() {
    if (allocated_) deallocate();
  }

  bool allocated() const { return allocated_; }
  const std::string& name() const { return name_; }
  index_t size() const { return size_; }
  index_t lbound(int dim) const { return bounds_[dim - 1].lower; }
  index_t ubound(int dim) const { return bounds_[dim - 1].upper; }
  index_t extent(int dim) const { return std::max<index_t>(0, bounds_[dim - 1].upper - bounds_[dim - 1].lower + 1); }
  T* data() { return store_.get(); }
  const T* data() const { return store_.get(); }

  template <class... I>
  T& operator()(I... i) {
    return locate(i...);
  }
  template <class... I>
  const T& operator()(I... i) const {
    return const_cast<Array*>(this)->locate(i...);
  }
  template <class... I>
  T& unchecked(I... i) {
    return store_[static_cast<std::size_t>(offset_of(i...))];
  }
  template <class... I>
  const T& unchecked(I... i) const {
    return store_[static_cast<std::size_t>(offset_of(i...))];
  }

  // The whole array as a view with its own bounds.
  View<T, R> view() {
    require_allocated();
    return View<T, R>(store_.get(), bounds_, column_major_strides(bounds_), name_);
  }
  View<const T, R> view() const {
    require_allocated();
    return View<const T, R>(store_.get(), bounds_, column_major_strides(bounds_), name_);
  }

  // The storage seen under another shape (a 3N vector as 3 x N, an N x N
  // matrix as N*N). The new shape may not hold more elements than the array.
  template <int R2, class... E>
    requires(sizeof...(E) == R2)
  View<T, R2> reshape(E... extents) {
    require_allocated();
    std::array<Bounds, R2> b = {detail::to_bounds(extents)...};
    index_t n = 1;
    for (const Bounds& x : b) n *= std::max<index_t>(0, x.upper - x.lower + 1);
    if (n > size_) detail::shape_too_large(name_, n, size_);
    return View<T, R2>(store_.get(), b, column_major_strides(b), name_);
  }

  void fill(const T& value) {
    require_allocated();
    std::fill(store_.get(), store_.get() + size_, value);
  }

  T* begin() { return store_.get(); }
  T* end() { return store_.get() + size_; }
  const T* begin() const { return store_.get(); }
  const T* end() const { return store_.get() + size_; }

private:
  template <std::size_t N>
  static std::array<index_t, N> column_major_strides(const std::array<Bounds, N>& b) {
    std::array<index_t, N> s{};
    index_t stride = 1;
    for (std::size_t d = 0; d < N; ++d) {
      s[d] = stride;
      stride *= std::max<index_t>(0, b[d].upper - b[d].lower + 1);
    }
    return s;
  }

  void require_allocated() const {
    if (!allocated_) detail::not_allocated(name_);
  }

  template <class... I>
  index_t offset_of(I... i) const {
    static_assert(sizeof...(I) == R, "wrong number of indices");
    const index_t idx[R] = {static_cast<index_t>(i)...};
    index_t offset = 0, stride = 1;
    for (int d = 0; d < R; ++d) {
      const index_t extent = bounds_[d].upper - bounds_[d].lower + 1;
      offset += (idx[d] - bounds_[d].lower) * stride;
      stride *= extent;
    }
    return offset;
  }

  template <class... I>
  T& locate(I... i) {
    static_assert(sizeof...(I) == R, "wrong number of indices");
    if (!allocated_) detail::not_allocated(name_);
    const index_t idx[R] = {static_cast<index_t>(i)...};
    index_t offset = 0, stride = 1;
    for (int d = 0; d < R; ++d) {
      const index_t extent = std::max<index_t>(0, bounds_[d].upper - bounds_[d].lower + 1);
      const index_t k = idx[d] - bounds_[d].lower;
      if (static_cast<std::size_t>(k) >= static_cast<std::size_t>(extent))
        detail::index_out_of_range(name_, d + 1, idx[d], bounds_[d].lower, bounds_[d].upper);
      offset += k * stride;
      stride *= extent;
    }
    return store_[static_cast<std::size_t>(offset)];
  }

  // An assignment to a present array of the same size overwrites its
  // storage, as an assignment of Fortran arrays of the same shape does,
  // instead of taking fresh memory and dropping the old.
  void copy_from(const Array& other) {
    const bool reuse = allocated_ && other.allocated_ && size_ == other.size_ && store_ != nullptr;
    allocated_ = other.allocated_;
    bounds_ = other.bounds_;
    size_ = other.size_;
    if (!other.allocated_) {
      store_.reset();
      return;
    }
    if (!reuse) store_ = detail::Storage<T>::unfilled(static_cast<std::size_t>(size_));
    std::copy(other.store_.get(), other.store_.get() + size_, store_.get());
  }

  std::string name_;
  typename detail::Storage<T>::Pointer store_;
  index_t size_ = 0;
  std::array<Bounds, R> bounds_{};
  bool allocated_ = false;
};

}  // namespace rt

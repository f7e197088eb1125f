// Large work arrays kept from one step of a run to the next.
//
// A step borrows its large scratch arrays from the run's workspace instead of
// allocating them. When such an array is destroyed its block goes back to the
// workspace and serves the next array that fits in it, so a run takes its
// large scratch memory from the system once, not as fresh pages (which the
// system must clear) at every step and for each state.
//
//   rt::Workspace work;                                  // owned by the run
//   rt::Array<double, 2> p = work.zeros("projector", n3, n3);
//   rt::Array<double, 2> hp = work.for_overwrite("hess P", n3, n3);
//
// zeros() gives an array of zeros, as allocating one does; for_overwrite()
// one whose elements the step writes, every one of them, before it reads any:
// its contents are whatever the block held last (quiet NaNs in a build with
// assertions, so that a step reading one shows in its results). Arrays
// smaller than a large block are ordinary arrays of zeros from the heap.
//
// The workspace must outlive every array it lends: declare it before them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rt/array.hpp"

namespace rt {

class Workspace {
public:
  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace();

  template <class... E>
  Array<double, sizeof...(E)> zeros(std::string name, E... extents) {
    return borrow(std::move(name), true, extents...);
  }
  template <class... E>
  Array<double, sizeof...(E)> for_overwrite(std::string name, E... extents) {
    return borrow(std::move(name), false, extents...);
  }

  // The blocks the workspace holds, lent or free.
  std::size_t block_count() const { return blocks_.size(); }

private:
  struct Block {
    double* data;
    std::size_t elements;
    std::size_t mapped;  // bytes of a map_large block, 0 for the heap
    bool lent;
  };

  template <class... E>
  Array<double, sizeof...(E)> borrow(std::string name, bool zero, E... extents) {
    constexpr int R = sizeof...(E);
    std::size_t n = 1;
    for (const Bounds& b : {detail::to_bounds(extents)...})
      n *= static_cast<std::size_t>(std::max<index_t>(0, b.upper - b.lower + 1));
    if (n * sizeof(double) < detail::large_block_bytes) return Array<double, R>(std::move(name), extents...);
    return Array<double, R>(std::move(name), detail::Storage<double>::Pointer(lend(n, zero), {0, this}), extents...);
  }

  double* lend(std::size_t n, bool zero);
  void give_back(void* p) noexcept;
  void release(Block& b) noexcept;
  friend void detail::return_block(Workspace& lender, void* p) noexcept;

  std::vector<Block> blocks_;
};

}  // namespace rt

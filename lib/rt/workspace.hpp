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
// A block still lent when its workspace goes is freed when its array goes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "rt/array.hpp"

namespace rt {

namespace detail {

class BlockPool {
public:
  // A block of at least n elements, zeroed if zero; see Workspace.
  double* lend(std::size_t n, bool zero);
  void give_back(void* p) noexcept;
  // Frees the blocks that are not lent.
  void trim() noexcept;
  // The workspace has gone: the free blocks are freed now, each lent one
  // when it comes back, and the pool with the last of them.
  void orphan() noexcept;
  std::size_t block_count() const { return blocks_.size(); }

private:
  struct Block {
    double* data;
    std::size_t elements;
    std::size_t mapped;  // bytes of a map_large block, 0 for the heap
    bool lent;
  };
  static void release(Block& b) noexcept;
  bool any_lent() const;

  std::vector<Block> blocks_;
  bool orphaned_ = false;
};

}  // namespace detail

class Workspace {
public:
  Workspace() : pool_(new detail::BlockPool) {}
  // A workspace that lends every array of smallest_lent_bytes or more (a
  // test's, so that small systems run through reused blocks too).
  explicit Workspace(std::size_t smallest_lent_bytes)
      : pool_(new detail::BlockPool), smallest_lent_bytes_(smallest_lent_bytes) {}
  Workspace(Workspace&& other) noexcept : pool_(other.pool_), smallest_lent_bytes_(other.smallest_lent_bytes_) {
    other.pool_ = nullptr;
  }
  Workspace& operator=(Workspace&& other) noexcept {
    if (this != &other) {
      drop();
      pool_ = other.pool_;
      smallest_lent_bytes_ = other.smallest_lent_bytes_;
      other.pool_ = nullptr;
    }
    return *this;
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() { drop(); }

  template <class... E>
  Array<double, sizeof...(E)> zeros(std::string name, E... extents) {
    return borrow(std::move(name), true, extents...);
  }
  template <class... E>
  Array<double, sizeof...(E)> for_overwrite(std::string name, E... extents) {
    return borrow(std::move(name), false, extents...);
  }

  // Gives the free blocks back to the system: at the end of a stage of a
  // run whose arrays the next stage does not reuse, so that idle blocks do
  // not add to the next stage's memory.
  void trim() noexcept {
    if (pool_ != nullptr) pool_->trim();
  }

  // The blocks the workspace holds, lent or free.
  std::size_t block_count() const { return pool_ == nullptr ? 0 : pool_->block_count(); }

private:
  template <class... E>
  Array<double, sizeof...(E)> borrow(std::string name, bool zero, E... extents) {
    constexpr int R = sizeof...(E);
    std::size_t n = 1;
    for (const Bounds& b : {detail::to_bounds(extents)...})
      n *= static_cast<std::size_t>(std::max<index_t>(0, b.upper - b.lower + 1));
    if (n == 0 || n * sizeof(double) < smallest_lent_bytes_) return Array<double, R>(std::move(name), extents...);
    if (pool_ == nullptr) pool_ = new detail::BlockPool;
    return Array<double, R>(std::move(name), detail::Storage<double>::Pointer(pool_->lend(n, zero), {0, pool_}),
                            extents...);
  }
  void drop() noexcept {
    if (pool_ != nullptr) pool_->orphan();
    pool_ = nullptr;
  }

  // Owned: deleted by orphan() once no block is lent.
  detail::BlockPool* pool_ = nullptr;
  std::size_t smallest_lent_bytes_ = detail::large_block_bytes;
};

}  // namespace rt

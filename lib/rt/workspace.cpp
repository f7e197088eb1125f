#include "rt/workspace.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KVX_WORKSPACE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_WORKSPACE_POISON 1
#endif
#endif
#if defined(KVX_WORKSPACE_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace rt::detail {

namespace {

// Under AddressSanitizer a free block is out of bounds, so that an array
// read or written after it went back is reported.
void mark_free(double* p, std::size_t elements, bool free) {
#if defined(KVX_WORKSPACE_POISON)
  if (free) {
    ASAN_POISON_MEMORY_REGION(p, elements * sizeof(double));
  } else {
    ASAN_UNPOISON_MEMORY_REGION(p, elements * sizeof(double));
  }
#else
  (void)p;
  (void)elements;
  (void)free;
#endif
}

// What an array for overwriting holds before it is written.
void mark_unwritten(double* p, std::size_t n) {
#ifndef NDEBUG
  std::fill(p, p + n, std::numeric_limits<double>::quiet_NaN());
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace

double* BlockPool::lend(std::size_t n, bool zero) {
  // The smallest free block that holds n elements, and not more than twice
  // as many: the idle rest of a larger one would stay resident for nothing.
  Block* best = nullptr;
  for (Block& b : blocks_)
    if (!b.lent && b.elements >= n && b.elements / 2 <= n && (best == nullptr || b.elements < best->elements))
      best = &b;
  if (best != nullptr) {
    best->lent = true;
    mark_free(best->data, best->elements, false);
    if (zero) {
      std::fill(best->data, best->data + n, 0.0);
    } else {
      mark_unwritten(best->data, n);
    }
    return best->data;
  }
  // None fits: the free blocks, too small or too large for this array, go
  // back to the system, so that the workspace holds no more than the run's
  // largest set of arrays in use at one time. A new block comes zeroed from
  // the system.
  trim();
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(double)) throw std::bad_alloc();
  blocks_.reserve(blocks_.size() + 1);
  Block b{nullptr, n, 0, true};
  b.data = static_cast<double*>(map_large(n * sizeof(double), b.mapped));
  if (b.data == nullptr) {
    b.mapped = 0;
    b.data = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (b.data == nullptr) throw std::bad_alloc();
  }
  if (!zero) mark_unwritten(b.data, n);
  blocks_.push_back(b);
  return b.data;
}

void BlockPool::give_back(void* p) noexcept {
  for (Block& b : blocks_)
    if (b.data == p) {
      b.lent = false;
      if (orphaned_) {
        release(b);
      } else {
        mark_free(b.data, b.elements, true);
      }
      break;
    }
  if (orphaned_ && !any_lent()) delete this;
}

void BlockPool::trim() noexcept {
  std::erase_if(blocks_, [](Block& b) {
    if (b.lent) return false;
    release(b);
    return true;
  });
}

void BlockPool::orphan() noexcept {
  orphaned_ = true;
  for (Block& b : blocks_)
    if (!b.lent) release(b);
  if (!any_lent()) delete this;
}

bool BlockPool::any_lent() const {
  return std::any_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.lent; });
}

void BlockPool::release(Block& b) noexcept {
  if (b.data == nullptr) return;
  mark_free(b.data, b.elements, false);
  if (b.mapped > 0) {
    unmap_large(b.data, b.mapped);
  } else {
    std::free(b.data);
  }
  b.data = nullptr;
}

void return_block(BlockPool& lender, void* p) noexcept { lender.give_back(p); }

}  // namespace rt::detail

#include "rt/workspace.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

namespace rt {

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

}  // namespace

Workspace::~Workspace() {
  for (Block& b : blocks_)
    if (!b.lent) release(b);
}

double* Workspace::lend(std::size_t n, bool zero) {
  // The smallest free block that holds n elements.
  Block* best = nullptr;
  for (Block& b : blocks_)
    if (!b.lent && b.elements >= n && (best == nullptr || b.elements < best->elements)) best = &b;
  if (best != nullptr) {
    best->lent = true;
    mark_free(best->data, best->elements, false);
    if (zero) {
      std::fill(best->data, best->data + n, 0.0);
    } else {
#ifndef NDEBUG
      std::fill(best->data, best->data + n, std::numeric_limits<double>::quiet_NaN());
#endif
    }
    return best->data;
  }
  // None fits: the free blocks, all too small for this array, go back to the
  // system, so that the workspace holds no more than the run's largest set
  // of arrays in use at one time. A new block comes zeroed from the system.
  std::erase_if(blocks_, [this](Block& b) {
    if (b.lent) return false;
    release(b);
    return true;
  });
  blocks_.reserve(blocks_.size() + 1);
  Block b{nullptr, n, 0, true};
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(double)) throw std::bad_alloc();
  b.data = static_cast<double*>(detail::map_large(n * sizeof(double), b.mapped));
  if (b.data == nullptr) {
    b.mapped = 0;
    b.data = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (b.data == nullptr) throw std::bad_alloc();
  }
#ifndef NDEBUG
  if (!zero) std::fill(b.data, b.data + n, std::numeric_limits<double>::quiet_NaN());
#endif
  blocks_.push_back(b);
  return b.data;
}

void Workspace::give_back(void* p) noexcept {
  for (Block& b : blocks_)
    if (b.data == p) {
      b.lent = false;
      mark_free(b.data, b.elements, true);
      return;
    }
}

void Workspace::release(Block& b) noexcept {
  mark_free(b.data, b.elements, false);
  if (b.mapped > 0) {
    detail::unmap_large(b.data, b.mapped);
  } else {
    std::free(b.data);
  }
  b.data = nullptr;
}

namespace detail {
void return_block(Workspace& lender, void* p) noexcept { lender.give_back(p); }
}  // namespace detail

}  // namespace rt

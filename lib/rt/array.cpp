#include "rt/array.hpp"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rt::detail {

namespace {
std::string quoted(std::string_view name) {
  return "'" + std::string(name.empty() ? "(unnamed)" : name) + "'";
}
}  // namespace

void index_out_of_range(std::string_view name, int dim, index_t index, index_t lower, index_t upper) {
  runtime_error("index " + std::to_string(index) + " of dimension " + std::to_string(dim) +
                " of array " + quoted(name) + " is outside the bounds " + std::to_string(lower) +
                ":" + std::to_string(upper));
}

void not_allocated(std::string_view name) {
  runtime_error("array " + quoted(name) + " is not allocated");
}

void already_allocated(std::string_view name) {
  runtime_error("array " + quoted(name) + " is already allocated");
}

void shape_too_large(std::string_view name, index_t wanted, index_t available) {
  runtime_error("array " + quoted(name) + " holds " + std::to_string(available) +
                " elements, a view of " + std::to_string(wanted) + " was asked for");
}

#if defined(__SANITIZE_ADDRESS__)
#define KVX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(KVX_ADDRESS_SANITIZER)
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// Blocks that arrays released, kept for the next arrays of about their size.
// A fresh mapping's pages are found and zeroed by the kernel at their first
// touch, fault by fault; a run that takes and drops its work matrices step
// after step (the same few sizes, over and over) would have them made anew
// each time. A kept block is zeroed in place instead, or not at all when the
// new array is overwritten at once.
//
// Kept blocks are resident memory that no array uses, so they never raise
// the process above what it needed without them: when an array finds no
// block to reuse, every kept block goes back to the system before a fresh
// one is mapped (until then the process holds what it held at its last
// fresh mapping, and no more); and a block not reused within the next
// reuse_window requests goes back too.
class KeptBlocks {
public:
  // A kept block of at least length bytes and at most an eighth more, the
  // smallest such; null if there is none, in which case every kept block has
  // gone back to the system.
  void* take(std::size_t length, std::size_t& mapped) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_;
    std::size_t best = blocks_.size();
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::size_t have = blocks_[b].length;
      if (have < length || have - length > length / 8) continue;
      if (best == blocks_.size() || have < blocks_[best].length) best = b;
    }
    if (best == blocks_.size()) {
      release_all_locked();
      return nullptr;
    }
    void* p = blocks_[best].start;
    mapped = blocks_[best].length;
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(best));
    std::erase_if(blocks_, [&](const Block& b) {
      if (requests_ - b.kept_at <= reuse_window) return false;
      ::munmap(b.start, b.length);
      return true;
    });
    return p;
  }

  void keep(void* p, std::size_t mapped) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      blocks_.push_back({p, mapped, requests_});
    } catch (...) {
      ::munmap(p, mapped);
    }
  }

  void release_all() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    release_all_locked();
  }

private:
  static constexpr unsigned long reuse_window = 8;
  struct Block {
    void* start;
    std::size_t length;
    unsigned long kept_at;  // the request count when it was kept
  };
  void release_all_locked() noexcept {
    for (const Block& b : blocks_) ::munmap(b.start, b.length);
    blocks_.clear();
  }
  std::mutex mutex_;
  std::vector<Block> blocks_;
  unsigned long requests_ = 0;
};

// Never destroyed: arrays that other objects of static lifetime release at
// the end of the process still find it.
KeptBlocks& kept_blocks() {
  static KeptBlocks* const blocks = new KeptBlocks;
  return *blocks;
}

}  // namespace

void* map_large(std::size_t bytes, std::size_t& mapped, bool zeroed) {
  if (bytes > std::numeric_limits<std::size_t>::max() - 2 * huge_page) return nullptr;
  const std::size_t length = (bytes + huge_page - 1) / huge_page * huge_page;
  if (void* kept = kept_blocks().take(length, mapped)) {
    if (zeroed) std::memset(kept, 0, bytes);
    return kept;
  }
  // One huge page more than needed, then the unaligned ends are returned.
  void* raw = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + huge_page - 1) & ~(std::uintptr_t{huge_page} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + length + huge_page;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  mapped = length;
  return reinterpret_cast<void*>(aligned);
}

void unmap_large(void* p, std::size_t mapped) noexcept { kept_blocks().keep(p, mapped); }

void release_kept_blocks() noexcept { kept_blocks().release_all(); }
#else
void* map_large(std::size_t, std::size_t&, bool) { return nullptr; }
void unmap_large(void*, std::size_t) noexcept {}
void release_kept_blocks() noexcept {}
#endif

}  // namespace rt::detail

/*
 * Words the run-time errors of the array templates and supplies their large blocks. map_large
 * reports the rounded length it mapped, which the storage's deleter keeps and hands to
 * unmap_large. Where huge pages are not available, the stubs return null and the caller turns to
 * calloc.
 */
#include "rt/array.hpp"

#include <cstdint>
#include <string>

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
// Nested, because a preprocessor without __has_feature cannot parse this test even behind a
// defined() check.
#define KVX_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(KVX_ADDRESS_SANITIZER)
namespace {
constexpr std::size_t huge = std::size_t{2} << 20;
}  // namespace

void* map_large(std::size_t bytes, std::size_t& mapped) {
  // Leaves room for the rounding and the extra huge page, so neither sum below can wrap.
  if (bytes > std::numeric_limits<std::size_t>::max() - 2 * huge) return nullptr;
  const std::size_t length = (bytes + huge - 1) / huge * huge;
  // One huge page more than needed, then the unaligned ends are returned.
  void* raw = ::mmap(nullptr, length + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Rounds up by mask, which needs huge to be a power of two. With length 6 MB and start at 3 MB,
  // the mapping ends at 11 MB; 4 to 10 MB is kept and 1 MB goes back at each end.
  const std::uintptr_t aligned = (start + huge - 1) & ~(std::uintptr_t{huge} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + length + huge;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  // The advice is only a hint, so its result is ignored.
  mapped = length;
  return reinterpret_cast<void*>(aligned);
}

void unmap_large(void* p, std::size_t mapped) noexcept { ::munmap(p, mapped); }

// Must keep the threshold of Storage::zeroed and the rounding of map_large: 5 MB counts as 6 MB, 3
// MB stays as it is.
std::size_t storage_bytes(std::size_t bytes) {
  if (bytes < large_block_bytes || bytes > std::numeric_limits<std::size_t>::max() - 2 * huge) return bytes;
  return (bytes + huge - 1) / huge * huge;
}
#else
void* map_large(std::size_t, std::size_t&) { return nullptr; }
void unmap_large(void*, std::size_t) noexcept {}
std::size_t storage_bytes(std::size_t bytes) { return bytes; }
#endif

}  // namespace rt::detail

// Which build a test runs in. The sanitizer build (KVX_SANITIZE) runs every
// test; where a test repeats a program run on other rank counts or block
// sizes only to compare results, which the sanitizers do not look at, it
// makes one such run there and leaves the repeats to the optimised build.
#pragma once

namespace test_support {

#ifdef KVX_TEST_SANITIZED_BUILD
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif

}  // namespace test_support

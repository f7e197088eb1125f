// The input keys of a test's own run.
#pragma once

#include "kvx/reading/input_data.hpp"

namespace kvx_test {

// The keys as init leaves them, typed by nothing: the tests that add or
// delete internal coordinates set them up themselves.
inline input_data::InputData default_keys() {
  input_data::InputData keys;
  input_data::init(keys);
  return keys;
}

}  // namespace kvx_test

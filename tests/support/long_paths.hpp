// A relative folder path of the kind a project on a cluster has: levels
// folders of 41 characters each, ending in "/", so that a file named in it
// runs past the name lengths of 80, 100 and 200 characters that a program
// might cut at.
#pragma once

#include <string>

namespace test_support {

inline std::string long_folder(int levels) {
  std::string folder;
  for (int level = 1; level <= levels; ++level)
    folder += "a-project-folder-of-a-qmmm-study-level-" + std::to_string(level) + "/";
  return folder;
}

}  // namespace test_support

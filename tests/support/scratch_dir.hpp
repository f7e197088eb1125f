// A temporary directory that is removed with everything in it when the
// object goes out of scope. Each test that runs a program gets its own, since
// the programs write fixed file names into their working directory.
#pragma once

#include <string>

namespace test_support {

class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes text into the file name below the directory and returns its path.
  std::string write(const std::string& name, const std::string& text) const;
  // The whole content of the file name below the directory.
  std::string read(const std::string& name) const;

private:
  std::string path_;
};

}  // namespace test_support

/*
 * Creates a uniquely named directory, moves file contents in and out unaltered, and deletes the
 * tree on destruction.
 */
#include "scratch_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

ScratchDir::ScratchDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvx-test-XXXXXX").string();
  // mkdtemp fills in the X's inside tmpl itself, so path_ is set only afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  // Passing ec keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::write(const std::string& name, const std::string& text) const {
  const std::string p = file(name);
  std::ofstream out(p, std::ios::binary);
  out << text;
  return p;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(name));
  std::ostringstream s;
  // An empty file sets failbit on s, yet str() still returns an empty string.
  s << in.rdbuf();
  return s.str();
}

}  // namespace test_support

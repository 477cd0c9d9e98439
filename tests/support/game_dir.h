// A throw-away working directory for a game run: the real pictures (linked), and whatever
// config.ini the test puts there. The previous working directory comes back afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class GameDir {
 public:
  // Pass an absolute sourceDir: a relative link target would be resolved from the new directory,
  // not the old one.
  explicit GameDir(const std::filesystem::path& sourceDir, bool withPictures = true)
      : previous_(std::filesystem::current_path()) {
    // mkdtemp overwrites the six X's in place, hence the writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    if (withPictures) std::filesystem::create_directory_symlink(sourceDir / "img", path_ / "img");
    std::filesystem::current_path(path_);
  }
  // Steps out before deleting. The error_code overloads keep the destructor from throwing, and
  // remove_all deletes the img link itself, not the pictures behind it.
  ~GameDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Replaces any earlier content; the temporary stream closes the file before write() returns.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string; exists() tells the two apart.
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

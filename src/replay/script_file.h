// Where a script is read from: a regular file, or standard input whatever it is, through a small
// buffer, so that reading costs the same memory for a script of any length.
#pragma once

#include <sys/types.h>

#include <array>
#include <streambuf>
#include <string>

namespace replay {

class ScriptFile final : public std::streambuf {
 public:
  ScriptFile() = default;
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  ~ScriptFile() override;

  // Opens `path`, "-" being standard input. Anything but a regular file (or a link to one) under
  // a path is refused without waiting on it: false, with the reason in `why`.
  bool open(const std::string& path, std::string& why);
  // Back to the start, for a second reading; false where that cannot be done (a pipe).
  bool rewind();
  // A read failed (say standard input is a directory); what was read before it stands.
  bool failed() const { return failed_; }

 protected:
  int_type underflow() override;

 private:
  int fd_ = -1;
  off_t start_ = 0;  // where the script begins in the file
  bool owned_ = false;
  bool failed_ = false;
  std::array<char, 64 * 1024> buffer_{};
};

}  // namespace replay

// Reading a script file with plain system calls: the kind of file is checked on what was opened,
// and the open never blocks.
#include "replay/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace replay {

ScriptFile::~ScriptFile() {
  if (owned_) close(fd_);
}

bool ScriptFile::open(const std::string& path, std::string& why) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
    start_ = lseek(fd_, 0, SEEK_CUR);  // standard input may be a file read part way already
    return true;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    close(fd);
    return false;
  }
  fd_ = fd;
  owned_ = true;
  return true;
}

bool ScriptFile::rewind() {
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || start_ < 0 ||
      lseek(fd_, start_, SEEK_SET) != start_) {
    return false;
  }
  setg(nullptr, nullptr, nullptr);
  failed_ = false;
  return true;
}

ScriptFile::int_type ScriptFile::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t got = 0;
  do {
    got = read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    failed_ = failed_ || got < 0;
    return traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(*gptr());
}

}  // namespace replay

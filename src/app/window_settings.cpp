// Reading and writing window.ini.
#include "app/window_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace {

// The file is a few dozen bytes; a bigger one is not ours, and only its start is read.
constexpr size_t kMaxBytes = 4096;
// Larger than any desktop yet, small enough that width times height stays far inside an int.
constexpr int kMaxSide = 16384;

bool readSide(std::string_view text, int& side) {
  int value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc{} || end != text.data() + text.size() || value < 1 || value > kMaxSide)
    return false;
  side = value;
  return true;
}

void readLine(std::string_view line, platform::WindowPlacement& placement) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = line.substr(0, equals);
  const std::string_view value = line.substr(equals + 1);
  if (key == "mode") {
    if (value == "window" || value == "maximized" || value == "fullscreen") {
      placement.fullscreen = value == "fullscreen";
      placement.maximized = value == "maximized";
    }
  } else if (key == "width") {
    readSide(value, placement.width);
  } else if (key == "height") {
    readSide(value, placement.height);
  }
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

platform::WindowPlacement parseWindowSettings(std::string_view text) {
  platform::WindowPlacement placement;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    readLine(text.substr(start, end - start), placement);
    start = end + 1;
  }
  return placement;
}

std::string windowSettingsText(const platform::WindowPlacement& placement) {
  const char* mode = placement.fullscreen  ? "fullscreen"
                     : placement.maximized ? "maximized"
                                           : "window";
  return std::string("mode=") + mode + "\nwidth=" + std::to_string(placement.width) +
         "\nheight=" + std::to_string(placement.height) + "\n";
}

platform::WindowPlacement readWindowSettings(const std::string& path) {
  struct stat entry {};
  // Only a regular file: a FIFO or device of that name would hold the start.
  if (stat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return {};
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  char bytes[kMaxBytes];
  size_t length = 0;
  for (ssize_t got; length < kMaxBytes; length += static_cast<size_t>(got)) {
    got = read(fd, bytes + length, kMaxBytes - length);
    if (got < 0 && errno == EINTR) {
      got = 0;
      continue;
    }
    if (got <= 0) break;
  }
  ::close(fd);
  return parseWindowSettings(std::string_view(bytes, length));
}

bool writeWindowSettings(const std::string& path, const platform::WindowPlacement& placement) {
  struct stat entry {};
  // Something else under the name (a folder, a FIFO) is left alone.
  if (lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) return false;
  const std::string temporary = path + ".tmp";
  unlink(temporary.c_str());  // left by a run that was killed while writing
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = writeAll(fd, windowSettingsText(placement));
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

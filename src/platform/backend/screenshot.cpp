// The screenshot worker.
#include "platform/backend/screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/folders.h"

namespace platform {
namespace {

bool exists(const std::string& path) {
  struct stat entry {};
  return lstat(path.c_str(), &entry) == 0;
}

// Two screenshots in one second get names of their own; past this many the second is full.
constexpr int kNamesPerSecond = 100;

}  // namespace

std::string screenshotName(std::time_t when, int n) {
  std::tm local{};
  localtime_r(&when, &local);
  char name[64];
  std::strftime(name, sizeof name, "vantorel-%Y-%m-%d_%H-%M-%S", &local);
  std::string file = name;
  if (n > 1) file += '-' + std::to_string(n);
  return file + ".png";
}

void ScreenshotWriter::start(std::string folder, int width, int height) {
  stop();
  folder_ = std::move(folder);
  copy_.width = width;
  copy_.height = height;
  copy_.hasAlpha = false;
  copy_.pixels.assign(static_cast<size_t>(width) * height, 0);
  stopping_ = false;
  pending_ = false;
  requested_ = false;
  worker_ = std::thread([this] { work(); });
}

void ScreenshotWriter::stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void ScreenshotWriter::capture(const Frame& frame) {
  if (!requested_) return;
  requested_ = false;
  if (!worker_.joinable() || frame.width != copy_.width || frame.height != copy_.height) return;
  // The worker holds the lock only for a moment (it lets go while it encodes): waiting for it is
  // no stall, where trying once skipped the shot when the worker was just starting or finishing.
  std::unique_lock lock(mutex_);
  if (pending_) {
    std::fprintf(stderr, "vantorel: still saving the last screenshot; this one was skipped\n");
    return;
  }
  std::memcpy(copy_.pixels.data(), frame.pixels, copy_.pixels.size() * sizeof(uint32_t));
  takenAt_ = std::time(nullptr);
  pending_ = true;
  lock.unlock();
  wake_.notify_one();
}

void ScreenshotWriter::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    if (pending_) {
      const std::time_t when = takenAt_;
      // The copy stays ours while pending_ is set: capture refuses to touch it until then, so the
      // lock can go while the picture is encoded.
      lock.unlock();
      write(when);
      lock.lock();
      pending_ = false;
    } else {
      return;
    }
  }
}

void ScreenshotWriter::write(std::time_t when) {
  // A fresh account may have no pictures folder yet.
  if (folder_.empty() || !makeFolders(folder_, 0755)) {
    std::fprintf(stderr, "vantorel: cannot save a screenshot: no pictures folder%s%s\n",
                 folder_.empty() ? "" : " at ", folder_.c_str());
    return;
  }
  std::string path;
  for (int n = 1; n <= kNamesPerSecond; ++n) {
    path = folder_ + '/' + screenshotName(when, n);
    if (!exists(path)) break;
  }
  if (exists(path) || !encodePng(path, copy_)) {
    std::fprintf(stderr, "vantorel: cannot save a screenshot as %s\n", path.c_str());
    return;
  }
  std::printf("vantorel: screenshot saved to %s\n", path.c_str());
  std::fflush(stdout);
}

}  // namespace platform

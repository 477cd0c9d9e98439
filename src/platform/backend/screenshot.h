// Screenshots: F12 saves the frame as shown, as a PNG with the date and time in its name. The
// main loop only copies the frame into storage set aside at start-up; a worker thread encodes and
// writes it, so a pass is never late for a screenshot.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "platform/render/surface.h"

namespace platform {

class ScreenshotWriter {
 public:
  ScreenshotWriter() = default;
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;
  ~ScreenshotWriter() { stop(); }

  // Sets aside a frame of width x height and starts the worker. `folder` is where the pictures
  // go (made when the first is saved); empty: there is nowhere, and a request says so.
  void start(std::string folder, int width, int height);
  // Finishes a screenshot still being written, then ends the worker.
  void stop();

  // Asks for the next frame shown.
  void request() { requested_ = true; }
  bool requested() const { return requested_; }
  // Called with each frame as it is shown: takes a copy when one was asked for. A request while
  // the last picture is still being written is refused with a message rather than waited for.
  void capture(const Frame& frame);

 private:
  void work();
  void write(std::time_t when);

  std::string folder_;
  Surface copy_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;  // a copy waits for the worker (guarded by mutex_)
  bool stopping_ = false;
  std::time_t takenAt_ = 0;
  bool requested_ = false;  // main thread only
};

// The file name of a screenshot taken at `when` (local time), the `n`th of that second (from 1):
// "vantorel-2026-12-19_15-40-12.png", then "...-2.png" and so on.
std::string screenshotName(std::time_t when, int n);

}  // namespace platform

// Any bytes as a picture the game loads: LoadGraph gives a handle or -1 and never faults. Run
// with -rss_limit_mb=512 -malloc_limit_mb=256 so that a file which makes the loader claim more
// memory than a picture may cost counts as a finding too.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/render/surface.h"

namespace {

int g_file = -1;
std::string g_path;  // the in-memory file under a path, as LoadGraph takes pictures

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::startRenderer(64, 64);
  g_file = memfd_create("picture.png", MFD_CLOEXEC);
  require(g_file >= 0);
  g_path = "/proc/self/fd/" + std::to_string(g_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  require(ftruncate(g_file, 0) == 0);
  require(pwrite(g_file, data, size, 0) == static_cast<ssize_t>(size));
  const int handle = LoadGraph(g_path.c_str());
  if (handle == -1) return 0;
  int width = 0, height = 0;
  require(GetGraphSize(handle, &width, &height) == 0);
  require(width > 0 && height > 0 && width <= platform::kMaxPngSide &&
          height <= platform::kMaxPngSide);
  require(int64_t{width} * height <= platform::kMaxPngPixels);
  require(DeleteGraph(handle) == 0);
  return 0;
}

// Making folders for the files the game writes.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// mkdir -p: each missing part of `folder` is made with `mode` (less the umask); parts already
// there are left as they are. True when the folder is there at the end.
bool makeFolders(const std::string& folder, mode_t mode);

}  // namespace platform

// mkdir -p.
#include "platform/folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

// Makes each prefix in turn, parents first: "a/b" gives "a", then "a/b".
bool makeFolders(const std::string& folder, mode_t mode) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST also arises for a plain file, so only this check tells whether a folder is there; an
  // empty path fails here.
  struct stat entry {};
  return stat(folder.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
}

}  // namespace platform

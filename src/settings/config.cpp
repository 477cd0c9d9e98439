// The key-binding file "config.ini": reading it leniently (comments, blanks, any order, missing
// file), writing it back in its plain eleven-line CR LF form without ever losing the old one.
// The file is the player's, and whatever sits under its name is handled without harm: only a
// regular file is read or replaced, reads are bounded, and writes never go through a link the
// game did not mean to follow.
// Depends on stdio and POSIX file calls only.
#include "settings/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

const char* const kBindingKeys[kBindingCount] = {
    "JAMP=",   "BOOST=",  "UPDOWNC=", "ARMSRE=",  "LSHOOT=", "RSHOOT=",
    "LARMSC=", "RARMSC=", "STATEC=",  "LEVELRE=", "MENU=",
};

const int32_t kDefaultBindings[kBindingCount] = {3, 2, 0, 1, 4, 5, 6, 7, 10, 11, 8};

namespace {

constexpr size_t kTextCapacity = 1024;

// The comment state of stripComments.
enum CommentState : int {
  kCode = 0,
  kSlash = 1,             // a slash, maybe the start of a comment
  kLineComment = 2,       // after "//"
  kLineCommentCr = 3,     // a carriage return inside a line comment
  kBlockComment = 4,      // after "/*"
  kBlockCommentStar = 5,  // a star inside a block comment
  kCommentEnd = 7,        // the byte that closes a comment
};

int nextCommentState(int c, char ch, size_t* out) {
  if (ch == '/' && c == kCode) return kSlash;
  if (ch == '*' && c == kSlash) {
    --*out;  // the slash already written belongs to the comment
    return kBlockComment;
  }
  if (ch == '/' && c == kSlash) {
    --*out;
    return kLineComment;
  }
  if (ch == '*' && c == kBlockComment) return kBlockCommentStar;
  if (ch == '/' && c == kBlockCommentStar) return kCommentEnd;
  if (ch == '\r' && c == kLineComment) return kLineCommentCr;
  if (ch == '\n' && c == kLineCommentCr) return kCommentEnd;
  if (c == kBlockCommentStar) return kBlockComment;
  if (c == kLineCommentCr) return kLineComment;
  if (c == kSlash) return kCode;
  return c;
}

// The line-end state: 1 after a CR, 2 after CR LF, 3 and 4 the same for every pair that follows
// at once. Only the first pair of a run turns into a line feed; the rest are dropped.
int nextLineEndState(int n, int c, char ch, size_t* out) {
  if (ch == '\r' && n == 0) return 1;
  if (ch == '\n' && n == 1) {
    if (c < kLineComment) --*out;  // the carriage return written before
    return 2;
  }
  if (ch == '\r' && n == 2) return 3;
  if (ch == '\n' && n == 3) {
    if (c < kLineComment) --*out;
    return 4;
  }
  if (ch == '\r' && n == 4) return 3;
  return 0;
}

// Like atoi (leading white space, optional sign, digits, the rest ignored), but a number too big
// for int32 stops at its limit instead of being undefined.
int32_t readInteger(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value >= limit) {
      value = limit;
      break;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Makes the rename itself durable; the new file is already in place, so failing here is not an
// error worth reporting.
void syncDirectoryOf(const std::string& path) {
  const int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool isRegularFile(int fd, struct stat* st) {
  return fstat(fd, st) == 0 && S_ISREG(st->st_mode);
}

// Up to `capacity` bytes from fd; false on a read error.
bool readUpTo(int fd, char* buffer, size_t capacity, size_t* got) {
  *got = 0;
  while (*got < capacity) {
    const ssize_t n = read(fd, buffer + *got, capacity - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

// The file the bindings are written to: config.ini itself, or the file its link names.
struct WriteTarget {
  std::string path;
  bool exists = false;
  struct stat st {};  // of the existing file
};

// False when the existing file must be left alone: anything but a regular file (after links), a
// link that names nothing, or a file the player may not write.
bool findWriteTarget(const std::string& path, WriteTarget* target) {
  target->path = path;
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) return errno == ENOENT;  // missing: a new file
  if (S_ISLNK(entry.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    target->path = resolved;
    std::free(resolved);
  }
  // Devices are never opened (opening some has effects of its own); a regular file is opened for
  // writing without truncating, so the system itself says whether the player may write it.
  if (stat(target->path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return false;
  const int fd =
      open(target->path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool regular = isRegularFile(fd, &target->st);
  close(fd);
  target->exists = true;
  return regular;
}

// The temporary a save writes first: the file's name, ".tmp." and six letters or digits picked
// afresh, so nothing left under any one name (say a directory) can stop a save.
constexpr const char* kTemporaryMark = ".tmp";
constexpr size_t kUniqueLength = 6;
constexpr char kUniqueLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A temporary this old belongs to a run that died while saving; a younger one may be another
// game's save in progress.
constexpr time_t kStaleSeconds = 60;

bool isUniqueSuffix(std::string_view suffix) {
  return suffix.size() == kUniqueLength &&
         suffix.find_first_not_of(kUniqueLetters) == std::string_view::npos;
}

// What earlier runs may have left beside the file: the fixed name older versions used, and
// unique temporaries of runs killed while saving. Only files and links go (unlink removes a
// link, never what it names); a directory under such a name is not ours and stays.
void removeStaleTemporaries(const std::string& target) {
  const std::string folder = folderOf(target);
  const std::string prefix = nameOf(target) + kTemporaryMark;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    const bool fixedName = rest.empty();
    if (!fixedName && !(rest[0] == '.' && isUniqueSuffix(rest.substr(1)))) continue;
    const std::string path = folder + std::string(name);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
    if (fixedName || now - st.st_mtime >= kStaleSeconds) unlink(path.c_str());
  }
  closedir(dir);
}

// Creates a new temporary beside the file, never through a link (O_EXCL refuses any name that
// exists, links included); -1 when none can be made.
int createTemporary(const std::string& target, mode_t mode, std::string* path) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                  (static_cast<uint64_t>(getpid()) << 12);
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    *path = target + kTemporaryMark + ".";
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    for (size_t i = 0; i < kUniqueLength; ++i) {
      *path += kUniqueLetters[(seed >> (16 + 6 * i)) % (sizeof(kUniqueLetters) - 1)];
    }
    const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The replacement keeps the old file's permission bits and, where allowed, its owner (a run as
// another user must not leave the player a file they cannot write).
bool takeOverOwnerAndMode(int fd, const struct stat& old) {
  // Only root may give a file away; for anyone else the new file is simply their own.
  const int ownerKept = fchown(fd, old.st_uid, old.st_gid);
  (void)ownerKept;
  return fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

bool CConfigIOBase::readFile(const std::string& path) {
  // Only a regular file is read. The kind is checked before opening (opening some devices has
  // effects of its own) and again on what was opened; the open is non-blocking, so a FIFO can
  // never hold start-up. Anything else counts as a missing file.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  auto bytes = std::make_unique_for_overwrite<char[]>(kMaxConfigBytes);
  size_t got = 0;
  const bool ok = isRegularFile(fd, &st) && readUpTo(fd, bytes.get(), kMaxConfigBytes, &got);
  close(fd);
  if (!ok) return false;
  readBytes(bytes.get(), got);
  return true;
}

void CConfigIOBase::readBytes(const char* bytes, size_t length) {
  // Editors on other systems may start a UTF-8 file with a byte-order mark; it is not part of
  // the first key.
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  constexpr size_t kMarkLength = sizeof(kByteOrderMark) - 1;
  if (length >= kMarkLength && std::memcmp(bytes, kByteOrderMark, kMarkLength) == 0) {
    bytes += kMarkLength;
    length -= kMarkLength;
  }
  stripComments(bytes, length);
}

void CConfigIOBase::stripComments(const char* src, size_t length) {
  text = std::make_unique<char[]>(length + 1);
  char* dst = text.get();
  int c = kCode;
  int n = 0;
  size_t out = 0;
  for (size_t i = 0; i < length; ++i) {
    const char ch = src[i];
    c = nextCommentState(c, ch, &out);
    n = nextLineEndState(n, c, ch, &out);
    if (ch != ' ' && ch != '\t') {
      if (n == 2) {
        dst[out++] = '\n';
      } else if (n == 3) {
        dst[out++] = ch;  // a carriage return; dropped again if its line feed follows in code
      } else if (c < kLineComment && n < 2) {
        dst[out++] = ch;
      }
    }
    if (c == kCommentEnd) c = kCode;
  }
  dst[out] = '\0';
  textLength = out;
}

void CConfigIOBase::buildText(const CGameConfig& config) {
  text = std::make_unique<char[]>(kTextCapacity);
  size_t used = 0;
  for (int i = 0; i < kBindingCount; ++i) {
    const int wrote = std::snprintf(text.get() + used, kTextCapacity - used, "%s%d\n",
                                    kBindingKeys[i], static_cast<int>(config.bindings[i]));
    if (wrote > 0) used += static_cast<size_t>(wrote);
    if (used >= kTextCapacity) used = kTextCapacity - 1;  // cut off, never past the end
  }
  textLength = used;
}

std::string CConfigIOBase::fileBytes() const {
  std::string bytes;
  if (!text) return bytes;
  for (size_t i = 0; i < textLength; ++i) {
    if (text[i] == '\n') bytes += '\r';
    bytes += text[i];
  }
  return bytes;
}

bool CConfigIOBase::writeFile(const std::string& path) const {
  if (!text) return false;
  WriteTarget target;
  if (!findWriteTarget(path, &target)) return false;
  // The new text goes to a temporary beside the file and replaces it only once complete and on
  // disk: a full disk or a crash mid-write leaves the old bindings as they were.
  removeStaleTemporaries(target.path);
  std::string temporary;
  const int fd = createTemporary(target.path, target.exists ? 0600 : 0666, &temporary);
  if (fd < 0) return false;
  const std::string bytes = fileBytes();
  bool ok = !target.exists || takeOverOwnerAndMode(fd, target.st);
  ok = ok && writeAll(fd, bytes.data(), bytes.size());
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), target.path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  syncDirectoryOf(target.path);
  return true;
}

std::vector<std::string> splitLines(const char* text, size_t length) {
  std::vector<std::string> pieces;
  if (text == nullptr) return pieces;
  const char* const end = text + length;
  const char* start = text;
  for (const char* p = text; p != end; ++p) {
    if (*p == '\n') {
      pieces.emplace_back(start, static_cast<size_t>(p - start));
      start = p + 1;
    }
  }
  pieces.emplace_back(start, static_cast<size_t>(end - start));
  return pieces;
}

std::unique_ptr<CGameConfig> parseConfig(const CConfigIOBase& holder) {
  auto config = std::make_unique<CGameConfig>();
  config->scene = SCENE_TITLE;
  std::memcpy(config->bindings, kDefaultBindings, sizeof(config->bindings));
  for (const std::string& piece : splitLines(holder.text.get(), holder.textLength)) {
    for (int i = 0; i < kBindingCount; ++i) {
      const size_t keyLength = std::strlen(kBindingKeys[i]);
      if (piece.compare(0, keyLength, kBindingKeys[i]) == 0) {
        config->bindings[i] = readInteger(piece.c_str() + keyLength);
        break;
      }
    }
  }
  return config;
}

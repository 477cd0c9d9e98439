// The key-binding file "config.ini": reading it leniently (comments, blanks, any order, missing
// file), writing it back in its plain eleven-line CR LF form without ever losing the old one.
// Depends on stdio and POSIX file calls only.
#include "settings/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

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

// Writes text into fd with each line feed as CR LF, through a small buffer (the file is tiny).
bool writeCrLf(int fd, const char* text, size_t length) {
  char buffer[512];
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    if (used + 2 > sizeof(buffer)) {
      if (!writeAll(fd, buffer, used)) return false;
      used = 0;
    }
    if (text[i] == '\n') buffer[used++] = '\r';
    buffer[used++] = text[i];
  }
  return writeAll(fd, buffer, used);
}

// Makes the rename itself durable; the new file is already in place, so failing here is not an
// error worth reporting.
void syncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool CConfigIOBase::readFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // Read to the end rather than trusting a seek: the same for any kind of file, and a directory
  // (which fopen accepts) fails here instead of yielding garbage.
  std::vector<char> bytes;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return false;
  stripComments(bytes.data(), bytes.size());
  return true;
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

bool CConfigIOBase::writeFile(const std::string& path) const {
  if (!text) return false;
  // The new text goes to a temporary beside the file and replaces it only once complete and on
  // disk: a full disk or a crash mid-write leaves the old bindings as they were.
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = writeCrLf(fd, text.get(), textLength);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  syncDirectoryOf(path);
  return true;
}

std::vector<std::string> splitLines(const char* text) {
  std::vector<std::string> pieces;
  if (text == nullptr) return pieces;
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      pieces.emplace_back(start, static_cast<size_t>(p - start));
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  return pieces;
}

std::unique_ptr<CGameConfig> parseConfig(const CConfigIOBase& holder) {
  auto config = std::make_unique<CGameConfig>();
  config->scene = SCENE_TITLE;
  std::memcpy(config->bindings, kDefaultBindings, sizeof(config->bindings));
  for (const std::string& piece : splitLines(holder.text.get())) {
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

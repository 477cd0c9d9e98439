// PNG files through libpng: every colour type and bit depth read into 0xAARRGGBB surfaces, and
// 8-bit RGBA written back out (replay frames, golden pictures).
// libpng reports errors by longjmp; each setjmp sits in a function that owns no C++ object, and
// all state that must be released lives in a job record owned by the caller.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/render/surface.h"

namespace platform {
namespace {

// No chunk the game reads comes near this; a larger one marks a broken or hostile file.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Fast over small: frames of a replay are saved pass after pass.
constexpr int kCompressionLevel = 3;
constexpr size_t kSignatureBytes = 8;
// Compressed image data is handed to zlib this much at a time. Once the last row is out, whatever
// zlib still holds may inflate (at most about a thousandfold) before the next read stops it.
constexpr size_t kImageDataPieceBytes = 1024;

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

struct ReadJob {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Surface image;
  // Rows of every interlace pass that carry pixels, and how many of them libpng has handed over.
  size_t rowsExpected = 0;
  size_t rowsDecoded = 0;

  bool rowsComplete() const { return rowsExpected > 0 && rowsDecoded >= rowsExpected; }

  ~ReadJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// Packs the RGBA bytes libpng left in each pixel word into 0xAARRGGBB.
void rgbaBytesToArgb(Surface& image) {
  for (uint32_t& p : image.pixels) {
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    p = packArgb(b[3], b[0], b[1], b[2]);
  }
}

// Everything a picture file may claim is bounded before it costs memory: libpng's own checks
// become errors (by default it only warns about a chunk over the cap, then buffers it anyway),
// the chunks the game has no use for (text, colour profiles, suggested palettes, ...) are
// skipped unread, and the size is checked against the limits before any pixel storage exists.
void limitWhatAFileMayClaim(png_structp png) {
  png_set_benign_errors(png, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
}

// Rows with pixels in them: each interlace pass is a smaller picture of its own, and a pass that
// is zero pixels wide or high carries no rows at all.
size_t rowsWithPixels(png_uint_32 width, png_uint_32 height, bool interlaced) {
  if (!interlaced) return height;
  size_t rows = 0;
  for (int pass = 0; pass < 7; ++pass) {
    if (PNG_PASS_COLS(width, pass) != 0) rows += PNG_PASS_ROWS(height, pass);
  }
  return rows;
}

// Called by libpng for every row it decodes (it changes nothing in the row): counts them, so the
// reader knows when the picture is complete.
void countDecodedRow(png_structp png, png_row_infop, png_bytep) {
  ++static_cast<ReadJob*>(png_get_io_ptr(png))->rowsDecoded;
}

// Once every row is out, the rest of the file is of no use: libpng would go on inflating image
// data past the last row to its end (a tiny file can unpack to gigabytes of it) and then read the
// closing chunks. Reading stops there instead; the picture is complete, so that is not an error.
void readFileBytes(png_structp png, png_bytep data, size_t length) {
  auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
  if (job->rowsComplete()) png_error(png, "all rows read");
  if (std::fread(data, 1, length, job->file) != length) png_error(png, "file cut short");
}

// Storage is reserved, not touched: each row is cleared just before libpng fills it, so a file
// that announces a large picture and then runs out of data costs only the rows it delivered.
void readRows(ReadJob& job, int passes) {
  Surface& image = job.image;
  const auto width = static_cast<size_t>(image.width);
  image.pixels.reserve(width * static_cast<size_t>(image.height));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < image.height; ++y) {
      const size_t rowEnd = width * static_cast<size_t>(y + 1);
      if (image.pixels.size() < rowEnd) image.pixels.resize(rowEnd);
      png_read_row(job.png, reinterpret_cast<png_bytep>(image.row(y)), nullptr);
    }
  }
}

// The libpng part of reading; false on any libpng error before the last row is complete.
bool readPng(ReadJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return job.rowsComplete();
  png_set_read_fn(job.png, &job, readFileBytes);
  png_set_sig_bytes(job.png, static_cast<int>(kSignatureBytes));
  png_set_compression_buffer_size(job.png, kImageDataPieceBytes);
  png_set_read_user_transform_fn(job.png, countDecodedRow);
  limitWhatAFileMayClaim(job.png);
  png_read_info(job.png, job.info);

  const png_uint_32 width = png_get_image_width(job.png, job.info);
  const png_uint_32 height = png_get_image_height(job.png, job.info);
  if (static_cast<int64_t>(width) * height > kMaxPngPixels) {
    png_error(job.png, "picture over the pixel budget");
  }
  const int colourType = png_get_color_type(job.png, job.info);
  job.image.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
  // Everything becomes 8-bit RGBA: palettes and low-bit grey expand, tRNS becomes alpha,
  // 16-bit channels round to 8, grey spreads to RGB, and images without alpha get it opaque.
  png_set_expand(job.png);
  png_set_scale_16(job.png);
  png_set_gray_to_rgb(job.png);
  png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  if (png_get_rowbytes(job.png, job.info) != static_cast<size_t>(width) * 4) {
    png_error(job.png, "unexpected row layout");
  }

  job.image.width = static_cast<int>(width);
  job.image.height = static_cast<int>(height);
  job.rowsExpected = rowsWithPixels(width, height, passes > 1);
  readRows(job, passes);
  return job.rowsComplete();
}

struct WriteJob {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  const Surface* image = nullptr;
  std::vector<uint8_t> row;

  ~WriteJob() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

bool writePng(WriteJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  const Surface& image = *job.image;
  png_init_io(job.png, job.file);
  png_set_compression_level(job.png, kCompressionLevel);
  png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(job.png, job.info);  // no time chunk: equal images give equal files
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* src = image.row(y);
    uint8_t* out = job.row.data();
    for (int x = 0; x < image.width; ++x, out += 4) {
      const uint32_t p = src[x];
      out[0] = static_cast<uint8_t>(redOf(p));
      out[1] = static_cast<uint8_t>(greenOf(p));
      out[2] = static_cast<uint8_t>(blueOf(p));
      out[3] = static_cast<uint8_t>(image.hasAlpha ? alphaOf(p) : 255);
    }
    png_write_row(job.png, job.row.data());
  }
  png_write_end(job.png, nullptr);
  return true;
}

}  // namespace

namespace {

// Only a regular file (or a link to one) is a picture. The open never blocks, so a FIFO under a
// picture's name cannot hold start-up; its kind is checked before opening (opening some devices
// has effects of its own) and again on what was opened. Anything else is a missing picture.
FILE* openPictureFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  FILE* file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!file) close(fd);
  return file;
}

}  // namespace

bool decodePng(const std::string& path, Surface& out) {
  ReadJob job;
  job.file = openPictureFile(path);
  if (!job.file) return false;
  png_byte signature[kSignatureBytes];
  if (std::fread(signature, 1, kSignatureBytes, job.file) != kSignatureBytes ||
      png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    return false;
  }
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (!job.png) return false;
  job.info = png_create_info_struct(job.png);
  if (!job.info || !readPng(job)) return false;
  rgbaBytesToArgb(job.image);
  out = std::move(job.image);
  return true;
}

bool encodePng(const std::string& path, const Surface& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return false;
  }
  bool written = false;
  {
    WriteJob job;
    job.image = &image;
    job.row.resize(static_cast<size_t>(image.width) * 4);
    job.file = std::fopen(path.c_str(), "wb");
    if (!job.file) return false;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (job.png) job.info = png_create_info_struct(job.png);
    written = job.info && writePng(job);
    if (written) {
      written = std::fflush(job.file) == 0 && std::ferror(job.file) == 0;
    }
  }
  if (!written) std::remove(path.c_str());  // no half-written picture left behind
  return written;
}

}  // namespace platform

// PNG files through libpng: every colour type and bit depth read into 0xAARRGGBB surfaces, and
// 8-bit RGBA written back out (replay frames, golden pictures).
// libpng reports errors by longjmp; each setjmp sits in a function that owns no C++ object, and
// all state that must be released lives in a job record owned by the caller.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/surface.h"

namespace platform {
namespace {

// No chunk the game reads comes near this; a larger one marks a broken or hostile file.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Fast over small: frames of a replay are saved pass after pass.
constexpr int kCompressionLevel = 3;
constexpr size_t kSignatureBytes = 8;

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

struct ReadJob {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Surface image;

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

// The libpng part of reading; false on any libpng error.
bool readPng(ReadJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_init_io(job.png, job.file);
  png_set_sig_bytes(job.png, static_cast<int>(kSignatureBytes));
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
  readRows(job, passes);
  png_read_end(job.png, nullptr);  // a file cut short after its pixels is still refused
  return true;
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

bool decodePng(const std::string& path, Surface& out) {
  ReadJob job;
  job.file = std::fopen(path.c_str(), "rb");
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

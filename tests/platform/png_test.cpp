// PNG files: every colour type read into 0xAARRGGBB, malformed files refused without touching the
// output, encoding round trips, LoadGraph on top of it, and the screen read and saved as one.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "render_fixture.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::path(::testing::TempDir()) /
            (std::string("vantorel_png_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A PNG written straight through libpng, so the reader meets formats our encoder never writes.
struct PngFile {
  int width = 1;
  int height = 1;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  int interlace = PNG_INTERLACE_NONE;
  std::vector<uint8_t> rows;  // packed rows, one after another
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  bool transparentColour = false;
  png_color_16 transparent{};
};

PngFile pngFile(int width, int height, int colourType, int bitDepth, std::vector<uint8_t> rows) {
  PngFile f;
  f.width = width;
  f.height = height;
  f.colourType = colourType;
  f.bitDepth = bitDepth;
  f.rows = std::move(rows);
  return f;
}

void writePng(const std::string& path, const PngFile& f) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height),
               f.bitDepth, f.colourType, f.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!f.palette.empty()) {
    png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
  }
  if (!f.paletteAlpha.empty()) {
    png_set_tRNS(png, info, f.paletteAlpha.data(), static_cast<int>(f.paletteAlpha.size()),
                 nullptr);
  }
  if (f.transparentColour) png_set_tRNS(png, info, nullptr, 0, &f.transparent);
  png_write_info(png, info);
  const size_t rowBytes = f.rows.size() / static_cast<size_t>(f.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < f.height; ++y) {
    rows.push_back(const_cast<png_bytep>(f.rows.data()) + static_cast<size_t>(y) * rowBytes);
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

struct FormatCase {
  const char* name;
  PngFile file;
  bool hasAlpha;
  std::vector<uint32_t> expected;
};

std::vector<FormatCase> formatCases() {
  std::vector<FormatCase> cases;
  {
    PngFile f = pngFile(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x18});
    f.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    f.paletteAlpha = {255, 128, 0};
    cases.push_back({"palette with tRNS", f, true, {0xFFFF0000, 0x8000FF00, 0x000000FF}});
  }
  cases.push_back({"grey 1-bit",
                   pngFile(4, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}),
                   false,
                   {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}});
  cases.push_back({"grey 4-bit",
                   pngFile(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x5F}),
                   false,
                   {0xFF555555, 0xFFFFFFFF}});
  // 16-bit channels round to the nearest 8-bit value: 0x01FF is nearer 2 than 1.
  cases.push_back(
      {"grey 16-bit",
       pngFile(4, 1, PNG_COLOR_TYPE_GRAY, 16, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x01, 0xFF}),
       false,
       {0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF020202}});
  cases.push_back({"grey with alpha",
                   pngFile(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x80, 0xC0, 0}),
                   true,
                   {0x80404040, 0x00C0C0C0}});
  {
    PngFile f = pngFile(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    f.transparentColour = true;
    f.transparent.red = 1;
    f.transparent.green = 2;
    f.transparent.blue = 3;
    cases.push_back({"rgb with tRNS colour", f, true, {0x00010203, 0xFF040506}});
  }
  cases.push_back(
      {"rgba 16-bit",
       pngFile(1, 1, PNG_COLOR_TYPE_RGBA, 16, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80}),
       true,
       {0x80FF0080}});
  {
    // Interlaced: seven passes must come back together in place.
    PngFile f = pngFile(9, 7, PNG_COLOR_TYPE_RGB, 8, {});
    f.interlace = PNG_INTERLACE_ADAM7;
    std::vector<uint32_t> expected;
    for (int i = 0; i < 9 * 7; ++i) {
      const uint8_t r = static_cast<uint8_t>(i * 3), g = static_cast<uint8_t>(255 - i),
                    b = static_cast<uint8_t>(i * 7);
      f.rows.insert(f.rows.end(), {r, g, b});
      expected.push_back(platform::packArgb(255, r, g, b));
    }
    cases.push_back({"rgb interlaced", f, false, expected});
  }
  return cases;
}

TEST(DecodePng, ReadsEveryFormatAsArgb) {
  TempDir dir;
  for (const FormatCase& c : formatCases()) {
    const std::string path = dir.file("format.png");
    writePng(path, c.file);
    platform::Surface out;
    ASSERT_TRUE(platform::decodePng(path, out)) << c.name;
    EXPECT_EQ(out.width, c.file.width) << c.name;
    EXPECT_EQ(out.height, c.file.height) << c.name;
    EXPECT_EQ(out.hasAlpha, c.hasAlpha) << c.name;
    EXPECT_EQ(out.pixels, c.expected) << c.name;
  }
}

uint32_t crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian(out, crc32(out.data() + start, out.size() - start));
}

// A well-formed header (correct CRC) announcing an image of the given size, and no pixels.
std::vector<uint8_t> headerOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  putBigEndian(ihdr, width);
  putBigEndian(ihdr, height);
  ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_RGBA, 0, 0, 0});
  putChunk(bytes, "IHDR", ihdr);
  putChunk(bytes, "IEND", {});
  return bytes;
}

size_t chunkOffset(const std::vector<uint8_t>& bytes, const char* type) {
  const std::string all(bytes.begin(), bytes.end());
  return all.find(type);
}

TEST(DecodePng, RefusesMalformedFilesAndLeavesOutputAlone) {
  TempDir dir;
  platform::Surface good;
  good.width = 16;
  good.height = 16;
  good.hasAlpha = true;
  good.pixels.assign(256, 0x80402010u);
  const std::string goodPath = dir.file("good.png");
  ASSERT_TRUE(platform::encodePng(goodPath, good));
  const std::vector<uint8_t> valid = readBytes(goodPath);
  const size_t idat = chunkOffset(valid, "IDAT");
  ASSERT_NE(idat, std::string::npos);

  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad;
  bad.push_back({"empty", {}});
  bad.push_back({"not a png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}});
  bad.push_back({"truncated in the pixels", {valid.begin(), valid.begin() + idat + 10}});
  bad.push_back({"header CRC flipped", valid});
  bad.back().bytes[29] ^= 0x01;
  bad.push_back({"pixel data corrupted", valid});
  bad.back().bytes[idat + 8] ^= 0x40;
  bad.push_back({"absurd size", headerOnly(100000, 100000)});
  platform::Surface wide;
  wide.width = platform::kMaxPngSide + 1;
  wide.height = 1;
  wide.pixels.assign(static_cast<size_t>(wide.width), 0xFF000000u);
  ASSERT_TRUE(platform::encodePng(dir.file("wide.png"), wide));
  bad.push_back({"well formed but over the side limit", readBytes(dir.file("wide.png"))});

  for (const Bad& b : bad) {
    const std::string path = dir.file("bad.png");
    writeBytes(path, b.bytes);
    platform::Surface out;
    out.width = 3;
    out.pixels = {1, 2, 3};
    EXPECT_FALSE(platform::decodePng(path, out)) << b.name;
    EXPECT_EQ(out.width, 3) << b.name;
    EXPECT_EQ(out.pixels, (std::vector<uint32_t>{1, 2, 3})) << b.name;
  }
  platform::Surface out;
  EXPECT_FALSE(platform::decodePng(dir.file("missing.png"), out));
}

// Bytes this process has read through system calls so far.
long long bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string word;
  long long value = -1;
  while (io >> word && word != "rchar:") {
  }
  io >> value;
  return value;
}

// Decoding stops at the last row: nothing after it is read or inflated. A picture whose rows are
// all there loads even if the file ends early, and one whose image data runs on past its one
// pixel (2 MB of file inflating to 2 GiB) costs no more than its rows.
TEST(DecodePng, StopsAtTheLastRow) {
  TempDir dir;
  platform::Surface good;
  good.width = 16;
  good.height = 16;
  good.pixels.assign(256, 0xFF402010u);
  ASSERT_TRUE(platform::encodePng(dir.file("good.png"), good));
  const std::vector<uint8_t> valid = readBytes(dir.file("good.png"));
  writeBytes(dir.file("no_end.png"), {valid.begin(), valid.end() - 12});
  writeBytes(dir.file("cut_in_end.png"), {valid.begin(), valid.end() - 6});
  struct Case {
    std::string path;
    int width;
    uint32_t pixel;
  };
  const Case cases[] = {
      {dir.file("no_end.png"), 16, 0xFF402010u},
      {dir.file("cut_in_end.png"), 16, 0xFF402010u},
      {VANTOREL_SOURCE_DIR "/tests/app/overlong_pictures/idat_2gib.png", 1, 0xFF000000u},
  };
  constexpr long long kAllowedBytes = 64 * 1024;
  for (const Case& c : cases) {
    platform::Surface out;
    const long long before = bytesRead();
    ASSERT_TRUE(platform::decodePng(c.path, out)) << c.path;
    EXPECT_LT(bytesRead() - before, kAllowedBytes) << c.path;
    EXPECT_EQ(out.width, c.width) << c.path;
    EXPECT_EQ(out.pixels, std::vector<uint32_t>(static_cast<size_t>(c.width) * c.width, c.pixel))
        << c.path;
  }
}

// Interlaced pictures of sizes where some of the seven passes are empty, and one whose noisy
// pixels take several reads: every pixel arrives, so the reader knew which row was the last.
TEST(DecodePng, InterlacedPicturesWithEmptyPasses) {
  TempDir dir;
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 2}, {2, 1}, {1, 9},
                                       {9, 1}, {3, 5}, {8, 8}, {61, 47}};
  for (const auto& [width, height] : sizes) {
    std::vector<uint8_t> rows;
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < static_cast<uint32_t>(width * height); ++i) {
      const auto v = static_cast<uint8_t>((i * 2654435761u) >> 24);
      rows.push_back(v);
      expected.push_back(platform::packArgb(255, v, v, v));
    }
    PngFile f = pngFile(width, height, PNG_COLOR_TYPE_GRAY, 8, rows);
    f.interlace = PNG_INTERLACE_ADAM7;
    const std::string path = dir.file("interlaced.png");
    writePng(path, f);
    platform::Surface out;
    ASSERT_TRUE(platform::decodePng(path, out)) << width << " x " << height;
    EXPECT_EQ(out.pixels, expected) << width << " x " << height;
  }
}

// Only a regular file, or a link to one, is a picture; anything else is a missing one, found
// without opening it. (A FIFO, which would block an open, is tried by the start-up test.)
TEST(DecodePng, OnlyRegularFilesArePictures) {
  TempDir dir;
  platform::Surface picture;
  picture.width = 2;
  picture.height = 1;
  picture.pixels = {0xFF112233u, 0xFF445566u};
  ASSERT_TRUE(platform::encodePng(dir.file("real.png"), picture));
  fs::create_directory(dir.file("folder.png"));
  fs::create_symlink("/dev/zero", dir.file("zero.png"));
  fs::create_symlink(dir.file("folder.png"), dir.file("folder_link.png"));
  fs::create_symlink(dir.file("nothing.png"), dir.file("dangling.png"));
  fs::create_symlink(dir.file("real.png"), dir.file("link.png"));
  for (const char* name : {"folder.png", "zero.png", "folder_link.png", "dangling.png"}) {
    platform::Surface out;
    EXPECT_FALSE(platform::decodePng(dir.file(name), out)) << name;
  }
  platform::Surface out;
  ASSERT_TRUE(platform::decodePng(dir.file("link.png"), out));
  EXPECT_EQ(out.pixels, picture.pixels);
}

TEST(EncodePng, RoundTripsExactlyAndDeterministically) {
  TempDir dir;
  platform::Surface image;
  image.width = 7;
  image.height = 5;
  image.hasAlpha = true;
  for (uint32_t i = 0; i < 35; ++i) {
    // Colour under alpha 0 must survive too: pixels are not premultiplied.
    image.pixels.push_back(platform::packArgb((i * 37) & 0xFF, i * 7, 255 - i, (i * 91) & 0xFF));
  }
  const std::string a = dir.file("a.png");
  const std::string b = dir.file("b.png");
  ASSERT_TRUE(platform::encodePng(a, image));
  ASSERT_TRUE(platform::encodePng(b, image));
  EXPECT_EQ(readBytes(a), readBytes(b));
  EXPECT_EQ(chunkOffset(readBytes(a), "tIME"), std::string::npos);

  platform::Surface back;
  ASSERT_TRUE(platform::decodePng(a, back));
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 5);
  EXPECT_TRUE(back.hasAlpha);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(EncodePng, RefusesWhatItCannotWrite) {
  TempDir dir;
  platform::Surface image;
  image.width = 2;
  image.height = 2;
  image.pixels = {1, 2, 3};  // one short
  EXPECT_FALSE(platform::encodePng(dir.file("short.png"), image));
  EXPECT_FALSE(fs::exists(dir.file("short.png")));
  image.pixels.push_back(4);
  EXPECT_FALSE(platform::encodePng(dir.file("no/such/folder.png"), image));
}

// The kernel's high-water mark of resident memory, restarted at the current size, so a test can
// see how much a call touched at its worst.
void restartPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
// A memory figure of this process: "VmHWM:" (the high-water mark) or "VmRSS:" (now).
long memoryKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == field) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

// Files that claim far more than they hold: chunks declaring 2 GB of text or palette after a few
// bytes, a huge picture with almost no data, a well-formed picture over the pixel budget. Each is
// refused having touched next to no memory.
TEST(DecodePng, HostileFilesAreRefusedCheaply) {
  TempDir dir;
  std::vector<std::string> paths;
  for (const auto& e : fs::directory_iterator(VANTOREL_SOURCE_DIR "/tests/app/hostile_pictures")) {
    paths.push_back(e.path().string());
  }
  ASSERT_GE(paths.size(), 6u);
  // Within the budget but cut short: storage is touched only for rows that arrive.
  std::vector<uint8_t> inBudget = headerOnly(4096, 4096);
  inBudget.resize(inBudget.size() - 12);  // no end chunk: the pixels never come
  paths.push_back(dir.file("in_budget_no_pixels.png"));
  writeBytes(paths.back(), inBudget);

  constexpr long kAllowedKiB = 8 * 1024;
  for (const std::string& path : paths) {
    platform::Surface out;
    restartPeakMemory();
    const long before = memoryKiB("VmRSS:");
    EXPECT_FALSE(platform::decodePng(path, out)) << path;
    EXPECT_LT(memoryKiB("VmHWM:") - before, kAllowedKiB) << path;
    EXPECT_EQ(out.width, 0) << path;
  }
}

// The budget counts pixels, not sides: the cockpit's long compass strip and the largest sheets
// load, and so does anything up to 4096 x 4096 pixels in all.
TEST(DecodePng, PixelBudget) {
  TempDir dir;
  struct Size {
    int width, height;
    bool loads;
  };
  const Size sizes[] = {
      {2000, 20, true},    {1024, 1250, true},  {8192, 2048, true},
      {4097, 4096, false}, {2049, 8192, false}, {8193, 1, false},
  };
  for (const Size& size : sizes) {
    const int rowBytes = (size.width + 7) / 8;
    PngFile f = pngFile(size.width, size.height, PNG_COLOR_TYPE_GRAY, 1,
                        std::vector<uint8_t>(static_cast<size_t>(rowBytes) * size.height, 0xAA));
    const std::string path = dir.file("size.png");
    writePng(path, f);
    platform::Surface out;
    EXPECT_EQ(platform::decodePng(path, out), size.loads) << size.width << " x " << size.height;
    if (size.loads) {
      EXPECT_EQ(out.width, size.width);
      EXPECT_EQ(out.height, size.height);
      EXPECT_EQ(out.pixels.back(), 0xFF000000u);  // the last row arrived whole
    }
  }
}

using LoadGraphTest = RendererTest;

TEST_F(LoadGraphTest, ReadsBackslashPathsAndKeepsAlpha) {
  TempDir dir;
  platform::Surface picture;
  picture.width = 3;
  picture.height = 1;
  picture.hasAlpha = true;
  picture.pixels = {0xFFFF0000, 0x00FFFFFF, 0x800000FF};
  const std::string path = dir.file("pic.png");
  ASSERT_TRUE(platform::encodePng(path, picture));
  std::string windowsStyle = path;
  for (char& ch : windowsStyle) ch = ch == '/' ? '\\' : ch;

  const int handle = LoadGraph(windowsStyle.c_str());
  ASSERT_GE(handle, 0);
  int w = 0, h = 0;
  GetGraphSize(handle, &w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
  fill(back(), 0xFF00FF00);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  DrawGraph(0, 0, handle, TRUE);
  EXPECT_EQ(at(back(), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(at(back(), 1, 0), 0xFF00FF00u);  // transparent pixel left out
  EXPECT_EQ(at(back(), 2, 0), 0xFF007F80u);
  EXPECT_EQ(LoadGraph(dir.file("missing.png").c_str()), -1);
}

TEST_F(LoadGraphTest, PictureWithoutAlphaLoadsOpaque) {
  TempDir dir;
  const std::string path = dir.file("rgb.png");
  writePng(path, pngFile(2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60}));
  const int handle = LoadGraph(path.c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(surface(handle).pixels, (std::vector<uint32_t>{0xFF0A141E, 0xFF28323C}));
  // Drawn with transparency on an alpha screen, it still arrives opaque.
  const int screen = MakeScreen(2, 1, TRUE);
  SetDrawScreen(screen);
  DrawGraph(0, 0, handle, TRUE);
  EXPECT_EQ(surface(screen).pixels, surface(handle).pixels);
}

using ScreenFrameTest = RendererTest;

// The screen as the back ends and the replay's frames get it: the back buffer's own pixels, and
// as a PNG those pixels exactly; with the renderer stopped there is no screen to read.
TEST_F(ScreenFrameTest, IsTheBackBufferAndSavesItExactly) {
  TempDir dir;
  fill(back(), 0xFF102030);
  SetDrawScreen(DX_SCREEN_BACK);
  DrawBox(3, 2, 7, 5, GetColor(200, 100, 50), TRUE);
  const platform::Frame frame = platform::screenFrame();
  EXPECT_EQ(frame.width, kWidth);
  EXPECT_EQ(frame.height, kHeight);
  EXPECT_EQ(frame.pixels, back().pixels.data());
  EXPECT_EQ(frame.at(3, 2), 0xFFC86432u);
  EXPECT_EQ(frame.at(6, 4), 0xFFC86432u);
  EXPECT_EQ(frame.at(7, 4), 0xFF102030u);
  EXPECT_EQ(frame.row(4)[kWidth - 1], 0xFF102030u);

  ASSERT_TRUE(platform::saveScreenPng(dir.file("screen.png")));
  platform::Surface saved;
  ASSERT_TRUE(platform::decodePng(dir.file("screen.png"), saved));
  EXPECT_EQ(saved.width, kWidth);
  EXPECT_EQ(saved.height, kHeight);
  EXPECT_EQ(saved.pixels, back().pixels);

  platform::stopRenderer();
  EXPECT_EQ(platform::screenFrame().width, 0);
  EXPECT_EQ(platform::screenFrame().height, 0);
  platform::startRenderer(kWidth, kHeight);  // as TearDown expects
}

}  // namespace

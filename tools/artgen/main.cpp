// vantorel-artgen OUTDIR [ICONTHEMEDIR]: draws every menu picture the game loads and writes
// them into OUTDIR as PNG, and the desktop icons into ICONTHEMEDIR (a hicolor theme tree). The
// output depends on nothing but this program and the named fonts, so running it twice gives the
// same files.
#include <cairo-svg.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "canvas.h"
#include "pictures.h"

namespace {

struct Picture {
  const char* file;
  int width;
  int height;
  void (*draw)(cairo_t*);
};

// The sizes are the game's: it cuts the sheets into 200 x 50 cells and places the backdrops
// at fixed screen positions.
constexpr Picture kPictures[] = {
    {"allbg.png", 1024, 600, artgen::DrawBackdrop},
    {"title.png", 512, 600, artgen::DrawTitle},
    {"manual.png", 1024, 600, artgen::DrawManual},
    {"config.png", 1024, 600, artgen::DrawKeyConfig},
    {"string.png", 400, 350, artgen::DrawMenuLabels},
    {"constr.png", 400, 550, artgen::DrawActionLabels},
    {"connum.png", 400, 1250, artgen::DrawButtonLabels},
    {"icon.png", 32, 32, artgen::DrawIcon},
    {"flash.png", 1024, 600, artgen::DrawFlash},
    {"radar.png", 140, 140, artgen::DrawRadar},
    {"connect.png", 150, 72, artgen::DrawConnect},
    {"id.png", 100, 20, artgen::DrawLinkId},
    {"situation.png", 114, 32, artgen::DrawSituation},
    {"senjyutuki_ste.png", 200, 198, artgen::DrawMachineDiagram},
    {"senjyutuki_jet.png", 200, 198, artgen::DrawThrusterOverlay},
    {"ag_system.png", 140, 80, artgen::DrawAgSystem},
    {"metergaid.png", 390, 395, artgen::DrawMeterFrame},
    {"speed.png", 78, 18, artgen::DrawSpeedBox},
    {"news.png", 1974, 20, artgen::DrawCompassStrip},
    {"arms_l.png", 376, 156, artgen::DrawLeftArmStrips},
    {"arms_r.png", 376, 156, artgen::DrawRightArmStrips},
    {"armedselection_l.png", 114, 100, artgen::DrawLeftSelection},
    {"armedselection_r.png", 114, 100, artgen::DrawRightSelection},
    {"armsstatus.png", 660, 400, artgen::DrawArmStatus},
    {"bullet36n.png", 36, 36, artgen::DrawPlainBullet},
    {"bullet36l.png", 36, 36, artgen::DrawMarkedBullet},
    {"smook120_0.png", 120, 120, artgen::DrawSmokePuff0},
    {"smook120_1.png", 120, 120, artgen::DrawSmokePuff1},
    {"smook120_2.png", 120, 120, artgen::DrawSmokePuff2},
};

bool WritePicture(const Picture& picture, const std::filesystem::path& dir) {
  artgen::Canvas canvas(picture.width, picture.height);
  if (!canvas.ok()) return false;
  picture.draw(canvas.cr());
  return canvas.WritePng((dir / picture.file).string());
}

// The desktop's icons of the game, by the name the desktop entry gives them: the window icon's
// drawing at the hicolor theme's sizes from 32 to 256 pixels, and as SVG.
constexpr const char* kIconName = "net.vantorel.Vantorel";
constexpr int kIconSizes[] = {32, 48, 64, 128, 256};
constexpr double kIconDesignSize = 32;

bool WriteIconPng(const std::filesystem::path& themeDir, int size) {
  const std::filesystem::path dir =
      themeDir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  artgen::Canvas canvas(size, size);
  if (error || !canvas.ok()) return false;
  cairo_scale(canvas.cr(), size / kIconDesignSize, size / kIconDesignSize);
  artgen::DrawIcon(canvas.cr());
  return canvas.WritePng((dir / (std::string(kIconName) + ".png")).string());
}

bool WriteIconSvg(const std::filesystem::path& themeDir) {
  const std::filesystem::path dir = themeDir / "scalable" / "apps";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return false;
  const std::string path = (dir / (std::string(kIconName) + ".svg")).string();
  cairo_surface_t* surface =
      cairo_svg_surface_create(path.c_str(), kIconDesignSize, kIconDesignSize);
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(surface);
  artgen::DrawIcon(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

int WriteIcons(const std::filesystem::path& themeDir) {
  int failures = WriteIconSvg(themeDir) ? 0 : 1;
  for (const int size : kIconSizes) failures += WriteIconPng(themeDir, size) ? 0 : 1;
  if (failures > 0)
    std::fprintf(stderr, "failed to write %d icon(s) in %s\n", failures, themeDir.c_str());
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTDIR [ICONTHEMEDIR]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  int failures = 0;
  for (const Picture& picture : kPictures) {
    if (!WritePicture(picture, dir)) {
      std::fprintf(stderr, "failed to write %s\n", (dir / picture.file).c_str());
      ++failures;
    }
  }
  if (argc == 3) failures += WriteIcons(argv[2]);
  return failures == 0 ? 0 : 1;
}

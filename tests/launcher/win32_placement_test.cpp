// Where the Windows program puts its window on the screens people have. The program
// declares no DPI awareness, so Windows reports each screen scaled: 1920 x 1080 at 150 %
// is 1280 x 720 to it, and so is the taskbar's 48-pixel height.
#include "win32/placement.hpp"

#include <gtest/gtest.h>

namespace tallimore::win32 {
namespace {

// A client area of 1120 x 860 in a Windows 10/11 frame at 96 dpi: 8 pixels each side and
// below, 31 above (caption and border).
constexpr long clientWidth = 1120;
constexpr long clientHeight = 860;
constexpr long frameWidth = 16;
constexpr long frameHeight = 39;

struct PlacementCase {
  const char *name;
  long screenWidth;
  long screenHeight;
  Box workArea;
  Box expected;
};

TEST(WindowPlacement, Table) {
  const PlacementCase cases[] = {
      // Room enough: centred on the whole screen as ever, then grown by the frame.
      {"1920 x 1080 at 100 %", 1920, 1080, {0, 0, 1920, 1032}, {400, 110, 1536, 1009}},
      {"1920 x 1080 at 100 %, taskbar at the top",
       1920,
       1080,
       {0, 48, 1920, 1080},
       {400, 110, 1536, 1009}},
      {"1920 x 1080 at 100 %, taskbar on the left",
       1920,
       1080,
       {48, 0, 1920, 1080},
       {400, 110, 1536, 1009}},
      {"an odd screen, rounded down", 1601, 1201, {0, 0, 1601, 1201}, {240, 170, 1376, 1069}},
      // The bottom would be under the taskbar: as tall as the work area, at its top.
      {"1920 x 1080 at 125 % (1536 x 864)", 1536, 864, {0, 0, 1536, 816}, {200, 0, 1336, 816}},
      // The title bar would be above the screen.
      {"1920 x 1080 at 150 % (1280 x 720)", 1280, 720, {0, 0, 1280, 672}, {72, 0, 1208, 672}},
      {"1280 x 720 at 100 %", 1280, 720, {0, 0, 1280, 672}, {72, 0, 1208, 672}},
      {"1366 x 768 at 100 %", 1366, 768, {0, 0, 1366, 720}, {115, 0, 1251, 720}},
      {"1366 x 768, taskbar at the top", 1366, 768, {0, 48, 1366, 768}, {115, 48, 1251, 768}},
      {"1366 x 768, taskbar on the left", 1366, 768, {48, 0, 1366, 768}, {139, 0, 1275, 768}},
      // Narrower than the window too: the whole work area.
      {"1920 x 1080 at 175 % (1097 x 617)", 1097, 617, {0, 0, 1097, 569}, {0, 0, 1097, 569}},
      {"1024 x 768 at 100 %", 1024, 768, {0, 0, 1024, 720}, {0, 0, 1024, 720}},
  };
  for (const PlacementCase &c : cases) {
    const Box placed = placeWindow(c.screenWidth, c.screenHeight, c.workArea, clientWidth,
                                   clientHeight, frameWidth, frameHeight);
    EXPECT_EQ(placed, c.expected) << c.name << ": got " << placed.left << "," << placed.top << ","
                                  << placed.right << "," << placed.bottom;
    EXPECT_GE(placed.top, c.workArea.top) << c.name << ": the title bar is on screen";
  }
}

TEST(WindowPlacement, AWindowInsideTheWorkAreaStaysWhereItIs) {
  const Box work{0, 0, 1366, 720};
  EXPECT_EQ(fitInside({10, 20, 1146, 700}, work), (Box{10, 20, 1146, 700}));
  // Touching every edge is inside.
  EXPECT_EQ(fitInside(work, work), work);
  // Small enough but partly off the work area: moved into its middle, size kept.
  EXPECT_EQ(fitInside({-50, 600, 950, 900}, work), (Box{183, 210, 1183, 510}));
}

// The page's narrowest layout takes a client area of 420 x 480.
TEST(WindowPlacement, SmallestWindow) {
  const struct {
    const char *name;
    Box workArea;
    Extent expected;
  } cases[] = {
      {"1920 x 1080 at 100 %", {0, 0, 1920, 1032}, {436, 519}},
      {"1920 x 1080 at 150 % (1280 x 720)", {0, 0, 1280, 672}, {436, 519}},
      // A work area lower than that: the whole window must still fit inside it.
      {"1024 x 768 at 175 % (585 x 438)", {0, 0, 585, 411}, {436, 411}},
      {"a narrow portrait work area", {0, 40, 400, 1000}, {400, 519}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(smallestWindow(420, 480, frameWidth, frameHeight, c.workArea), c.expected) << c.name;
}

TEST(WindowPlacement, CentringRoundsDown) {
  EXPECT_EQ(centred(1601, 1120), 240);
  EXPECT_EQ(centred(1120, 1120), 0);
  EXPECT_EQ(centred(720, 860), -70);
  EXPECT_EQ(centred(719, 860), -71);
}

} // namespace
} // namespace tallimore::win32

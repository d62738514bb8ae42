// Layered windows on the headless screen: every way a test or the program reads what the screen
// shows (the screen capture, the desktop DC that the screenshot reads, the capture of the layered
// window) composes the layered window over what lies beneath it when it reads, so that a change
// beneath shows through at once.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/LayeredScreenCases.h"
#include "tests/platform/PaintTestSupport.h"

namespace {

using painttest::Make;
using painttest::Pump;

class LayeredScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartDisplay(platform::DisplayBackend::HEADLESS);
    painttest::RegisterClasses();
  }
  void TearDown() override {
    Pump();
    painttest::TheLog().Clear();
  }
};

COLORREF FromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

TEST_F(LayeredScreen, TheScreenCaptureShowsWhatLiesBeneathNow) {
  layeredcases::RunAll(layeredcases::Anywhere([](POINT at, COLORREF) {
                         std::vector<uint32_t> px;
                         int w = 0, h = 0;
                         if (!platform::CaptureScreen(px, w, h) || at.x >= w || at.y >= h) return CLR_INVALID;
                         return FromPixel(px[static_cast<size_t>(at.y) * static_cast<size_t>(w) + at.x]);
                       }),
                       [] { Pump(); });
}

// The screenshot reads the screen through the desktop DC.
TEST_F(LayeredScreen, TheDesktopDcShowsWhatLiesBeneathNow) {
  layeredcases::RunAll(layeredcases::Anywhere([](POINT at, COLORREF) {
                         HDC screen = GetDC(nullptr);
                         const COLORREF c = GetPixel(screen, at.x, at.y);
                         ReleaseDC(nullptr, screen);
                         return c;
                       }),
                       [] { Pump(); });
}

TEST_F(LayeredScreen, TheLayeredWindowsCaptureShowsWhatLiesBeneathNow) {
  layeredcases::RunAll(
      [](HWND top, POINT at, COLORREF) {
        RECT rc{};
        GetWindowRect(top, &rc);
        return painttest::PixelAt(top, at.x - rc.left, at.y - rc.top);
      },
      [] { Pump(); });
}

}  // namespace

// Layered windows on the headless screen: every way a test or the program reads what the screen
// shows (the screen capture, the desktop DC that the screenshot reads, the capture of the layered
// window) composes the layered window over what lies beneath it when it reads, so that a change
// beneath shows through at once. Hit testing passes through where a layered window shows
// nothing of its own.
#include <gtest/gtest.h>

#include <functional>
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

// The mouse goes through a layered window where it shows nothing of its own: a pixel of its colour
// key, or a pixel of its picture whose alpha is zero. A translucent pixel of a picture lets
// nothing through, nor does a constant opacity, however low. WindowFromPoint and a click agree.
TEST_F(LayeredScreen, TheMouseGoesThroughWhereALayeredWindowShowsNothing) {
  const RECT area{400, 300, 480, 340};
  // The left half of each layered window is clear, keyed or faint; its right half is shown.
  const POINT left{area.left + 10, area.top + 20}, right{area.left + 60, area.top + 20};
  auto plain = [&](COLORREF colour) {
    return Make(WS_POPUP | WS_VISIBLE, area.left, area.top, 80, 40, nullptr, colour, WS_EX_LAYERED);
  };
  struct Case {
    const char* what;
    std::function<HWND()> make;  // the layered window, over the window beneath
    bool leftGoesThrough;
  } const cases[] = {
      {"per-pixel alpha, left half clear",
       [&] {
         HWND w = Make(WS_POPUP | WS_VISIBLE, area.left, area.top, 80, 40, nullptr, 0, WS_EX_LAYERED, "PaintedBare");
         Pump();
         painttest::Picture picture(80, 40, 0);
         for (int y = 0; y < 40; ++y) {
           for (int x = 40; x < 80; ++x) picture.bits[y * 80 + x] = 0x40404040u;
         }
         POINT from{0, 0};
         SIZE size{80, 40};
         BLENDFUNCTION blend{AC_SRC_OVER, 0, 254, AC_SRC_ALPHA};
         EXPECT_TRUE(UpdateLayeredWindow(w, nullptr, nullptr, &size, picture.dc, &from, 0, &blend, ULW_ALPHA));
         return w;
       },
       true},
      {"per-pixel alpha, left half faint",
       [&] {
         HWND w = Make(WS_POPUP | WS_VISIBLE, area.left, area.top, 80, 40, nullptr, 0, WS_EX_LAYERED, "PaintedBare");
         Pump();
         painttest::Picture picture(80, 40, 0x01010101u);
         POINT from{0, 0};
         SIZE size{80, 40};
         BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
         EXPECT_TRUE(UpdateLayeredWindow(w, nullptr, nullptr, &size, picture.dc, &from, 0, &blend, ULW_ALPHA));
         return w;
       },
       false},
      {"colour key on the left, a child on the right",
       [&] {
         HWND w = plain(RGB(255, 0, 255));
         Make(WS_CHILD | WS_VISIBLE, 40, 0, 40, 40, w, RGB(0, 0, 200));
         Pump();
         EXPECT_TRUE(SetLayeredWindowAttributes(w, RGB(255, 0, 255), 255, LWA_COLORKEY));
         return w;
       },
       true},
      {"constant opacity",
       [&] {
         HWND w = plain(RGB(0, 0, 200));
         Pump();
         EXPECT_TRUE(SetLayeredWindowAttributes(w, 0, 1, LWA_ALPHA));
         return w;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND beneath = Make(WS_POPUP | WS_VISIBLE, area.left - 10, area.top - 10, 100, 60, nullptr, RGB(200, 0, 0));
    Pump();
    HWND layered = c.make();
    Pump();
    HWND shown = WindowFromPoint(right);
    EXPECT_TRUE(shown == layered || GetParent(shown) == layered);
    EXPECT_EQ(c.leftGoesThrough ? beneath : layered, WindowFromPoint(left));
    for (POINT at : {left, right}) {
      painttest::TheLog().Clear();
      platform::InjectMouseMove(at);
      platform::InjectMouseButton(0, true, at);
      platform::InjectMouseButton(0, false, at);
      Pump();
      HWND clicked = nullptr;
      for (const painttest::Seen& s : painttest::TheLog().seen) {
        if (s.message == WM_LBUTTONDOWN) clicked = s.hwnd;
      }
      EXPECT_EQ(WindowFromPoint(at), clicked);
    }
    DestroyWindow(layered);
    DestroyWindow(beneath);
    Pump();
  }
}

}  // namespace

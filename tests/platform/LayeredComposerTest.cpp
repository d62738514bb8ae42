// The layered windows' pictures that a display of windows of their own shows (the SDL backend),
// kept by the composer from what the window layer tells the display: a sink like the SDL
// display's stages each composed part into the layered window's shown picture, and the cases read
// that picture. Nothing is composed again unless the composer asks for it, so a change beneath
// that it misses leaves the old picture showing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/RectUtil.h"
#include "platform/display/LayeredComposer.h"
#include "tests/platform/LayeredScreenCases.h"
#include "tests/platform/PaintTestSupport.h"

namespace {

using painttest::Pump;

class ShownPictures : public platform::DisplaySink {
 public:
  void TopLevelChanged() override {
    std::lock_guard<std::mutex> g(m_lock);
    Stage(m_composer.TopLevelChanged());
  }
  void SurfaceChanged(HWND window, const RECT* rects, size_t count) override {
    std::lock_guard<std::mutex> g(m_lock);
    bool layered = false;
    Stage(m_composer.SurfaceChanged(window, rects, count, &layered));
  }
  // The areas staged since the last call, as window and rectangle in window coordinates.
  std::vector<std::pair<HWND, RECT>> TakeStaged() {
    std::lock_guard<std::mutex> g(m_lock);
    return std::move(m_staged);
  }
  // The pixel of a layered window's shown picture at a point of the window.
  COLORREF At(HWND window, POINT at) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_shown.find(window);
    if (it == m_shown.end() || at.x < 0 || at.y < 0 || at.x >= it->second.width || at.y >= it->second.height) {
      return CLR_INVALID;
    }
    const uint32_t p = it->second.pixels[static_cast<size_t>(at.y) * it->second.width + at.x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  struct Shown {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
  };
  void Stage(std::vector<platform::LayeredComposer::Part> parts) {
    for (platform::LayeredComposer::Part& part : parts) {
      Shown& s = m_shown[part.hwnd];
      if (s.width != part.width || s.height != part.height) {
        const RECT whole{0, 0, part.width, part.height};
        if (!EqualRect(&part.area, &whole) && !m_composer.Whole(part.hwnd, part)) continue;
        s.width = part.width;
        s.height = part.height;
        s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
      }
      m_staged.emplace_back(part.hwnd, part.area);
      const int width = RectWidth(part.area);
      for (int y = part.area.top; y < part.area.bottom; ++y) {
        std::copy_n(&part.pixels[static_cast<size_t>(y - part.area.top) * width], width,
                    &s.pixels[static_cast<size_t>(y) * s.width + part.area.left]);
      }
    }
  }
  std::mutex m_lock;
  platform::LayeredComposer m_composer;
  std::map<HWND, Shown> m_shown;
  std::vector<std::pair<HWND, RECT>> m_staged;
};

std::vector<LONG> Box(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

TEST(LayeredComposer, ComposesAgainWhatAChangeBeneathTouches) {
  platform::StartDisplay(platform::DisplayBackend::HEADLESS);
  auto shown = std::make_shared<ShownPictures>();
  platform::SetDisplaySink(shown);
  layeredcases::RunAll(
      [&](HWND top, POINT at, COLORREF) {
        RECT rc{};
        GetWindowRect(top, &rc);
        return shown->At(top, POINT{at.x - rc.left, at.y - rc.top});
      },
      [] { Pump(); });
  platform::SetDisplaySink(nullptr);
}

// Only what a change touched is composed again: the part of the layered window over a window
// painted beneath it, or over the places a window beneath left and took; a change away from the
// layered window composes nothing. A layered window shown or moved is composed whole.
TEST(LayeredComposer, ComposesOnlyWhatAChangeTouched) {
  platform::StartDisplay(platform::DisplayBackend::HEADLESS);
  auto shown = std::make_shared<ShownPictures>();
  platform::SetDisplaySink(shown);
  using painttest::Make;
  HWND floor = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, RGB(0, 160, 0));
  HWND small = Make(WS_POPUP | WS_VISIBLE, 120, 110, 30, 20, nullptr, RGB(200, 0, 0));
  HWND aside = Make(WS_POPUP | WS_VISIBLE, 300, 200, 30, 20, nullptr, RGB(200, 200, 0));
  HWND layered = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 60, nullptr, RGB(0, 0, 200), WS_EX_LAYERED);
  SetWindowPos(small, aside, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
  Pump();
  shown->TakeStaged();
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::pair<HWND, std::vector<LONG>>> staged;
  } const steps[] = {
      {"the small window painted again", [&] { RedrawWindow(small, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); },
       {{layered, {20, 10, 50, 30}}}},
      {"the small window moved inside", [&] { MoveWindow(small, 160, 130, 30, 20, TRUE); },
       {{layered, {20, 10, 90, 50}}}},
      {"a window away from it painted again and moved",
       [&] {
         RedrawWindow(aside, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
         MoveWindow(aside, 310, 210, 30, 20, TRUE);
       },
       {}},
      {"the layered window moved", [&] { MoveWindow(layered, 90, 100, 100, 60, TRUE); }, {{layered, {0, 0, 100, 60}}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Pump();
    std::vector<std::pair<HWND, std::vector<LONG>>> staged;
    for (const auto& [hwnd, area] : shown->TakeStaged()) staged.emplace_back(hwnd, Box(area));
    EXPECT_EQ(step.staged, staged);
  }
  for (HWND w : {layered, aside, small, floor}) DestroyWindow(w);
  Pump();
  platform::SetDisplaySink(nullptr);
}

}  // namespace

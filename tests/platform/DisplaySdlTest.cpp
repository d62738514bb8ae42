// The SDL2 backend on a real X server: starts Xvfb on a free display, shows a painted window
// through SDL, and reads the screen back with xwd to check a few pixels.
#include <gtest/gtest.h>
#include <signal.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>

#include <cstring>

#include "platform/kernel/Kernel.h"
#include "tests/platform/LayeredScreenCases.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XServer.h"

// The X and SDL libraries keep allocations for the life of the process; they are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libSDL2\nleak:libxcb\nleak:libdbus\nleak:libXext\nleak:libXcursor\nleak:libXi\n"
         "leak:libXrandr\nleak:libXinerama\nleak:libXss\nleak:libXxf86vm\nleak:libXfixes\nleak:libXrender\n"
         "leak:libudev\nleak:libibus\n";
}

using namespace painttest;
using testsupport::OnPath;
using testsupport::ReadScreen;
using Dump = testsupport::ScreenDump;

namespace {

// Whether the process maps X shared memory, where SDL keeps a window's pixels of its own on an X
// server when it makes them.
bool MapsSharedMemory() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/SYSV") != std::string::npos) return true;
  }
  return false;
}

// SDL loads the X libraries itself and unloads them when it quits; kept loaded, their own
// allocations keep their names, which the suppressions above need.
void PinXLibraries() {
  for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                          "libXinerama.so.1", "libXss.so.1", "libXxf86vm.so.1", "libXfixes.so.3", "libXrender.so.1",
                          "libdbus-1.so.3", "libudev.so.1", "libibus-1.0.so.5"}) {
    dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  }
}

// A 640 x 480 Xvfb with the SDL display started on it. The display goes before the server:
// Xlib ends the process when its server disappears under it.
class SdlDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xwd")) GTEST_SKIP() << "Xvfb or xwd is not installed (scripts/packages.txt)";
    PinXLibraries();
    ASSERT_TRUE(server.Start(640, 480));
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("PXQD_DISPLAY", "sdl", 1);
    ASSERT_EQ(platform::DisplayBackend::SDL, platform::StartDisplay());
  }
  void TearDown() override { platform::StopDisplay(); }

  testsupport::Xvfb server;
};

TEST_F(SdlDisplay, ShowsAPaintedWindowOnARealXServer) {
  // The screen size comes from the display.
  EXPECT_EQ(640, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(480, GetSystemMetrics(SM_CYSCREEN));

  // The window clips its child: its own painting reaches the screen as the rectangles around the
  // child, each of which must arrive.
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 30, 120, 80, nullptr, RGB(255, 0, 0));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, top, RGB(0, 0, 255));
  ASSERT_NE(nullptr, child);
  // Paint, then wait until the pixels are on the X server.
  // Each wait lasts until what it waits for has happened; its limit only ends a wait for
  // something that never comes, so a loaded machine makes the test longer, never wrong.
  Dump screen;
  bool seen = testsupport::WaitFor([&] {
    Pump();
    if (platform::PresentCount() == 0) return false;
    return ReadScreen(server.Name(), &screen) && screen.At(40 + 100, 30 + 60) == RGB(255, 0, 0) &&
           screen.At(40 + 5, 30 + 5) == RGB(255, 0, 0) && screen.At(40 + 80, 30 + 20) == RGB(255, 0, 0) &&
           screen.At(40 + 15, 30 + 15) == RGB(0, 0, 255);
  }, testsupport::PROCESS_WAIT_MS, 30);
  ASSERT_TRUE(seen) << "the window's pixels never reached the screen: presented " << platform::PresentCount()
                    << " times, screen " << screen.width << "x" << screen.height << ", pixel "
                    << (screen.width ? screen.At(140, 90) : 0) << ", masks " << screen.red << " " << screen.green << " "
                    << screen.blue;
  EXPECT_EQ(640, screen.width);
  // The window's picture is held once, in the program's own surface: SDL makes no copy of it.
  EXPECT_FALSE(MapsSharedMemory()) << "SDL holds the window's pixels as well";
  EXPECT_NE(RGB(255, 0, 0), screen.At(20, 20));   // outside the window
  EXPECT_NE(RGB(255, 0, 0), screen.At(170, 60));  // right of it

  // Keys and text as SDL reports them become key messages and GBK characters for the focus.
  SetFocus(child);
  Pump();
  TheLog().Clear();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_a;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  strcpy(text.text.text, "\xE4\xB8\xAD");  // UTF-8 of the character GBK writes D6 D0
  SDL_PushEvent(&text);
  std::string chars;
  testsupport::WaitFor([&] {
    Pump();
    chars.clear();
    for (const Seen& s : TheLog().seen) {
      if (s.message == WM_CHAR && s.hwnd == child) chars += static_cast<char>(s.wParam);
    }
    return chars.size() >= 3;
  }, testsupport::PROCESS_WAIT_MS, 10);
  EXPECT_EQ(std::string("a\xD6\xD0"), chars);

  // Moving the window moves it on the screen.
  MoveWindow(top, 300, 200, 120, 80, TRUE);
  seen = testsupport::WaitFor([&] {
    Pump();
    return ReadScreen(server.Name(), &screen) && screen.At(300 + 100, 200 + 60) == RGB(255, 0, 0) &&
           screen.At(40 + 100, 30 + 60) != RGB(255, 0, 0);
  }, testsupport::PROCESS_WAIT_MS, 30);
  EXPECT_TRUE(seen) << "the moved window did not show at its new place";
  // A larger window gets new pixels from SDL; it shows whole, the part it grew by included.
  MoveWindow(top, 300, 200, 200, 120, TRUE);
  seen = testsupport::WaitFor([&] {
    Pump();
    return ReadScreen(server.Name(), &screen) && screen.At(300 + 180, 200 + 110) == RGB(255, 0, 0) &&
           screen.At(300 + 100, 200 + 60) == RGB(255, 0, 0) && screen.At(300 + 15, 200 + 15) == RGB(0, 0, 255);
  }, testsupport::PROCESS_WAIT_MS, 30);
  EXPECT_TRUE(seen) << "the resized window did not show whole";
  EXPECT_FALSE(MapsSharedMemory()) << "SDL holds the window's pixels as well";
  DestroyWindow(top);
  Pump();
  platform::StopDisplay();
}

// Layered windows on a real X server: the SDL display shows a layered window composed over the
// program's windows beneath it, and composes it again whenever what lies beneath changes, so the
// screen under the layered window shows the windows as they are now, not as they were when the
// layered window was last painted.
TEST_F(SdlDisplay, LayeredWindowsShowWhatLiesBeneathNowOnARealXServer) {
  // The screen is read until it shows what the case expects; a screen that never does fails the
  // case with what it showed last.
  layeredcases::RunAll(layeredcases::Anywhere([&](POINT at, COLORREF expected) {
                         COLORREF seen = CLR_INVALID;
                         testsupport::WaitFor([&] {
                           Pump();
                           Dump screen;
                           if (!ReadScreen(server.Name(), &screen)) return false;
                           seen = screen.At(at.x, at.y);
                           return seen == expected;
                         }, testsupport::PROCESS_WAIT_MS, 10);
                         return seen;
                       }),
                       [] { Pump(); });
  platform::StopDisplay();
}

}  // namespace

// A real X server for tests that show windows: an Xvfb of the test's own on a display number it
// picks itself, the screen read back with xwd, and the programs that type and save pictures there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Whether the program is found on the PATH.
bool OnPath(const char* program);

// An Xvfb server on a display number that it picks itself; stopped when the object goes. The
// server chooses the number and reports it once it listens, so that tests run at the same time on
// one machine never take the same display.
class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Start(int width, int height);
  // ":N"
  std::string Name() const { return ":" + std::to_string(m_display); }

 private:
  int m_display = -1;
  pid_t m_pid = -1;
};

// The root window as xwd dumps it: pixels and the masks to read them with.
struct ScreenDump {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t red = 0, green = 0, blue = 0;

  // The pixel as RGB(r, g, b).
  uint32_t At(int x, int y) const;
  // How many colours the rectangle (right and bottom excluded, cut to the screen) shows.
  size_t ColoursIn(int left, int top, int right, int bottom) const;
};

// Reads the screen of the display; false when xwd is missing or fails.
bool ReadScreen(const std::string& display, ScreenDump* out);
// Saves the screen of the display as a PNG file (xwd and ImageMagick's convert).
bool SaveScreenPng(const std::string& display, const std::string& path);

}  // namespace testsupport

#include "tests/support/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace testsupport {

bool OnPath(const char* program) {
  const char* path = getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool Xvfb::Start(int width, int height) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(ready[1]);
  m_pid = fork();
  if (m_pid == 0) {
    close(ready[0]);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(ready[1]);
  if (m_pid < 0) {
    close(ready[0]);
    return false;
  }
  // The number arrives as a line once the server listens; the pipe closes without one when the
  // server fails to start.
  std::string number;
  char c = 0;
  for (;;) {
    const ssize_t got = read(ready[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  m_display = std::stoi(number);
  return true;
}

Xvfb::~Xvfb() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
}

uint32_t ScreenDump::At(int x, int y) const {
  uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  auto channel = [p](uint32_t mask) {
    if (!mask) return 0u;
    int shift = __builtin_ctz(mask);
    return ((p & mask) >> shift) & 0xFFu;
  };
  return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

size_t ScreenDump::ColoursIn(int left, int top, int right, int bottom) const {
  std::set<uint32_t> seen;
  for (int y = std::max(0, top); y < std::min(bottom, height); ++y) {
    for (int x = std::max(0, left); x < std::min(right, width); ++x) seen.insert(At(x, y));
  }
  return seen.size();
}

bool ReadScreen(const std::string& display, ScreenDump* out) {
  std::string file = "/tmp/pxqd-xwd-" + std::to_string(getpid()) + ".xwd";
  std::string cmd = "xwd -root -silent -display " + display + " -out " + file;
  if (system(cmd.c_str()) != 0) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(file.c_str());
  if (data.size() < 100) return false;
  auto field = [&](int i) {
    const unsigned char* b = &data[static_cast<size_t>(i) * 4];
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
  };
  uint32_t headerSize = field(0);
  uint32_t width = field(4), height = field(5), byteOrder = field(7), bpp = field(11), bytesPerLine = field(12);
  uint32_t ncolors = field(19);
  if ((bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 10000 || height > 10000) return false;
  uint32_t bytes = bpp / 8;
  size_t offset = headerSize + static_cast<size_t>(ncolors) * 12;
  if (data.size() < offset + static_cast<size_t>(bytesPerLine) * height) return false;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->red = field(14);
  out->green = field(15);
  out->blue = field(16);
  out->pixels.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* b = &data[offset + static_cast<size_t>(y) * bytesPerLine + x * bytes];
      uint32_t p = 0;
      for (uint32_t i = 0; i < bytes; ++i) {
        // LSBFirst (0) puts the low byte first.
        uint32_t byte = byteOrder == 0 ? b[bytes - 1 - i] : b[i];
        p = p << 8 | byte;
      }
      out->pixels[static_cast<size_t>(y) * width + x] = p;
    }
  }
  return true;
}

bool SaveScreenPng(const std::string& display, const std::string& path) {
  std::string cmd = "xwd -root -silent -display " + display + " | convert xwd:- png:'" + path + "'";
  return system(cmd.c_str()) == 0;
}

}  // namespace testsupport

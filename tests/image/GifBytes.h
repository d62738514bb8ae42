// Small GIF files written byte by byte, for the tests and the benchmarks that need a file whose
// every block is known: one-pixel frames, each with a colour table of its own.
#pragma once

#include <vector>

#include "platform/base/WinTypes.h"

namespace codectest {

// `frames` frames of one pixel on a screen of width x height without a global colour table (or
// with one of black and white), as a writer makes them that gives each frame its own two
// colours: a loop extension, then for each frame a graphic control block (delay 5), the frame at
// (f * 13 % width, f * 7 % height) with a local table of black and a colour of its own, and pixel
// index 1. 29 bytes a frame.
inline std::vector<BYTE> OnePixelFramesWithOwnTables(int width, int height, int frames, bool globalTable = false) {
  std::vector<BYTE> g = {'G', 'I', 'F', '8', '9', 'a', BYTE(width & 0xFF), BYTE(width >> 8),
                         BYTE(height & 0xFF), BYTE(height >> 8), BYTE(globalTable ? 0x80 : 0), 0, 0};
  if (globalTable) g.insert(g.end(), {0, 0, 0, 255, 255, 255});
  const BYTE loop[] = {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  g.insert(g.end(), loop, loop + sizeof(loop));
  for (int f = 0; f < frames; ++f) {
    const int left = f * 13 % width, top = f * 7 % height;
    const BYTE gce[] = {'!', 0xF9, 4, 0, 5, 0, 0, 0};
    g.insert(g.end(), gce, gce + sizeof(gce));
    // The descriptor with a local table of two entries, the table, then clear, index 1 and end
    // at three bits each (LZW minimum code size 2).
    const BYTE frame[] = {',',  BYTE(left & 0xFF), BYTE(left >> 8), BYTE(top & 0xFF), BYTE(top >> 8), 1, 0, 1, 0, 0x80,
                          0,    0,                 0,               BYTE(f * 2),      BYTE(255 - f),  90,
                          2,    2,                 0x4C,            0x01,             0};
    g.insert(g.end(), frame, frame + sizeof(frame));
  }
  g.push_back(';');
  return g;
}

}  // namespace codectest

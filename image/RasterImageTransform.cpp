// Flips and quarter turns of CRasterImage, used by the decoders to bring a picture upright.
#include <algorithm>
#include <cstring>

#include "image/RasterImage.h"

// A flip and a mirror move pixels within the picture's own rows, so that bringing a decoded
// picture upright holds nothing beside it: a decoder's check before the picture is made counts the
// picture, and a buffer of a row of a very wide picture, or a second copy, would be memory beyond
// it.

void CRasterImage::FlipRows(BYTE* rows, size_t rowBytes, DWORD height) {
  // Two rows change places a piece at a time through a buffer on the stack, with block copies.
  BYTE piece[4096];
  for (DWORD i = 0; i < height / 2; i++) {
    BYTE* a = rows + static_cast<size_t>(i) * rowBytes;
    BYTE* b = rows + static_cast<size_t>(height - 1 - i) * rowBytes;
    for (size_t at = 0; at < rowBytes; at += sizeof(piece)) {
      const size_t n = std::min(sizeof(piece), rowBytes - at);
      memcpy(piece, a + at, n);
      memcpy(a + at, b + at, n);
      memcpy(b + at, piece, n);
    }
  }
}

bool CRasterImage::Flip(bool flipSelection, bool flipAlpha) {
  if (!m_dib || !m_info.pixels) return false;
  FlipRows(m_info.pixels, m_info.effWidth, GetHeight());
  if (flipSelection) SelectionFlip();
  if (flipAlpha) AlphaFlip();
  return true;
}

bool CRasterImage::Mirror(bool mirrorSelection, bool mirrorAlpha) {
  if (!m_dib || !m_info.pixels) return false;
  const long width = m_header.biWidth;
  const long height = m_header.biHeight;
  const size_t effWidth = m_info.effWidth;
  for (long y = 0; y < height; y++) {
    BYTE* row = m_info.pixels + static_cast<size_t>(y) * effWidth;
    switch (m_header.biBitCount) {
      case 24:
        for (BYTE *a = row, *b = row + (width - 1) * 3; a < b; a += 3, b -= 3) {
          const BYTE blue = a[0], green = a[1], red = a[2];
          a[0] = b[0];
          a[1] = b[1];
          a[2] = b[2];
          b[0] = blue;
          b[1] = green;
          b[2] = red;
        }
        break;
      case 8:
        std::reverse(row, row + width);
        break;
      default:
        // Pixels of 1 and 4 bits share bytes: they change places by their palette indices.
        for (long x = 0, r = width - 1; x < r; x++, r--) {
          const BYTE left = GetPixelIndexUnchecked(x, y);
          SetPixelIndexUnchecked(x, y, GetPixelIndexUnchecked(r, y));
          SetPixelIndexUnchecked(r, y, left);
        }
        break;
    }
  }
  if (mirrorSelection) SelectionMirror();
  if (mirrorAlpha) AlphaMirror();
  // The kept frames are let go, as a turn lets them go; the count of frames the file has stays.
  const LONG frames = m_info.numFrames;
  DestroyFrames();
  m_info.numFrames = frames;
  return true;
}

bool CRasterImage::RotateLeft(CRasterImage* destination) {
  return Rotate(destination, true);
}

bool CRasterImage::RotateRight(CRasterImage* destination) {
  return Rotate(destination, false);
}

bool CRasterImage::Rotate(CRasterImage* destination, bool left) {
  if (!m_dib || !m_info.pixels) return false;
  const long oldWidth = m_header.biWidth;
  const long oldHeight = m_header.biHeight;
  CRasterImage turned;
  turned.CopyInfo(*this);
  if (!turned.Create(static_cast<DWORD>(oldHeight), static_cast<DWORD>(oldWidth), GetBpp(),
                     GetType())) {
    return Fail(turned.GetLastError());
  }
  turned.SetPalette(GetPalette(), 256);
  if (m_alpha && !turned.AlphaCreate()) return false;
  if (m_selection && !turned.SelectionCreate()) return false;
  const long newWidth = oldHeight;
  const long newHeight = oldWidth;
  // new (x, y) takes old (ox, oy).
  auto source = [&](long x, long y, long* ox, long* oy) {
    if (left) {
      *ox = y;
      *oy = oldHeight - 1 - x;
    } else {
      *ox = oldWidth - 1 - y;
      *oy = x;
    }
  };
  const WORD bpp = GetBpp();
  if (bpp == 1) {
    // The new pixels start cleared (Create zeroes them); each set bit is ORed in.
    for (long oy = 0; oy < oldHeight; oy++) {
      for (long ox = 0; ox < oldWidth; ox++) {
        if (!GetPixelIndexUnchecked(ox, oy)) continue;
        long x = left ? oldHeight - 1 - oy : oy;
        long y = left ? ox : oldWidth - 1 - ox;
        BYTE* row = turned.m_info.pixels + static_cast<size_t>(y) * turned.m_info.effWidth;
        row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
      }
    }
  } else {
    // Blocks of 64 x 64 new pixels keep both the source rows and the destination columns in a
    // small working set. Within a block each new row is written left to right from one column of
    // the old picture, walked by a fixed step through its rows, with no call per pixel.
    const long BLOCK = 64;
    const size_t oldStride = m_info.effWidth;
    const size_t newStride = turned.m_info.effWidth;
    for (long bx = 0; bx < newWidth; bx += BLOCK) {
      for (long by = 0; by < newHeight; by += BLOCK) {
        long xEnd = bx + BLOCK < newWidth ? bx + BLOCK : newWidth;
        long yEnd = by + BLOCK < newHeight ? by + BLOCK : newHeight;
        for (long y = by; y < yEnd; y++) {
          long ox, oy;
          source(bx, y, &ox, &oy);
          // Along a new row the old row moves by one each step (down when turning left); the
          // old column stays.
          const ptrdiff_t step = left ? -static_cast<ptrdiff_t>(oldStride) : static_cast<ptrdiff_t>(oldStride);
          if (bpp == 24) {
            const BYTE* from = m_info.pixels + static_cast<size_t>(oy) * oldStride + static_cast<size_t>(ox) * 3;
            BYTE* to = turned.m_info.pixels + static_cast<size_t>(y) * newStride + static_cast<size_t>(bx) * 3;
            for (long x = bx; x < xEnd; x++, from += step, to += 3) {
              to[0] = from[0];
              to[1] = from[1];
              to[2] = from[2];
            }
          } else if (bpp == 8) {
            const BYTE* from = m_info.pixels + static_cast<size_t>(oy) * oldStride + static_cast<size_t>(ox);
            BYTE* to = turned.m_info.pixels + static_cast<size_t>(y) * newStride + static_cast<size_t>(bx);
            for (long x = bx; x < xEnd; x++, from += step) *to++ = *from;
          } else {
            for (long x = bx; x < xEnd; x++) {
              source(x, y, &ox, &oy);
              turned.SetPixelIndexUnchecked(x, y, GetPixelIndexUnchecked(ox, oy));
            }
          }
        }
      }
    }
  }
  // The alpha and selection layers are one byte a pixel without padding: the same walk.
  auto turnLayer = [&](const BYTE* from, BYTE* to) {
    const ptrdiff_t step = left ? -static_cast<ptrdiff_t>(oldWidth) : static_cast<ptrdiff_t>(oldWidth);
    const long BLOCK = 64;
    for (long bx = 0; bx < newWidth; bx += BLOCK) {
      const long xEnd = bx + BLOCK < newWidth ? bx + BLOCK : newWidth;
      for (long y = 0; y < newHeight; y++) {
        long ox, oy;
        source(bx, y, &ox, &oy);
        const BYTE* f = from + static_cast<size_t>(oy) * oldWidth + ox;
        BYTE* t = to + static_cast<size_t>(y) * newWidth + bx;
        for (long x = bx; x < xEnd; x++, f += step) *t++ = *f;
      }
    }
  };
  if (m_alpha) turnLayer(m_alpha, turned.m_alpha);
  if (m_selection) turnLayer(m_selection, turned.m_selection);
  if (m_selection) {
    // The box follows the same mapping; its edges are exclusive on the right and the top.
    const RECT& b = m_info.selectionBox;
    RECT& n = turned.m_info.selectionBox;
    if (left) {
      n.left = oldHeight - b.top;
      n.right = oldHeight - b.bottom;
      n.bottom = b.left;
      n.top = b.right;
    } else {
      n.left = b.bottom;
      n.right = b.top;
      n.bottom = oldWidth - b.right;
      n.top = oldWidth - b.left;
    }
  }
  (destination ? destination : this)->Transfer(turned, true);
  return true;
}

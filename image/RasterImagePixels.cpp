// Palette, pixel, transparency, alpha-layer and selection-mask operations of CRasterImage. The
// engine's resource loader reads every decoded picture through these, so their results for
// points outside the image and for images without a palette are part of the contract.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/RasterImage.h"

// ---- Palette ----

RGBQUAD* CRasterImage::GetPalette() const {
  // The palette, when there is one, starts right after the header's biSize bytes in the same block
  // as the pixels. A biClrUsed of zero means true colour with no palette, and every palette method
  // below does nothing or returns a default in that case.
  if (!m_dib || m_header.biClrUsed == 0) return nullptr;
  return reinterpret_cast<RGBQUAD*>(m_dib + m_header.biSize);
}

// An index at or past biClrUsed, or an image without a palette, gives all-zero black with a zero
// reserved byte rather than reading past the palette.
RGBQUAD CRasterImage::GetPaletteColor(BYTE index) const {
  RGBQUAD colour = {0, 0, 0, 0};
  RGBQUAD* palette = GetPalette();
  if (palette && index < m_header.biClrUsed) colour = palette[index];
  return colour;
}

// An index outside the palette is ignored, but the nearest-colour cache is dropped either way, so
// GetNearestIndex never answers from a stale palette.
void CRasterImage::SetPaletteColor(BYTE index, BYTE red, BYTE green, BYTE blue, BYTE alpha) {
  RGBQUAD* palette = GetPalette();
  if (palette && index < m_header.biClrUsed) {
    palette[index].rgbBlue = blue;
    palette[index].rgbGreen = green;
    palette[index].rgbRed = red;
    palette[index].rgbReserved = alpha;
  }
  m_info.nearestValid = false;
}

void CRasterImage::SetPalette(RGBQUAD* entries, DWORD n) {
  RGBQUAD* palette = GetPalette();
  if (!entries || !palette) return;
  // n entries are copied, or the whole palette as GetPaletteSize gives it when n is larger than
  // biClrUsed: with 16 entries, n = 4 copies 16 bytes and n = 20 copies the whole palette. memmove
  // tolerates a source that overlaps the palette.
  DWORD bytes = n > m_header.biClrUsed ? GetPaletteSize() : n * sizeof(RGBQUAD);
  memmove(palette, entries, bytes);
  m_info.nearestValid = false;
}

void CRasterImage::SetPalette(DWORD n, BYTE* red, BYTE* green, BYTE* blue) {
  RGBQUAD* palette = GetPalette();
  // A missing green falls back to red and a missing blue to green, so red alone builds a grey
  // palette. The reserved bytes are left as they were.
  if (!red || !palette) return;
  if (!green) green = red;
  if (!blue) blue = green;
  DWORD count = n < m_header.biClrUsed ? n : m_header.biClrUsed;
  for (DWORD i = 0; i < count; i++) {
    palette[i].rgbBlue = blue[i];
    palette[i].rgbGreen = green[i];
    palette[i].rgbRed = red[i];
  }
  m_info.nearestValid = false;
}

void CRasterImage::SetPaletteFromRGB(const BYTE* triples, DWORD n) {
  RGBQUAD* palette = GetPalette();
  if (!triples || !palette) return;
  // Triples are read in R, G, B order and stored in the DIB's B, G, R quads; entries past
  // biClrUsed are dropped.
  DWORD count = n < m_header.biClrUsed ? n : m_header.biClrUsed;
  for (DWORD i = 0; i < count; i++) {
    palette[i].rgbRed = triples[i * 3];
    palette[i].rgbGreen = triples[i * 3 + 1];
    palette[i].rgbBlue = triples[i * 3 + 2];
  }
  m_info.nearestValid = false;
}

void CRasterImage::SetGrayPalette() {
  RGBQUAD* palette = GetPalette();
  DWORD n = m_header.biClrUsed;
  if (!palette || n < 2) return;
  for (DWORD i = 0; i < n; i++) {
    // The step is 255 / (n - 1) in integer arithmetic: 256 entries step by 1, 16 by 17 and 4 by 85
    // (0, 85, 170, 255), but 3 entries step by 127 and end at 254.
    BYTE v = static_cast<BYTE>(i * (255 / (n - 1)));
    palette[i].rgbBlue = v;
    palette[i].rgbGreen = v;
    palette[i].rgbRed = v;
  }
  m_info.nearestValid = false;
}

bool CRasterImage::IsGrayScale() const {
  RGBQUAD* palette = GetPalette();
  if (!palette) return false;
  // Only the identity ramp counts, entry i being (i, i, i). A ramp from SetGrayPalette qualifies
  // only when its step is 1, so a two-entry black and white palette does not.
  for (DWORD i = 0; i < m_header.biClrUsed; i++) {
    if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i) return false;
  }
  return true;
}

void CRasterImage::SetClrImportant(DWORD n) {
  // Zero, or more than a palette can hold, resets the count to zero, which GetNearestIndex reads
  // as every entry. At 1 and 4 bits the count is clamped to 2 and 16; other depths keep the old
  // value.
  if (n == 0 || n > 256) {
    m_header.biClrImportant = 0;
    return;
  }
  switch (m_header.biBitCount) {
    case 1: m_header.biClrImportant = n < 2 ? n : 2; break;
    case 4: m_header.biClrImportant = n < 16 ? n : 16; break;
    case 8: m_header.biClrImportant = n; break;
    default: break;
  }
}

BYTE CRasterImage::GetNearestIndex(RGBQUAD colour) {
  RGBQUAD* palette = GetPalette();
  if (!palette) return 0;
  // The cache key is the whole quad, reserved byte included, so two colours that differ only in
  // alpha are searched separately.
  if (m_info.nearestValid && memcmp(&m_info.nearestColor, &colour, sizeof(colour)) == 0) {
    return m_info.nearestIndex;
  }
  m_info.nearestColor = colour;
  m_info.nearestValid = true;
  // The search covers the important entries when they are set, never more than biClrUsed.
  DWORD n = m_header.biClrImportant ? m_header.biClrImportant : m_header.biClrUsed;
  if (n > m_header.biClrUsed) n = m_header.biClrUsed;
  // The start is above the largest possible distance, 3 × 255² = 195075, so the first entry is
  // always taken. Ties keep the lower index, and an exact match ends the search at once.
  long best = 200000;
  BYTE bestIndex = 0;
  for (DWORD i = 0; i < n; i++) {
    long db = static_cast<long>(palette[i].rgbBlue) - colour.rgbBlue;
    long dg = static_cast<long>(palette[i].rgbGreen) - colour.rgbGreen;
    long dr = static_cast<long>(palette[i].rgbRed) - colour.rgbRed;
    long distance = db * db + dg * dg + dr * dr;
    if (distance == 0) {
      bestIndex = static_cast<BYTE>(i);
      break;
    }
    if (distance < best) {
      best = distance;
      bestIndex = static_cast<BYTE>(i);
    }
  }
  m_info.nearestIndex = bestIndex;
  return bestIndex;
}

// ---- Pixels ----

bool CRasterImage::IsInside(long x, long y) const {
  // Coordinates are those of the bottom-up DIB: y = 0 is the bottom row, the last row of the file
  // for the decoders.
  return x >= 0 && y >= 0 && x < m_header.biWidth && y < m_header.biHeight;
}

BYTE CRasterImage::GetPixelIndex(long x, long y) const {
  // With no palette the result is always 0. Outside the image it is the transparent index when one
  // is set, else the first byte of the pixel data, which at 8 bits is the bottom-left pixel's
  // index.
  if (!m_dib || m_header.biClrUsed == 0) return 0;
  if (!IsInside(x, y)) {
    if (m_info.transIndex >= 0) return static_cast<BYTE>(m_info.transIndex);
    return m_info.pixels[0];
  }
  return GetPixelIndexUnchecked(x, y);
}

BYTE CRasterImage::GetPixelIndexUnchecked(long x, long y) const {
  const BYTE* row = m_info.pixels + static_cast<size_t>(y) * m_info.effWidth;
  switch (m_header.biBitCount) {
    case 8: return row[x];
    case 4: {
      BYTE b = row[x >> 1];
      // At 4 bits the high nibble holds the even (left) pixel: x = 5 reads the low nibble of byte
      // 2. At 1 bit the most significant bit is the leftmost: x = 10 reads bit 5 of byte 1.
      return (x & 1) ? (b & 0x0F) : static_cast<BYTE>(b >> 4);
    }
    case 1: return static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
    default: return 0;
  }
}

void CRasterImage::SetPixelIndex(long x, long y, BYTE index) {
  // Writes are dropped for true-colour images and for points outside the picture.
  if (!m_dib || m_header.biClrUsed == 0 || !IsInside(x, y)) return;
  SetPixelIndexUnchecked(x, y, index);
}

void CRasterImage::SetPixelIndexUnchecked(long x, long y, BYTE index) {
  BYTE* row = m_info.pixels + static_cast<size_t>(y) * m_info.effWidth;
  switch (m_header.biBitCount) {
    case 8: row[x] = index; break;
    case 4: {
      BYTE& b = row[x >> 1];
      // The index is masked to the pixel's width, so at 4 bits an index of 0x1F stores 0xF, and
      // the other pixel in the byte is kept.
      if (x & 1) {
        b = static_cast<BYTE>((b & 0xF0) | (index & 0x0F));
      } else {
        b = static_cast<BYTE>((b & 0x0F) | ((index & 0x0F) << 4));
      }
      break;
    }
    case 1: {
      BYTE& b = row[x >> 3];
      BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      b = (index & 1) ? static_cast<BYTE>(b | bit) : static_cast<BYTE>(b & ~bit);
      break;
    }
    default: break;
  }
}

RGBQUAD CRasterImage::GetPixelColorUnchecked(long x, long y, bool withAlpha) const {
  RGBQUAD colour;
  // A palette pixel takes its reserved byte from its palette entry, which can carry alpha from a
  // tRNS chunk; a true-colour pixel reads B, G, R at three bytes each and reports alpha 0. Either
  // is overwritten by the alpha layer when asked and the layer exists.
  if (m_header.biClrUsed) {
    colour = GetPaletteColor(GetPixelIndexUnchecked(x, y));
  } else {
    const BYTE* p = m_info.pixels + static_cast<size_t>(y) * m_info.effWidth + x * 3;
    colour.rgbBlue = p[0];
    colour.rgbGreen = p[1];
    colour.rgbRed = p[2];
    colour.rgbReserved = 0;
  }
  if (withAlpha && m_alpha) colour.rgbReserved = AlphaGetUnchecked(x, y);
  return colour;
}

RGBQUAD CRasterImage::GetPixelColor(long x, long y, bool withAlpha) const {
  // Inside the picture a true-colour pixel keeps transColor's reserved byte unless the alpha layer
  // supplies one.
  RGBQUAD colour = m_info.transColor;
  if (m_dib && IsInside(x, y)) {
    if (m_header.biClrUsed) {
      colour = GetPaletteColor(GetPixelIndexUnchecked(x, y));
    } else {
      const BYTE* p = m_info.pixels + static_cast<size_t>(y) * m_info.effWidth + x * 3;
      colour.rgbBlue = p[0];
      colour.rgbGreen = p[1];
      colour.rgbRed = p[2];
    }
    if (withAlpha && m_alpha) colour.rgbReserved = AlphaGetUnchecked(x, y);
    return colour;
  }
  // Outside the picture the transparent colour is returned when transparency is set, else the
  // bottom-left pixel with its alpha.
  if (m_info.transIndex >= 0) {
    if (m_header.biClrUsed) return GetPaletteColor(static_cast<BYTE>(m_info.transIndex));
    return m_info.transColor;
  }
  if (m_dib) return GetPixelColor(0, 0, true);
  return m_info.transColor;
}

void CRasterImage::SetPixelColor(long x, long y, RGBQUAD colour, bool withAlpha) {
  if (!m_dib || !IsInside(x, y)) return;
  SetPixelColorUnchecked(x, y, colour, withAlpha);
}

void CRasterImage::SetPixelColorUnchecked(long x, long y, RGBQUAD colour, bool withAlpha) {
  if (m_header.biClrUsed) {
    // A palette image stores the nearest palette entry, so the colour written may not read back
    // exactly. A missing alpha layer makes AlphaSet do nothing.
    SetPixelIndexUnchecked(x, y, GetNearestIndex(colour));
  } else {
    BYTE* p = m_info.pixels + static_cast<size_t>(y) * m_info.effWidth + x * 3;
    p[0] = colour.rgbBlue;
    p[1] = colour.rgbGreen;
    p[2] = colour.rgbRed;
  }
  if (withAlpha) AlphaSet(x, y, colour.rgbReserved);
}

BYTE* CRasterImage::GetPixelPointerUnchecked(long x, long y) const {
  // Only true-colour pixels are addressable as three bytes; no bounds are checked.
  if (m_header.biClrUsed) return nullptr;
  return m_info.pixels + static_cast<size_t>(y) * m_info.effWidth + x * 3;
}

void CRasterImage::RGBtoBGR(BYTE* buffer, long length) {
  if (!buffer || m_header.biClrUsed != 0) return;
  // The swap is limited to the buffer's length, the padded row width and the picture's width in
  // bytes. With length 10 and width 4, pixels start at 0, 3 and 6, and the group at 9 is skipped
  // as incomplete.
  long limit = length;
  if (limit > static_cast<long>(m_info.effWidth)) limit = static_cast<long>(m_info.effWidth);
  if (limit > 3 * static_cast<long>(m_header.biWidth)) limit = 3 * static_cast<long>(m_header.biWidth);
  // Only groups that lie whole inside the limit are swapped.
  for (long i = 0; i + 2 < limit; i += 3) {
    BYTE t = buffer[i];
    buffer[i] = buffer[i + 2];
    buffer[i + 2] = t;
  }
}

void CRasterImage::Clear(BYTE value) {
  if (!m_dib) return;
  // At 1 bit any non-zero value sets every pixel; at 4 bits the low nibble fills both halves, 0x3
  // giving 0x33. At 24 bits each byte takes the value, making a grey.
  if (m_header.biBitCount == 1 && value) value = 0xFF;
  if (m_header.biBitCount == 4) value = static_cast<BYTE>((value & 0x0F) * 0x11);
  memset(m_info.pixels, value, m_header.biSizeImage);
}

// The position of a mask's lowest bit and the width of the span up to its highest bit. False for
// an empty mask, which names no channel.
static bool MaskShape(DWORD mask, int* shift, int* width) {
  if (mask == 0) return false;
  *shift = __builtin_ctz(mask);
  *width = 32 - __builtin_clz(mask) - *shift;
  return true;
}

// Scales a channel value of `width` bits to 8 bits: shifted into the top bits, or its top 8 bits
// kept when it is wider. This is exact for 5-5-5 and 5-6-5 pixels.
static BYTE ChannelTo8(DWORD value, int width) {
  if (width >= 8) return static_cast<BYTE>(value >> (width - 8));
  // A 5-bit channel at 31 becomes 31 << 3 = 248.
  return static_cast<BYTE>(value << (8 - width));
}

bool CRasterImage::BitfieldRowToRGB(const BYTE* source, BYTE* destination, long pixels, DWORD redMask,
                                    DWORD greenMask, DWORD blueMask, BYTE bpp) {
  int rShift, rWidth, gShift, gWidth, bShift, bWidth;
  // Any empty mask, a 16-bit mask wider than the word, or a depth other than 16 or 32 returns
  // false with nothing written.
  if (!MaskShape(redMask, &rShift, &rWidth) || !MaskShape(greenMask, &gShift, &gWidth) ||
      !MaskShape(blueMask, &bShift, &bWidth)) {
    return false;
  }
  if (bpp == 16) {
    if (redMask > 0xFFFF || greenMask > 0xFFFF || blueMask > 0xFFFF) return false;
    // From the last pixel backwards: a 24-bit row that starts where its 16-bit source starts
    // (the in-place conversion) never overwrites a word before it has been read.
    for (long x = pixels - 1; x >= 0; x--) {
      // The 16-bit word is read little-endian, low byte first.
      DWORD w = static_cast<DWORD>(source[x * 2]) | (static_cast<DWORD>(source[x * 2 + 1]) << 8);
      destination[x * 3] = ChannelTo8((w & blueMask) >> bShift, bWidth);
      destination[x * 3 + 1] = ChannelTo8((w & greenMask) >> gShift, gWidth);
      destination[x * 3 + 2] = ChannelTo8((w & redMask) >> rShift, rWidth);
    }
    return true;
  }
  if (bpp == 32) {
    // Each channel is the highest byte its mask reaches into.
    int rByte = (rShift + rWidth - 1) / 8, gByte = (gShift + gWidth - 1) / 8,
        bByte = (bShift + bWidth - 1) / 8;
    for (long x = pixels - 1; x >= 0; x--) {
      const BYTE* p = source + x * 4;
      BYTE b = p[bByte], g = p[gByte], r = p[rByte];
      destination[x * 3] = b;
      destination[x * 3 + 1] = g;
      destination[x * 3 + 2] = r;
    }
    return true;
  }
  return false;
}

bool CRasterImage::BitfieldToRGB(BYTE* source, DWORD redMask, DWORD greenMask, DWORD blueMask,
                                 BYTE bpp) {
  // The image must already be 24-bit: the pixel buffer is the destination.
  if (!m_dib || !source || m_header.biBitCount != 24 || (bpp != 16 && bpp != 32)) return false;
  const long width = m_header.biWidth;
  const long height = m_header.biHeight;
  // A 16-bit source row is rounded up to four bytes: a width of 5 gives (5 + 1) / 2 × 4 = 12
  // bytes, 10 of data and 2 of padding.
  const size_t sourceWidth = bpp == 16 ? static_cast<size_t>((width + 1) / 2) * 4 : static_cast<size_t>(width) * 4;
  // In place from the last row backwards: each 24-bit row is at least as long as its source row.
  for (long y = height - 1; y >= 0; y--) {
    if (!BitfieldRowToRGB(source + static_cast<size_t>(y) * sourceWidth,
                          m_info.pixels + static_cast<size_t>(y) * m_info.effWidth, width, redMask, greenMask,
                          blueMask, bpp)) {
      // A failing row stops the conversion, with the rows above it already converted.
      return false;
    }
  }
  return true;
}

bool CRasterImage::Negative() {
  if (!m_dib) return false;
  // The 24-bit paths also invert the transparent colour, so it keeps naming the same pixels.
  if (m_header.biBitCount == 24) {
    if (m_selection) {
      // The box runs bottom-up, from bottom up to but not including top.
      for (long y = m_info.selectionBox.bottom; y < m_info.selectionBox.top; y++) {
        for (long x = m_info.selectionBox.left; x < m_info.selectionBox.right; x++) {
          if (!IsInside(x, y) || !SelectionIsInside(x, y)) continue;
          BYTE* p = GetPixelPointerUnchecked(x, y);
          p[0] = static_cast<BYTE>(255 - p[0]);
          p[1] = static_cast<BYTE>(255 - p[1]);
          p[2] = static_cast<BYTE>(255 - p[2]);
        }
      }
    } else {
      // Without a selection every byte is inverted, row padding included.
      for (DWORD i = 0; i < m_header.biSizeImage; i++) m_info.pixels[i] = static_cast<BYTE>(255 - m_info.pixels[i]);
    }
    m_info.transColor.rgbBlue = static_cast<BYTE>(255 - m_info.transColor.rgbBlue);
    m_info.transColor.rgbGreen = static_cast<BYTE>(255 - m_info.transColor.rgbGreen);
    m_info.transColor.rgbRed = static_cast<BYTE>(255 - m_info.transColor.rgbRed);
    return true;
  }
  // A palette that is not the identity grey ramp is inverted instead of the pixels, whatever the
  // selection.
  if (!IsGrayScale()) {
    RGBQUAD* palette = GetPalette();
    for (DWORD i = 0; palette && i < m_header.biClrUsed; i++) {
      palette[i].rgbBlue = static_cast<BYTE>(255 - palette[i].rgbBlue);
      palette[i].rgbGreen = static_cast<BYTE>(255 - palette[i].rgbGreen);
      palette[i].rgbRed = static_cast<BYTE>(255 - palette[i].rgbRed);
    }
    m_info.nearestValid = false;
    return true;
  }
  if (m_selection) {
    for (long y = m_info.selectionBox.bottom; y < m_info.selectionBox.top; y++) {
      for (long x = m_info.selectionBox.left; x < m_info.selectionBox.right; x++) {
        if (!IsInside(x, y) || !SelectionIsInside(x, y)) continue;
        // Index i becomes 255 - i; at 4 bits the write masks this to 15 - i, as the whole-buffer
        // inversion does to each nibble.
        SetPixelIndexUnchecked(x, y, static_cast<BYTE>(255 - GetPixelIndexUnchecked(x, y)));
      }
    }
  } else {
    for (DWORD i = 0; i < m_header.biSizeImage; i++) m_info.pixels[i] = static_cast<BYTE>(255 - m_info.pixels[i]);
  }
  return true;
}

// ---- Transparency ----

void CRasterImage::SetTransIndex(long index) {
  if (m_header.biBitCount == 24 || m_header.biClrUsed == 0) {
    // A true-colour image keeps no index: any non-negative value becomes 0, meaning transColor is
    // in use, and a negative value turns transparency off.
    m_info.transIndex = index >= 0 ? 0 : static_cast<LONG>(index);
    return;
  }
  // An index past the palette becomes 0; negative values are kept and turn it off.
  m_info.transIndex = index < static_cast<long>(m_header.biClrUsed) ? static_cast<LONG>(index) : 0;
}

RGBQUAD CRasterImage::GetTransColor() const {
  // A palette image with a transparent index reports that entry's colour; otherwise the stored
  // colour is returned.
  if (m_header.biBitCount < 24 && m_info.transIndex >= 0) {
    return GetPaletteColor(static_cast<BYTE>(m_info.transIndex));
  }
  return m_info.transColor;
}

void CRasterImage::SetTransColor(RGBQUAD colour) {
  // The reserved byte is always stored as zero.
  colour.rgbReserved = 0;
  m_info.transColor = colour;
}

// ---- Alpha layer ----

bool CRasterImage::AlphaCreate() {
  // An existing layer is kept and reported as success; without a picture there is no layer.
  if (!m_alpha && m_dib) {
    size_t size = static_cast<size_t>(GetWidth()) * GetHeight();
    // The layer is held with the picture and everything else the running decode holds.
    if (!m_alphaCharge.Take(size)) return Fail("IMAGE_MAX_MEMORY exceeded");
    m_alpha = static_cast<BYTE*>(malloc(size));
    if (m_alpha) {
      // The new layer starts fully opaque.
      memset(m_alpha, 255, size);
    } else {
      m_alphaCharge.Give();
    }
  }
  return m_alpha != nullptr;
}

void CRasterImage::AlphaDelete() {
  free(m_alpha);
  m_alpha = nullptr;
  // The charge is released even when no layer was held.
  m_alphaCharge.Give();
}

void CRasterImage::AlphaInvert() {
  if (!m_alpha) return;
  size_t size = static_cast<size_t>(GetWidth()) * GetHeight();
  for (size_t i = 0; i < size; i++) m_alpha[i] = static_cast<BYTE>(255 - m_alpha[i]);
}

void CRasterImage::AlphaSet(long x, long y, BYTE value) {
  // The layer has no row padding: a point's byte is y × width + x, bottom-up like the pixels.
  if (m_alpha && IsInside(x, y)) m_alpha[static_cast<size_t>(y) * m_header.biWidth + x] = value;
}

BYTE CRasterImage::AlphaGet(long x, long y) const {
  if (m_alpha && IsInside(x, y)) return m_alpha[static_cast<size_t>(y) * m_header.biWidth + x];
  return 0;
}

BYTE* CRasterImage::AlphaGetPointer(long x, long y) const {
  if (m_alpha && IsInside(x, y)) return m_alpha + static_cast<size_t>(y) * m_header.biWidth + x;
  return nullptr;
}

BYTE CRasterImage::AlphaGetUnchecked(long x, long y) const {
  return m_alpha[static_cast<size_t>(y) * m_header.biWidth + x];
}

bool CRasterImage::AlphaSetFromImage(const CRasterImage& source) {
  // The source must match in size and be an 8-bit identity grey ramp, so each index equals its
  // grey level.
  if (!source.IsGrayScale() || !m_dib || source.GetWidth() != GetWidth() ||
      source.GetHeight() != GetHeight() || source.GetBpp() != 8) {
    return false;
  }
  if (!AlphaCreate()) return false;
  DWORD width = GetWidth();
  for (DWORD y = 0; y < GetHeight(); y++) {
    // Each row copies width bytes, leaving the source's padding behind.
    memcpy(m_alpha + static_cast<size_t>(y) * width,
           source.m_info.pixels + static_cast<size_t>(y) * source.m_info.effWidth, width);
  }
  return true;
}

// Reverses every row of a width x height byte layer, where it lies: a layer mirrored with its
// picture holds nothing beside them.
static void MirrorLayer(BYTE* layer, DWORD width, DWORD height) {
  for (DWORD y = 0; y < height; y++) {
    BYTE* row = layer + static_cast<size_t>(y) * width;
    std::reverse(row, row + width);
  }
}

bool CRasterImage::AlphaFlip() {
  if (!m_alpha) return false;
  FlipRows(m_alpha, GetWidth(), GetHeight());
  return true;
}

bool CRasterImage::AlphaMirror() {
  if (!m_alpha) return false;
  MirrorLayer(m_alpha, GetWidth(), GetHeight());
  return true;
}

// ---- Selection mask ----

bool CRasterImage::SelectionCreate() {
  // Any earlier mask is dropped first, which also resets the box; without a picture, or when the
  // charge or allocation fails, the image ends with no mask.
  SelectionDelete();
  const size_t size = static_cast<size_t>(GetWidth()) * GetHeight();
  if (m_dib && m_selectionCharge.Take(size)) {
    // The new mask is all zero: nothing is selected.
    m_selection = static_cast<BYTE*>(calloc(1, size));
    if (!m_selection) m_selectionCharge.Give();
  }
  return m_selection != nullptr;
}

void CRasterImage::SelectionDelete() {
  free(m_selection);
  m_selection = nullptr;
  m_selectionCharge.Give();
  // A box that contains nothing.
  m_info.selectionBox.left = m_header.biWidth;
  m_info.selectionBox.top = 0;
  m_info.selectionBox.right = 0;
  m_info.selectionBox.bottom = m_header.biHeight;
}

bool CRasterImage::SelectionIsInside(long x, long y) const {
  // Without a mask every point counts as selected; no bounds are checked, so callers test IsInside
  // first.
  if (!m_selection) return true;
  return m_selection[static_cast<size_t>(y) * m_header.biWidth + x] != 0;
}

void CRasterImage::SelectionSet(long x, long y, BYTE level) {
  if (m_selection && IsInside(x, y)) m_selection[static_cast<size_t>(y) * m_header.biWidth + x] = level;
}

BYTE CRasterImage::SelectionGetUnchecked(long x, long y) const {
  return m_selection[static_cast<size_t>(y) * m_header.biWidth + x];
}

bool CRasterImage::SelectionFlip() {
  if (!m_selection) return false;
  FlipRows(m_selection, GetWidth(), GetHeight());
  LONG height = m_header.biHeight;
  LONG top = m_info.selectionBox.top;
  // The half-open row range follows the flip: with height 100, rows 10 to 30 become rows 70 to 90.
  m_info.selectionBox.top = height - m_info.selectionBox.bottom;
  m_info.selectionBox.bottom = height - top;
  return true;
}

bool CRasterImage::SelectionMirror() {
  if (!m_selection) return false;
  MirrorLayer(m_selection, GetWidth(), GetHeight());
  LONG width = m_header.biWidth;
  LONG right = m_info.selectionBox.right;
  // The half-open column range follows the mirror: with width 50, columns 5 to 20 become columns
  // 30 to 45.
  m_info.selectionBox.right = width - m_info.selectionBox.left;
  m_info.selectionBox.left = width - right;
  return true;
}

#include "image/RasterTiffStrips.h"

#include <cstdlib>

CRasterTiffStrips::~CRasterTiffStrips() {
  for (Plane& p : m_planes) free(p.data);
}

CRasterTiffStrips::Plane* CRasterTiffStrips::Room(uint16_t plane, size_t bytes) {
  if (plane >= m_planes.size()) m_planes.resize(static_cast<size_t>(plane) + 1);
  Plane* p = &m_planes[plane];
  if (p->capacity >= bytes) return p;
  // No strip is larger than a picture may be.
  if (bytes > RASTER_MAX_MEMORY) return nullptr;
  free(p->data);
  // Zeroed pages cost nothing until a codec writes to them, so a strip costs what it decodes.
  p->data = static_cast<BYTE*>(calloc(bytes ? bytes : 1, 1));
  p->capacity = p->data ? bytes : 0;
  p->strip = UINT32_MAX;
  p->filled = 0;
  return p->data ? p : nullptr;
}

bool CRasterTiffStrips::Probe(uint32_t strip, uint16_t plane, size_t bytes, size_t rowSize, size_t firstPiece,
                              bool atOnce) {
  if (rowSize == 0 || bytes == 0) return false;
  // Every piece ends at the end of a row: horizontal differencing and WebP refuse a read that
  // ends inside one. Each piece decodes the strip from its start.
  size_t size = firstPiece < rowSize ? rowSize : firstPiece - firstPiece % rowSize;
  if (atOnce || size >= bytes) size = bytes;
  for (;;) {
    Plane* p = Room(plane, size);
    if (!p) return false;
    p->strip = UINT32_MAX;
    if (TIFFReadEncodedStrip(m_tif, strip, p->data, static_cast<tmsize_t>(size)) < 0) return false;
    if (size >= bytes) {
      p->strip = strip;
      p->filled = size;
      return true;
    }
    size = size > bytes / 4 ? bytes : size * 4;
  }
}

const BYTE* CRasterTiffStrips::Read(uint32_t strip, uint16_t plane, size_t bytes) {
  if (plane < m_planes.size() && m_planes[plane].strip == strip && m_planes[plane].filled >= bytes) {
    return m_planes[plane].data;
  }
  Plane* p = Room(plane, bytes);
  if (!p) return nullptr;
  p->strip = UINT32_MAX;
  if (TIFFReadEncodedStrip(m_tif, strip, p->data, static_cast<tmsize_t>(bytes)) < 0) return nullptr;
  p->strip = strip;
  p->filled = bytes;
  return p->data;
}

void CRasterTiffStrips::Forget() {
  for (Plane& p : m_planes) p.strip = UINT32_MAX;
}

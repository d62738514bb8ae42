#include "image/RasterTiffStrips.h"

#include <lzma.h>
// The memory a zstd frame needs, read from its header, is in the library's static section.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <algorithm>
#include <cstdlib>

CRasterTiffStrips::~CRasterTiffStrips() { Release(); }

void CRasterTiffStrips::Release() {
  for (Plane& p : m_planes) free(p.data);
  m_planes.clear();
  std::vector<BYTE>().swap(m_rows);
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

const BYTE* CRasterTiffStrips::ReadRows(uint32_t row, uint32_t count, size_t rowSize) {
  if (rowSize == 0 || count == 0 || rowSize > SIZE_MAX / count) return nullptr;
  const size_t bytes = rowSize * count;
  if (m_rows.size() < bytes) {
    try {
      m_rows.resize(bytes);
    } catch (...) {
      return nullptr;
    }
  }
  // libtiff goes on from where the last row ended, decoding only what each row asks for.
  for (uint32_t i = 0; i < count; ++i) {
    if (TIFFReadScanline(m_tif, m_rows.data() + static_cast<size_t>(i) * rowSize, row + i, 0) < 0) return nullptr;
  }
  return m_rows.data();
}

void CRasterTiffStrips::Forget() {
  for (Plane& p : m_planes) p.strip = UINT32_MAX;
}

CRasterStoredData::CRasterStoredData(uint16_t compression) : m_compression(compression) {}

CRasterStoredData::~CRasterStoredData() {
  if (!m_state) return;
  if (m_compression == COMPRESSION_ZSTD) {
    ZSTD_freeDStream(static_cast<ZSTD_DStream*>(m_state));
  } else {
    lzma_stream* s = static_cast<lzma_stream*>(m_state);
    lzma_end(s);
    delete s;
  }
}

bool CRasterStoredData::Handles(uint16_t compression) {
  return compression == COMPRESSION_ZSTD || compression == COMPRESSION_LZMA;
}

CRasterStoredData::Result CRasterStoredData::Decode(const BYTE* raw, size_t size, uint64_t want, uint64_t memoryCap,
                                                    uint64_t* given, uint64_t* memory) {
  *given = 0;
  *memory = 0;
  // The output goes nowhere: a piece of it at a time.
  const size_t PIECE = 256 * 1024;
  if (m_out.size() < PIECE) m_out.resize(PIECE);
  if (m_compression == COMPRESSION_ZSTD) {
    // A zstd decoder sizes its buffers from each frame's header as the frame begins, and reads
    // the frames of the data one after the other: the most any frame asks for is what decoding
    // them takes, known before any of them is decoded. A frame cut short still has its header.
    uint64_t most = 0;
    for (size_t pos = 0; pos < size;) {
      const size_t needs = ZSTD_estimateDStreamSize_fromFrame(raw + pos, size - pos);
      if (ZSTD_isError(needs)) break;
      most = std::max<uint64_t>(most, needs);
      const size_t frame = ZSTD_findFrameCompressedSize(raw + pos, size - pos);
      if (ZSTD_isError(frame) || frame == 0) break;
      pos += frame;
    }
    *memory = most;
    if (most > memoryCap) return Result::BeyondMemory;
    if (want == 0) return Result::Decoded;
    if (!m_state) m_state = ZSTD_createDStream();
    ZSTD_DStream* ds = static_cast<ZSTD_DStream*>(m_state);
    if (!ds) return Result::Short;
    ZSTD_DCtx_reset(ds, ZSTD_reset_session_only);
    ZSTD_inBuffer in = {raw, size, 0};
    while (*given < want) {
      ZSTD_outBuffer out = {m_out.data(), static_cast<size_t>(std::min<uint64_t>(PIECE, want - *given)), 0};
      const size_t ret = ZSTD_decompressStream(ds, &out, &in);
      if (ZSTD_isError(ret)) break;
      *given += out.pos;
      // Nothing more comes out once the input is used up and the decoder holds no more output.
      if (out.pos == 0 && in.pos == in.size) break;
    }
    return *given >= want ? Result::Decoded : Result::Short;
  }
  // An LZMA decoder sizes its dictionary from each block's header, and the blocks of a stream
  // can only be found by decoding the blocks before them: the memory is learned on the way, and
  // liblzma refuses a block beyond the cap before it makes its dictionary.
  if (!m_state) {
    lzma_stream* s = new lzma_stream;
    *s = LZMA_STREAM_INIT;
    m_state = s;
  }
  lzma_stream* s = static_cast<lzma_stream*>(m_state);
  // As libtiff does: one stream, no concatenated streams.
  if (lzma_stream_decoder(s, memoryCap, 0) != LZMA_OK) return Result::Short;
  s->next_in = raw;
  s->avail_in = size;
  uint64_t most = lzma_memusage(s);
  // Without an amount of output asked for, the whole stream is decoded.
  const uint64_t goal = want ? want : UINT64_MAX;
  Result result = Result::Short;
  while (*given < goal) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(PIECE, goal - *given));
    s->next_out = m_out.data();
    s->avail_out = piece;
    const lzma_ret ret = lzma_code(s, LZMA_RUN);
    *given += piece - s->avail_out;
    // After a refusal this is what the decoder would have needed.
    most = std::max<uint64_t>(most, lzma_memusage(s));
    if (ret == LZMA_MEMLIMIT_ERROR) {
      result = Result::BeyondMemory;
      break;
    }
    if (ret == LZMA_STREAM_END && want == 0) result = Result::Decoded;
    if (ret != LZMA_OK) break;
    if (s->avail_out == piece && s->avail_in == 0) break;
  }
  *memory = most;
  if (result != Result::Short || want == 0) return result;
  return *given >= want ? Result::Decoded : Result::Short;
}

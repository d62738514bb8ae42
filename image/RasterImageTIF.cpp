#include "image/RasterImageTIF.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "image/RasterImageJPG.h"

namespace {

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  return static_cast<tmsize_t>(static_cast<CRasterFile*>(handle)->Read(buffer, 1, static_cast<size_t>(size)));
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  return static_cast<tmsize_t>(static_cast<CRasterFile*>(handle)->Write(buffer, 1, static_cast<size_t>(size)));
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  CRasterFile* file = static_cast<CRasterFile*>(handle);
  if (offset == static_cast<toff_t>(-1)) return static_cast<toff_t>(-1);
  // The file's positions are longs; an offset beyond them cannot be reached.
  if (offset > static_cast<toff_t>(0x7FFFFFFF) && whence == SEEK_SET) return static_cast<toff_t>(-1);
  if (!file->Seek(static_cast<long>(offset), whence)) return static_cast<toff_t>(-1);
  if (whence == SEEK_SET) return offset;
  return static_cast<toff_t>(file->Tell());
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) {
  long size = static_cast<CRasterFile*>(handle)->Size();
  return size < 0 ? 0 : static_cast<toff_t>(size);
}

int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's texts are not the image's: they are dropped here so that nothing goes to stderr.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

LONG ClampToLong(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return static_cast<LONG>(-2147483647 - 1);
  return static_cast<LONG>(v);
}

// Reads `bits` bits (at most 32) of a big-endian bit field starting at bit `bitPos`.
uint32_t ReadBits(const BYTE* src, size_t srcBytes, uint64_t bitPos, int bits) {
  uint64_t v = 0;
  for (int i = 0; i < bits; ++i) {
    uint64_t p = bitPos + static_cast<uint64_t>(i);
    size_t byte = static_cast<size_t>(p >> 3);
    int bit = byte < srcBytes ? (src[byte] >> (7 - (p & 7))) & 1 : 0;
    v = (v << 1) | static_cast<uint64_t>(bit);
  }
  return static_cast<uint32_t>(v);
}

BYTE ToByte(double v) {
  v *= 255;
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<BYTE>(v);
}

double Gamma(double v) { return v > 0.00304 ? 1.055 * std::pow(v, 0.41667) - 0.055 : 12.92 * v; }

// Releases the handle and the buffers of one decode on every path.
struct TiffDecodeState {
  TIFF* tif = nullptr;
  RGBQUAD* palette = nullptr;
  TIFFRGBAImage rgba{};
  bool rgbaBegun = false;
  ~TiffDecodeState() { Close(); }
  // Ends the RGBA reading and closes the handle, with every buffer of libtiff's and its codec's.
  void Close() {
    if (rgbaBegun) TIFFRGBAImageEnd(&rgba);
    rgbaBegun = false;
    free(palette);
    palette = nullptr;
    if (tif) TIFFClose(tif);
    tif = nullptr;
  }
};

// What a decode needs beside its picture, decided before it makes any of it.
constexpr uint64_t KIB = 1024;
constexpr uint64_t MIB = 1024 * 1024;
// A strip up to this size is read whole; a larger one, where its codec allows, a row at a time.
constexpr uint64_t WHOLE_STRIP_BYTES = MIB;
// Strips and tiles up to this size are small enough to read without reading them ahead.
constexpr uint64_t FIRST_PIECE = 64 * KIB;

uint64_t Saturated(unsigned __int128 v) { return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v); }

// The codecs whose strips libtiff decodes a row at a time, holding no more than their own state.
// Not the old-style JPEG codec: it takes every read for a whole strip, and ends the page's stream
// after the first row read alone, so its strips are read whole.
bool ReadsRows(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_JPEG:
    case COMPRESSION_ZSTD:
    case COMPRESSION_LZMA:
      return true;
    default:
      return false;
  }
}

// The most the codec holds of its own while a strip or tile of `chunk` decoded bytes, `width`
// pixels wide, of `samples` samples a pixel, is read: its tables and window; a JPEG's rows (the
// coefficients a progressive or multi-scan stream keeps come on top: see JpegCoefficientBytes);
// an old-style JPEG's rows, and for colour the codec's own block row of raw samples; a zstd or
// LZMA window, which holds at most what it decodes; and for the codecs that decode a whole strip
// or tile into a copy of their own (WebP, LERC, JBIG, PixarLog and the others), that copy,
// counted twice for the codecs that keep it in wider samples.
uint64_t CodecBytes(uint16_t compression, uint64_t chunk, uint64_t width, uint16_t samples) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_PACKBITS:
      return 64 * KIB;
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return 256 * KIB;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return Saturated(static_cast<unsigned __int128>(width) * 16 + 64 * KIB);
    case COMPRESSION_OJPEG:
      // libtiff's old-style codec gives libjpeg a stream of its own making from the file's: one
      // sequential scan of every sample of the page (or of its plane), of 8-bit samples; it
      // refuses any other (a progressive stream, a scan of some of the samples). So libjpeg keeps
      // no coefficients, only the rows a new-style strip's stream does. Beside them the codec
      // keeps, for subsampled colour, a block row of raw samples (at most 32 rows of luma and 8
      // of each chroma, 48 bytes a pixel of the width), a row it skips strips into (at most 6
      // bytes a pixel), and its state and tables.
      if (samples == 1) {
        // A grey page's stream has one component, which libjpeg gives out as it decodes it, a
        // row at a time from one block row of samples (8 rows of the width made up to whole
        // blocks), with no colour conversion, upsampling or raw samples of the codec's: beside
        // that block row the codec keeps the row it skips strips into, its state and tables, and
        // libjpeg its own (its pools, under 32 KiB).
        return Saturated(static_cast<unsigned __int128>((width + 7) / 8 * 8) * 8 + width + 128 * KIB);
      }
      return Saturated(static_cast<unsigned __int128>(width) * (4 * 16 * 3 + 64) + 256 * KIB);
    case COMPRESSION_JPEG:
      return Saturated(static_cast<unsigned __int128>(width) * 4 * 16 * 3 + 256 * KIB);
    case COMPRESSION_ZSTD:
      return Saturated(static_cast<unsigned __int128>(chunk) + 512 * KIB);
    case COMPRESSION_LZMA:
      return Saturated(static_cast<unsigned __int128>(chunk) + 64 * KIB);
    default:
      return Saturated(static_cast<unsigned __int128>(chunk) * 2 + 256 * KIB);
  }
}

// A look at the header of one JPEG stream: libjpeg's errors end it, its warnings are not shown,
// and the bytes given are all it reads (running out ends it too).
struct JpegHeaderLook {
  jpeg_error_mgr errors;
  jpeg_source_mgr source;
  jmp_buf jump;
  bool ranOut = false;
};

[[noreturn]] void HeaderError(j_common_ptr cinfo) {
  longjmp(static_cast<JpegHeaderLook*>(cinfo->client_data)->jump, 1);
}
void HeaderMessage(j_common_ptr) {}
void HeaderSourceStart(j_decompress_ptr) {}
boolean HeaderSourceFill(j_decompress_ptr cinfo) {
  static_cast<JpegHeaderLook*>(cinfo->client_data)->ranOut = true;
  HeaderError(reinterpret_cast<j_common_ptr>(cinfo));
}
void HeaderSourceSkip(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  if (static_cast<unsigned long>(count) > src->bytes_in_buffer) HeaderSourceFill(cinfo);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}
void HeaderSourceEnd(j_decompress_ptr) {}

// Reads the header of the JPEG stream whose first `size` bytes are `data`, up to its first scan:
// true, with the coefficients libjpeg keeps to decode it (those of its whole picture for a
// progressive or multi-scan stream, as the JPEG decoder counts them, none for a stream of one
// scan, whose rows go out as they are decoded); false when the header does not end within the
// bytes given (`ranOut`) or cannot be read.
bool JpegStreamCoefficients(const BYTE* data, size_t size, uint64_t* coefficients, bool* ranOut) {
  jpeg_decompress_struct cinfo;
  JpegHeaderLook look;
  cinfo.err = jpeg_std_error(&look.errors);
  look.errors.error_exit = HeaderError;
  look.errors.output_message = HeaderMessage;
  cinfo.client_data = &look;
  // Nothing with a destructor is made between here and the last libjpeg call.
  if (setjmp(look.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *ranOut = look.ranOut;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.client_data = &look;
  look.source.next_input_byte = data;
  look.source.bytes_in_buffer = size;
  look.source.init_source = HeaderSourceStart;
  look.source.fill_input_buffer = HeaderSourceFill;
  look.source.skip_input_data = HeaderSourceSkip;
  look.source.resync_to_restart = jpeg_resync_to_restart;
  look.source.term_source = HeaderSourceEnd;
  cinfo.src = &look.source;
  const bool read = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
  if (read) *coefficients = jpeg_has_multiple_scans(&cinfo) ? CRasterImageJPG::CoefficientBytes(&cinfo) : 0;
  jpeg_destroy_decompress(&cinfo);
  *ranOut = false;
  return read;
}

// What libjpeg keeps beside its rows to decode the page's JPEG strips or tiles, one at a time:
// the most any one of them keeps, learned from each stream's header (libtiff's codec hands each
// stream to libjpeg as it stands). A header that does not end within the first 64 KiB of its
// stored bytes, or cannot be read, counts as a stream that keeps two bytes a sample of its
// `chunk` decoded bytes, as a progressive one would. Streams stored at the same place as the one
// before are looked at once.
uint64_t JpegCoefficientBytes(TIFF* tif, uint64_t chunk, uint64_t stream) {
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const uint64_t unknown = Saturated(static_cast<unsigned __int128>(chunk) * 2);
  std::vector<BYTE> head;
  uint64_t most = 0, lastOffset = UINT64_MAX, lastCount = UINT64_MAX;
  for (uint32_t c = 0; c < chunks && most < unknown; ++c) {
    const uint64_t offset = TIFFGetStrileOffset(tif, c);
    const uint64_t count = TIFFGetStrileByteCount(tif, c);
    if (offset == lastOffset && count == lastCount) continue;
    lastOffset = offset;
    lastCount = count;
    const uint64_t stored = std::min(count, stream);
    bool read = false;
    uint64_t bytes = 0;
    for (const uint64_t window : {4 * KIB, 64 * KIB}) {
      const size_t n = static_cast<size_t>(std::min(stored, window));
      if (n == 0) break;
      head.resize(n);
      const tmsize_t got = tiled ? TIFFReadRawTile(tif, c, head.data(), static_cast<tmsize_t>(n))
                                 : TIFFReadRawStrip(tif, c, head.data(), static_cast<tmsize_t>(n));
      bool ranOut = false;
      read = got > 0 && JpegStreamCoefficients(head.data(), static_cast<size_t>(got), &bytes, &ranOut);
      if (read || !ranOut || stored <= window) break;
    }
    most = std::max(most, read ? bytes : unknown);
  }
  return most;
}

}  // namespace

TIFF* TIFFOpenEx(CRasterFile* file, const char* mode) {
  if (!file) return nullptr;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
  // No single allocation of libtiff's may exceed what the running decode may still hold (what
  // one picture may hold outside a decode).
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(raster::AvailableBytes()) + 4096);
  TIFF* tif = TIFFClientOpenExt("TIFF IMAGE", mode, static_cast<thandle_t>(file), ReadProc, WriteProc,
                                SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

CRasterImageTIF::~CRasterImageTIF() {
  if (m_tif) TIFFClose(m_tif);
}

void CRasterImageTIF::CopyTile(BYTE* dest, ptrdiff_t destStride, size_t destRowSize, const BYTE* tile, size_t rows,
                               size_t tileRowSize, size_t bytePos) {
  if (bytePos >= destRowSize) return;
  // The clip counts bytes on both sides: the right-most tile sticks out of the picture.
  size_t n = destRowSize - bytePos < tileRowSize ? destRowSize - bytePos : tileRowSize;
  for (size_t r = 0; r < rows; ++r) {
    memcpy(dest + static_cast<ptrdiff_t>(r) * destStride + static_cast<ptrdiff_t>(bytePos), tile + r * tileRowSize, n);
  }
}

void CRasterImageTIF::UnpackSamples(BYTE* dest, const BYTE* src, size_t srcBytes, int bits,
                                    size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bits <= 8) {
      dest[i] = static_cast<BYTE>(ReadBits(src, srcBytes, i * bits, bits));
    } else if (bits < 32) {
      dest[i] = static_cast<BYTE>(ReadBits(src, srcBytes, i * bits, 8));
    } else {
      // 32-bit samples arrive in the host's order: the top byte of each little-endian word.
      size_t pos = i * static_cast<size_t>(bits / 8) + 3;
      dest[i] = pos < srcBytes ? src[pos] : 0;
    }
  }
}

void CRasterImageTIF::MapBigPalette(BYTE* dest, const BYTE* src, size_t srcBytes, int bits,
                                    size_t width, const RGBQUAD* palette, size_t entries) {
  for (size_t x = 0; x < width; ++x) {
    uint32_t index;
    if (bits == 16) {
      // libtiff hands 16-bit samples over in the host's (little-endian) order.
      size_t pos = 2 * x;
      index = pos + 1 < srcBytes ? static_cast<uint32_t>(src[pos] | (src[pos + 1] << 8)) : 0;
    } else {
      index = ReadBits(src, srcBytes, static_cast<uint64_t>(x) * bits, bits);
    }
    const RGBQUAD c = index < entries ? palette[index] : RGBQUAD{0, 0, 0, 0};
    dest[3 * x] = c.rgbBlue;
    dest[3 * x + 1] = c.rgbGreen;
    dest[3 * x + 2] = c.rgbRed;
  }
}

bool CRasterImageTIF::DecidedOnData(TIFF* tif, uint32_t width, uint32_t height, uint16_t compression, uint16_t spp,
                                    bool* unknownExpansion) {
  // What libtiff's codec hands over for the whole page: every strip or tile as stored, each
  // sample as wide as the file says (tiles are decoded whole, also where they stick out).
  uint64_t output = 0;
  if (TIFFIsTiled(tif)) {
    output = Saturated(static_cast<unsigned __int128>(TIFFTileSize64(tif)) * TIFFNumberOfTiles(tif));
  } else {
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    output = Saturated(static_cast<unsigned __int128>(TIFFVStripSize64(tif, height)) *
                       (planar == PLANARCONFIG_SEPARATE ? spp : 1));
  }
  if (output == 0) {
    // libtiff could not size it (a product beyond 64 bits): the samples' own bits.
    uint16_t bits = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    output = Saturated(static_cast<unsigned __int128>(width) * height * spp * bits / 8);
  }
  uint64_t units = output;
  RasterExpansion expansion;
  *unknownExpansion = false;
  switch (compression) {
    case COMPRESSION_NONE: expansion = RASTER_STORED_EXPANSION; break;
    // A count byte and one value repeat the value at most 128 times.
    case COMPRESSION_PACKBITS: expansion = {128, 2}; break;
    case COMPRESSION_LZW: expansion = RASTER_LZW_EXPANSION; break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: expansion = RASTER_DEFLATE_EXPANSION; break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      units = height;
      expansion = RASTER_FAX_ROW_EXPANSION;
      break;
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
      // One block for every 8 x 8 pixels at least, whatever the chroma's sampling.
      units = ((static_cast<uint64_t>(width) + 7) / 8) * ((static_cast<uint64_t>(height) + 7) / 8);
      expansion = RASTER_JPEG_BLOCK_EXPANSION;
      break;
    default:
      // The other codecs libtiff may bring (zstd, LZMA, WebP, JBIG, LERC...) have no largest
      // expansion the decoder knows: their data is held to the picture by reading it. A picture
      // of a screen's size may be cut short, and keeps what arrived.
      *unknownExpansion = !IsScreenSized(static_cast<uint64_t>(width) * height, output);
      return true;
  }
  return CheckDeclaredData(static_cast<uint64_t>(width) * height, output, units, expansion);
}

bool CRasterImageTIF::ChunksHoldTheirData(TIFF* tif, uint32_t height, uint16_t spp, uint16_t compression,
                                          CRasterTiffStrips* strips) {
  // libtiff decodes a strip or tile whole into a buffer of its full size, and a codec whose data
  // ends early zero-fills the rest of it: a few bytes that declare a strip of the whole picture
  // would cost the whole strip before they are found short. So large strips and tiles are read
  // first in a way that costs what their data fills, and reads are of whole rows, as libtiff's
  // horizontal differencing (predictor 2) and its WebP codec refuse a read that ends inside one.
  // (zstd and LZMA data is read by its own libraries instead, see ReadStoredData.)
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint64_t chunkSize = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  if (chunkSize <= FIRST_PIECE) return true;
  const uint64_t rowSize = tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif);
  if (rowSize == 0) return false;
  if (!tiled) {
    // Each large strip is read in pieces of whole rows that grow fourfold, each from the strip's
    // start: data that ends early is found short after a piece at most four times what it
    // filled, and a strip that passes has cost its decoding about four thirds of once. WebP and
    // LERC decode a whole strip into a copy of their own at the first read, whatever its size,
    // so their strips are read whole at once. Each plane's last strip stays read, and the
    // decoding takes it from there.
    if (chunkSize > SIZE_MAX) return false;
    const bool atOnce = compression == COMPRESSION_WEBP || compression == COMPRESSION_LERC;
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
    for (uint16_t plane = 0; plane < planes; ++plane) {
      for (uint32_t y = 0; y < height; y += rowsPerStrip) {
        const uint32_t n = rowsPerStrip < height - y ? rowsPerStrip : height - y;
        const uint64_t bytes = TIFFVStripSize64(tif, n);
        if (bytes == 0 || bytes > SIZE_MAX) return false;
        if (bytes <= FIRST_PIECE) continue;
        if (!strips->Probe(TIFFComputeStrip(tif, y, plane), plane, static_cast<size_t>(bytes),
                           static_cast<size_t>(rowSize), FIRST_PIECE, atOnce)) {
          return false;
        }
      }
    }
    return true;
  }
  // A tile can only be read from its start, so each large tile is read in pieces that grow
  // fourfold as long as a piece is smaller than the tile: the first is the rows of 64 KiB (one
  // row at least), each next one four times as many rows. Data that ends early is found short
  // after a piece at most four times what it filled, and data that passes fills at least a
  // quarter of its tile, which then costs at most four times what it holds.
  const uint32_t chunks = TIFFNumberOfTiles(tif);
  const uint64_t firstPiece = FIRST_PIECE < rowSize ? rowSize : FIRST_PIECE - FIRST_PIECE % rowSize;
  std::unique_ptr<BYTE[]> piece;
  uint64_t pieceSize = 0;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    for (uint64_t size = firstPiece; size < chunkSize; size *= 4) {
      // Only the bytes a piece decodes are written, so the buffer is not cleared.
      if (pieceSize < size) {
        piece.reset(new (std::nothrow) BYTE[size]);
        pieceSize = piece ? size : 0;
        if (!piece) return false;
      }
      if (TIFFReadEncodedTile(tif, chunk, piece.get(), static_cast<tmsize_t>(size)) < 0) return false;
    }
  }
  return true;
}

bool CRasterImageTIF::ReadStoredData(TIFF* tif, uint16_t compression, bool fill, uint64_t memoryCap,
                                     uint64_t* codecBytes) {
  // Each large strip or tile's stored bytes go through the codec's own library, which tells
  // what its data gives and what decoding it takes: a large strip must give every row it
  // declares, a large tile at least a quarter of what it declares (a tile is read whole, and then
  // costs at most four times what it holds). The codec's memory is the most any strip or tile
  // takes, at most what it decodes and its state; the library refuses a dictionary or window
  // beyond what the limit leaves before making it.
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const uint64_t margin = compression == COMPRESSION_ZSTD ? 512 * KIB : 64 * KIB;
  const uint64_t stream = m_streamBytes < 0 ? UINT64_MAX : static_cast<uint64_t>(m_streamBytes);
  CRasterStoredData codec(compression);
  std::vector<BYTE> raw;
  uint64_t most = 0;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    // The decoded size of this strip or tile (a short last strip is shorter).
    uint64_t size = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    if (!tiled) {
      uint32_t rowsPerStrip = 0;
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
      uint32_t height = 0;
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
      const uint32_t stripsPerPlane = rowsPerStrip ? (height + rowsPerStrip - 1) / rowsPerStrip : 1;
      const uint32_t first = stripsPerPlane ? chunk % stripsPerPlane * rowsPerStrip : 0;
      if (rowsPerStrip && first < height) size = TIFFVStripSize64(tif, std::min(rowsPerStrip, height - first));
    }
    const uint64_t bound = Saturated(static_cast<unsigned __int128>(size) + margin);
    if (size <= FIRST_PIECE) {
      most = std::max(most, bound);
      if (most > memoryCap) return Fail("IMAGE_MAX_MEMORY exceeded");
      continue;
    }
    // The stored bytes are read as libtiff reads them, at most what the file holds.
    const uint64_t stored = std::min<uint64_t>(TIFFGetStrileByteCount(tif, chunk), stream);
    if (stored == 0 || stored > SIZE_MAX) return Fail(RASTER_DECLARED_SIZE_ERROR);
    try {
      if (raw.size() < stored) raw.resize(static_cast<size_t>(stored));
    } catch (...) {
      return Fail("CRasterImageTIF can't allocate memory");
    }
    const tmsize_t got = tiled ? TIFFReadRawTile(tif, chunk, raw.data(), static_cast<tmsize_t>(stored))
                               : TIFFReadRawStrip(tif, chunk, raw.data(), static_cast<tmsize_t>(stored));
    if (got <= 0) return Fail(RASTER_DECLARED_SIZE_ERROR);
    // A zstd window is known from its frames' headers; an LZMA dictionary only by decoding.
    const uint64_t want = fill ? (tiled ? size / 4 : size) : (compression == COMPRESSION_ZSTD ? 0 : size);
    // A window or dictionary holds at most what it decodes: a strip or tile whose decoded size
    // fits may declare any, and only one that does not fit is held to what the limit leaves.
    const uint64_t cap = bound <= memoryCap ? UINT64_MAX : memoryCap;
    uint64_t given = 0, memory = 0;
    const CRasterStoredData::Result result = codec.Decode(raw.data(), static_cast<size_t>(got), want, cap, &given, &memory);
    if (result == CRasterStoredData::Result::BeyondMemory) return Fail("IMAGE_MAX_MEMORY exceeded");
    if (result == CRasterStoredData::Result::Short && fill) return Fail(RASTER_DECLARED_SIZE_ERROR);
    most = std::max(most, std::min(bound, memory));
    if (most > memoryCap) return Fail("IMAGE_MAX_MEMORY exceeded");
  }
  *codecBytes = most;
  return true;
}

void CRasterImageTIF::PutColourRun(uint32_t y, uint32_t x0, uint32_t n, const uint32_t* src, bool mirror, bool alpha) {
  const uint32_t width = GetWidth();
  BYTE* dst = GetBits(y);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t x = mirror ? width - 1 - (x0 + i) : x0 + i;
    const uint32_t v = src[i];
    dst[3 * x] = static_cast<BYTE>((v >> 16) & 0xFF);
    dst[3 * x + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
    dst[3 * x + 2] = static_cast<BYTE>(v & 0xFF);
    if (alpha) AlphaSet(static_cast<long>(x), static_cast<long>(y), static_cast<BYTE>(v >> 24));
  }
}

namespace {

// Where libtiff's RGBA conversion of a page puts its rows: a file that stores its top row first
// is turned upright, one that stores its right column first is mirrored.
bool TopRowFirst(uint16_t o) {
  return o == ORIENTATION_TOPLEFT || o == ORIENTATION_TOPRIGHT || o == ORIENTATION_LEFTTOP || o == ORIENTATION_RIGHTTOP;
}
bool RightColumnFirst(uint16_t o) {
  return o == ORIENTATION_TOPRIGHT || o == ORIENTATION_RIGHTTOP || o == ORIENTATION_BOTRIGHT ||
         o == ORIENTATION_RIGHTBOT;
}

// The rows of four-byte pixels the RGBA conversion fills at once: about 64K pixels of `width`,
// in whole blocks of rows of chroma.
uint32_t ColourGroup(uint32_t width, uint16_t ver) {
  uint32_t group = width ? 65536 / width : 1;
  return group < ver ? ver : group - group % ver;
}

}  // namespace

bool CRasterImageTIF::ColourStrips(TIFF* tif, TIFFRGBAImage* rgba, CRasterTiffStrips* strips, uint32_t rowsPerStrip,
                                   uint16_t spp, bool byRows) {
  const uint32_t width = GetWidth();
  const uint32_t height = GetHeight();
  uint16_t hor = 1, ver = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &hor, &ver);
  const tmsize_t scanline = TIFFScanlineSize(tif);
  if (ver == 0 || scanline <= 0 || rowsPerStrip == 0 || !rgba->put.any) return false;
  const bool topFirst = TopRowFirst(rgba->orientation);
  const bool mirror = RightColumnFirst(rgba->orientation);
  // Samples in planes of their own: three colour planes, and the alpha plane when there is one.
  const uint16_t planes = rgba->isContig ? 1 : static_cast<uint16_t>(rgba->alpha ? 4 : 3);
  const uint32_t group = ColourGroup(width, ver);
  std::vector<uint32_t> raster;
  try {
    raster.resize(static_cast<size_t>(width) * group);
  } catch (...) {
    return false;
  }
  for (uint32_t ys = 0; ys < height; ys += rowsPerStrip) {
    const uint32_t n = rowsPerStrip < height - ys ? rowsPerStrip : height - ys;
    const uint64_t bytes = TIFFVStripSize64(tif, n);
    if (bytes == 0 || bytes > SIZE_MAX) return false;
    BYTE* p[4] = {};
    if (!byRows) {
      for (uint16_t plane = 0; plane < planes; ++plane) {
        // The RGBA conversion reads the samples without writing them.
        p[plane] =
            const_cast<BYTE*>(strips->Read(TIFFComputeStrip(tif, ys, plane), plane, static_cast<size_t>(bytes)));
        if (!p[plane]) return false;
      }
    }
    for (uint32_t g = 0; g < n; g += group) {
      const uint32_t m = group < n - g ? group : n - g;
      size_t pos = static_cast<size_t>(g) * static_cast<size_t>(scanline);
      if (byRows) {
        // A large strip of contiguous samples comes a group of rows at a time.
        p[0] = const_cast<BYTE*>(strips->ReadRows(ys + g, m, static_cast<size_t>(scanline)));
        if (!p[0]) return false;
        pos = 0;
      }
      if (rgba->isContig) {
        rgba->put.contig(rgba, raster.data(), 0, 0, width, m, 0, 0, p[0] + pos);
      } else {
        rgba->put.separate(rgba, raster.data(), 0, 0, width, m, 0, 0, p[0] + pos, p[1] + pos, p[2] + pos,
                           planes == 4 ? p[3] + pos : nullptr);
      }
      for (uint32_t i = 0; i < m; ++i) {
        const uint32_t fileRow = ys + g + i;
        PutColourRun(topFirst ? height - 1 - fileRow : fileRow, 0, width,
                     raster.data() + static_cast<size_t>(i) * width, mirror, spp == 4);
      }
    }
  }
  return true;
}

bool CRasterImageTIF::ColourTiles(TIFF* tif, TIFFRGBAImage* rgba, uint16_t spp) {
  const uint32_t width = GetWidth();
  const uint32_t height = GetHeight();
  uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  uint16_t hor = 1, ver = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &hor, &ver);
  const tmsize_t tileSize = TIFFTileSize(tif);
  const tmsize_t tileRowSize = TIFFTileRowSize(tif);
  if (tileWidth == 0 || tileLength == 0 || ver == 0 || tileSize <= 0 || tileRowSize <= 0 || !rgba->put.any) {
    return false;
  }
  const bool topFirst = TopRowFirst(rgba->orientation);
  const bool mirror = RightColumnFirst(rgba->orientation);
  const uint16_t planes = rgba->isContig ? 1 : static_cast<uint16_t>(rgba->alpha ? 4 : 3);
  // Each tile is decoded once into a buffer of its own (one a plane), and turned into colour a
  // group of its rows at a time: neither a band of the picture's width nor a raster of four
  // bytes for each of its pixels is made.
  const uint32_t group = ColourGroup(tileWidth, ver);
  std::vector<uint32_t> raster;
  std::vector<BYTE> tiles;
  try {
    raster.resize(static_cast<size_t>(tileWidth) * group);
    tiles.resize(static_cast<size_t>(tileSize) * planes);
  } catch (...) {
    return false;
  }
  BYTE* p[4] = {};
  for (uint16_t plane = 0; plane < planes; ++plane) p[plane] = tiles.data() + static_cast<size_t>(tileSize) * plane;
  for (uint32_t ty = 0; ty < height; ty += tileLength) {
    const uint32_t n = tileLength < height - ty ? tileLength : height - ty;
    for (uint32_t tx = 0; tx < width; tx += tileWidth) {
      const uint32_t across = tileWidth < width - tx ? tileWidth : width - tx;
      for (uint16_t plane = 0; plane < planes; ++plane) {
        if (TIFFReadTile(tif, p[plane], tx, ty, 0, plane) < 0) return false;
      }
      // The tile's columns beyond the picture are skipped at the end of each row.
      const int32_t skew = static_cast<int32_t>(tileWidth - across);
      for (uint32_t g = 0; g < n; g += group) {
        const uint32_t m = group < n - g ? group : n - g;
        const size_t pos = static_cast<size_t>(g) * static_cast<size_t>(tileRowSize);
        if (rgba->isContig) {
          rgba->put.contig(rgba, raster.data(), tx, ty + g, across, m, skew, 0, p[0] + pos);
        } else {
          rgba->put.separate(rgba, raster.data(), tx, ty + g, across, m, skew, 0, p[0] + pos, p[1] + pos,
                             p[2] + pos, planes == 4 ? p[3] + pos : nullptr);
        }
        for (uint32_t i = 0; i < m; ++i) {
          const uint32_t fileRow = ty + g + i;
          PutColourRun(topFirst ? height - 1 - fileRow : fileRow, tx, across,
                       raster.data() + static_cast<size_t>(i) * across, mirror, spp == 4);
        }
      }
    }
  }
  return true;
}

void CRasterImageTIF::PutRun(const RowFormat& f, uint32_t y, uint32_t x0, uint32_t count, const BYTE* src,
                             size_t srcBytes, BYTE* samples, BYTE* shift) {
  BYTE* dst = GetBits(y);
  const uint16_t spp = f.spp;
  const size_t sampleCount = static_cast<size_t>(count) * spp;
  if (f.sixteen) {
    const uint16_t* s16 = reinterpret_cast<const uint16_t*>(src);
    const size_t n = srcBytes / 2 < sampleCount ? srcBytes / 2 : sampleCount;
    int z = 8;
    if (shift) {
      // A row of a strip is scaled by its own brightest sample; the rows are brought to one
      // scale at the end.
      BYTE m = 0;
      for (size_t i = 0; i < n; ++i) {
        uint16_t v;
        memcpy(&v, s16 + i, 2);
        if ((v >> 8) > m) m = static_cast<BYTE>(v >> 8);
      }
      z = 0;
      if (m == 0) {
        z = 8;
      } else {
        while (!(m & 0x80)) {
          m = static_cast<BYTE>(m << 1);
          ++z;
        }
      }
      *shift = static_cast<BYTE>(z);
    }
    for (size_t i = 0; i < n; ++i) {
      uint16_t v;
      memcpy(&v, s16 + i, 2);
      samples[i] = static_cast<BYTE>(shift ? (v >> (8 - z)) & 0xFF : v >> 8);
    }
    src = samples;
    srcBytes = sampleCount;
  }
  if (spp == 1) {
    if (f.bigPalette) {
      MapBigPalette(dst + 3 * static_cast<size_t>(x0), src, srcBytes, f.bps, count, f.palette, f.entries);
    } else if (f.bps == f.bpp || f.sixteen) {
      const uint64_t bit = static_cast<uint64_t>(x0) * f.bpp;
      if (bit % 8 == 0) {
        // Whole bytes: the run's bytes go where its first pixel starts.
        const size_t runBytes = (static_cast<size_t>(count) * f.bpp + 7) / 8;
        CopyTile(dst, 0, m_info.effWidth, src, 1, srcBytes < runBytes ? srcBytes : runBytes, static_cast<size_t>(bit / 8));
      } else {
        // A tile whose width is no whole number of bytes: a pixel at a time.
        for (uint32_t i = 0; i < count; ++i) {
          SetPixelIndex(static_cast<long>(x0 + i), static_cast<long>(y),
                        static_cast<BYTE>(ReadBits(src, srcBytes, static_cast<uint64_t>(i) * f.bps, f.bps)));
        }
      }
    } else {
      UnpackSamples(dst + x0, src, srcBytes, f.bps, count);
    }
    return;
  }
  if (!f.sixteen && f.bps != 8) {
    UnpackSamples(samples, src, srcBytes, f.bps, sampleCount);
    src = samples;
  }
  if (spp == 2) {
    for (uint32_t x = 0; x < count; ++x) {
      SetPixelIndex(static_cast<long>(x0 + x), static_cast<long>(y), src[2 * x]);
      AlphaSet(static_cast<long>(x0 + x), static_cast<long>(y), src[2 * x + 1]);
    }
    return;
  }
  for (uint32_t x = 0; x < count; ++x) {
    const BYTE* s = src + static_cast<size_t>(x) * spp;
    double l = s[0];
    double a = static_cast<signed char>(s[1]);
    double bb = static_cast<signed char>(s[2]);
    double fy = (l * 100 / 255 + 16) / 116;
    double Y = fy * fy * fy;
    double fx = a * 0.002 + fy;
    double X = fx * fx * fx * 0.95047;
    double fz = fy - bb * 0.005;
    double Z = fz * fz * fz * 1.0883;
    double red = 3.240479 * X - 1.53715 * Y - 0.498535 * Z;
    double green = 1.875992 * Y - 0.969256 * X + 0.041556 * Z;
    double blue = 0.055648 * X - 0.204043 * Y + 1.057311 * Z;
    BYTE* d = dst + 3 * (static_cast<size_t>(x0) + x);
    d[0] = ToByte(Gamma(blue));
    d[1] = ToByte(Gamma(green));
    d[2] = ToByte(Gamma(red));
    if (spp == 4) AlphaSet(static_cast<long>(x0 + x), static_cast<long>(y), s[3]);
  }
}

bool CRasterImageTIF::Decode(CRasterFile* file) {
  if (!file) return Fail("null file handler");
  TiffDecodeState st;
  st.tif = TIFFOpenEx(file, "rb");
  if (!st.tif) return Fail("Error encountered while opening TIFF file");
  TIFF* tif = st.tif;

  m_info.numFrames = TIFFNumberOfDirectories(tif);
  if (!TIFFSetDirectory(tif, static_cast<uint16_t>(m_info.frame)))
    return Fail("Error: page not present in TIFF file");

  uint32_t width = 0, height = 0, rowsPerStrip = 0xFFFFFFFFu;
  uint16_t spp = 1, bps = 1, photometric = 0, compression = 1, orientation = 1, resUnit = 2;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &resUnit);

  float value;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &value)) {
    double v = value;
    if (resUnit == RESUNIT_CENTIMETER) v = v * 2.54 + 0.5;
    SetXDPI(ClampToLong(v));
  }
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &value)) {
    double v = value;
    if (resUnit == RESUNIT_CENTIMETER) v = v * 2.54 + 0.5;
    SetYDPI(ClampToLong(v));
  }
  if (TIFFGetField(tif, TIFFTAG_XPOSITION, &value)) m_info.xOffset = ClampToLong(value);
  if (TIFFGetField(tif, TIFFTAG_YPOSITION, &value)) m_info.yOffset = ClampToLong(value);

  m_header.biClrUsed = 0;
  m_info.transIndex = -1;
  if (rowsPerStrip > height) {
    rowsPerStrip = height;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  }
  if (spp == 0 || bps == 0) return Fail("Error encountered while opening TIFF file");

  const bool isRGB = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED ||
                     photometric == PHOTOMETRIC_YCBCR || photometric == PHOTOMETRIC_LOGL ||
                     photometric == PHOTOMETRIC_LOGLUV;
  const bool bigPalette = !isRGB && photometric == PHOTOMETRIC_PALETTE && bps > 8;
  DWORD bpp;
  if (isRGB) {
    bpp = 24;
  } else if (spp >= 3) {
    // Three or more samples of another kind (CIELab) become colour pixels: the depth is fixed
    // here, before any row is stored.
    bpp = 24;
  } else if ((photometric <= PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_PALETTE) && bps == 1) {
    bpp = 1;
  } else if (bps == 4) {
    bpp = 4;
  } else if (bigPalette) {
    bpp = 24;
  } else {
    bpp = 8;
  }

  // Before anything of the picture's size is made, it must be one creation can make (with its
  // alpha layer, for an alpha sample), it must be readable within the memory limit, and the
  // strips or tiles must be able to fill it at their codec's largest expansion.
  const bool alpha = isRGB ? spp == 4 || (spp == 2 && bps == 8) : spp == 2 || spp == 4;
  if (!CheckCreate(width, height, bpp, alpha)) return Fail("CRasterImageTIF can't create image");
  const bool tiled = TIFFIsTiled(tif) != 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  uint16_t hor = 1, ver = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &hor, &ver);
  uint32_t tileWidth = 0, tileLength = 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    if (tileWidth == 0 || tileLength == 0) return Fail("Corrupted tiled TIFF file!");
  }
  // Colour pages are read through libtiff's RGBA conversion, which may ask the codec for other
  // samples than the file's (a JPEG's colours, 8-bit LogLuv): it begins before the strips and
  // tiles are sized and read.
  if (isRGB) {
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&st.rgba, tif, 1, message))
      return Fail("Corrupted TIFF file!");
    st.rgbaBegun = true;
  }

  // What reading the page holds beside its picture, decided on with the picture before either is
  // made, together within the memory limit: the strips or tiles read, libtiff's own buffers and
  // the codec's. A strip of contiguous samples larger than WHOLE_STRIP_BYTES is read a row at a
  // time where its codec allows, never whole; a tile, which libtiff can only decode whole, once
  // into a buffer of its own, its rows going straight to the picture.
  const uint64_t chunk = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  const uint64_t rowBytes = tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif);
  if (chunk == 0 || rowBytes == 0 || chunk > SIZE_MAX) {
    return Fail(isRGB ? "Corrupted TIFF file!" : tiled ? "Corrupted tiled TIFF file!" : "CRasterImageTIF can't allocate memory");
  }
  const bool contig = planar != PLANARCONFIG_SEPARATE;
  const uint16_t planesHeld = isRGB && !contig ? static_cast<uint16_t>(st.rgba.alpha ? 4 : 3) : 1;
  // Subsampled chroma stored without JPEG comes in blocks of rows that a row's read cannot end.
  const bool subsampled = photometric == PHOTOMETRIC_YCBCR && compression != COMPRESSION_JPEG && (hor > 1 || ver > 1);
  const bool byRows = !tiled && chunk > WHOLE_STRIP_BYTES && ReadsRows(compression) && !subsampled && (contig || !isRGB);
  const uint32_t across = tiled ? tileWidth : width;
  unsigned __int128 ours = byRows ? static_cast<unsigned __int128>(rowBytes) * (isRGB ? ColourGroup(width, ver) : 1)
                                  : static_cast<unsigned __int128>(chunk) * planesHeld;
  if (isRGB) {
    ours += static_cast<unsigned __int128>(across) * ColourGroup(across, ver > 0 ? ver : 1) * 4;
  } else {
    ours += static_cast<unsigned __int128>(width) * spp + 1 + (bps == 16 ? height : 0);
    ours += (bigPalette ? (uint64_t(1) << (bps < 24 ? bps : 24)) : 256) * sizeof(RGBQUAD);
  }
  const uint64_t layer = alpha ? static_cast<uint64_t>(width) * height : 0;
  const uint64_t picture = PixelDataBytes(width, height, bpp) + layer;
  // Bringing a picture upright by a quarter turn makes a second copy of it once the reading's
  // buffers are gone: its rows are the old columns, padded as a picture of the turned size is, with
  // an alpha layer of its own. A flip and a mirror move the pixels within the picture's own rows.
  const bool turned = !isRGB && orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
  const unsigned __int128 turning =
      turned ? static_cast<unsigned __int128>(picture) + PixelDataBytes(height, width, bpp) + layer : 0;
  // libtiff keeps the offsets and counts of every strip or tile, tables for its RGBA conversion,
  // and reads a strip's or tile's stored bytes whole, at most what the file holds (a count that
  // the file cannot fill costs it at most ten times the file, in chunks that grow); its
  // old-style JPEG codec reads none of them, but the file itself through a buffer of its own.
  // The offsets and counts first: a page of more strips or tiles than the limit can list is
  // refused before they are looked at.
  const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  unsigned __int128 libtiff = static_cast<unsigned __int128>(chunks) * 16 + KIB + (isRGB ? MIB : 0);
  if (picture + ours + libtiff > raster::AvailableBytes()) return Fail("IMAGE_MAX_MEMORY exceeded");
  uint64_t largestStored = 0;
  if (compression != COMPRESSION_OJPEG) {
    for (uint32_t c = 0; c < chunks; ++c) largestStored = std::max(largestStored, TIFFGetStrileByteCount(tif, c));
  }
  const uint64_t stream = m_streamBytes < 0 ? UINT64_MAX : static_cast<uint64_t>(m_streamBytes);
  libtiff += std::min(largestStored, Saturated(static_cast<unsigned __int128>(stream) * 10 + MIB));
  uint64_t codec = CodecBytes(compression, chunk, across, spp);
  const unsigned __int128 beside = ours + libtiff;
  auto fits = [&](uint64_t codecBytes) {
    const unsigned __int128 reading = picture + beside + codecBytes;
    return (reading > turning ? reading : turning) <= raster::AvailableBytes();
  };
  if (!fits(0)) return Fail("IMAGE_MAX_MEMORY exceeded");
  // Then by its data.
  bool unknownExpansion = false;
  if (!DecidedOnData(tif, width, height, compression, spp, &unknownExpansion)) return false;
  CRasterTiffStrips strips(tif);
  if (CRasterStoredData::Handles(compression) && (unknownExpansion || !fits(codec))) {
    // zstd and LZMA data is read ahead by its own libraries: what it fills, and what its window
    // or dictionary takes, which is often far less than the strip it decodes.
    const unsigned __int128 held = picture + beside;
    const uint64_t left = held >= raster::AvailableBytes() ? 0 : raster::AvailableBytes() - static_cast<uint64_t>(held);
    if (!ReadStoredData(tif, compression, unknownExpansion, left, &codec)) return false;
  } else if (unknownExpansion) {
    if (!fits(codec)) return Fail("IMAGE_MAX_MEMORY exceeded");
    if (!ChunksHoldTheirData(tif, height, spp, compression, &strips)) return Fail(RASTER_DECLARED_SIZE_ERROR);
  }
  // Whether a JPEG stream keeps its coefficients is told by its own header, read before libjpeg
  // makes them; a page whose rows alone do not fit is refused without reading one.
  if (compression == COMPRESSION_JPEG && fits(codec)) codec = Saturated(static_cast<unsigned __int128>(codec) + JpegCoefficientBytes(tif, chunk, stream));
  if (!fits(codec)) return Fail("IMAGE_MAX_MEMORY exceeded");
  CRasterCharge working;
  if (!working.Take(Saturated(beside + codec))) return Fail("IMAGE_MAX_MEMORY exceeded");

  if (!Create(width, height, bpp, RASTER_FORMAT_TIF)) return Fail("CRasterImageTIF can't create image");
  if (alpha && !AlphaCreate()) return false;
  SetCodecOption(compression, RASTER_FORMAT_TIF);

  if (isRGB) {
    const bool ok = tiled ? ColourTiles(tif, &st.rgba, spp) : ColourStrips(tif, &st.rgba, &strips, rowsPerStrip, spp, byRows);
    st.Close();
    strips.Release();
    if (!ok) return Fail("Corrupted TIFF file!");
    return true;
  }

  // The palette.
  size_t entries = 256;
  if (bigPalette) {
    if (bps > 24) return Fail("Too big palette to handle");
    entries = size_t(1) << bps;
  }
  st.palette = static_cast<RGBQUAD*>(calloc(entries, sizeof(RGBQUAD)));
  if (!st.palette) return Fail("Unable to allocate TIFF palette");
  RGBQUAD* pal = st.palette;
  const int b = bps < 8 ? bps : 8;
  const size_t levels = size_t(1) << b;
  if ((photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) && bps == 1) {
    RGBQUAD& white = pal[photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0];
    white.rgbRed = white.rgbGreen = white.rgbBlue = 255;
  } else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
    for (size_t i = 0; i < levels; ++i) {
      BYTE v = static_cast<BYTE>(i * (255 / (levels - 1)));
      if (photometric == PHOTOMETRIC_MINISWHITE) v = static_cast<BYTE>(255 - v);
      pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = v;
    }
  } else if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
      // libtiff's colour map holds 2^bits-per-sample entries.
      size_t mapEntries = size_t(1) << (bps < 24 ? bps : 24);
      size_t n = bigPalette ? (entries < mapEntries ? entries : mapEntries) : levels;
      bool wide = bigPalette;
      for (size_t i = 0; i < n && !wide; ++i) wide = red[i] > 255 || green[i] > 255 || blue[i] > 255;
      for (size_t i = n; i-- > 0;) {
        if (wide) {
          pal[i].rgbRed = static_cast<BYTE>(red[i] * 255u / 65535u);
          pal[i].rgbGreen = static_cast<BYTE>(green[i] * 255u / 65535u);
          pal[i].rgbBlue = static_cast<BYTE>(blue[i] * 255u / 65535u);
        } else {
          pal[i].rgbRed = static_cast<BYTE>(red[i]);
          pal[i].rgbGreen = static_cast<BYTE>(green[i]);
          pal[i].rgbBlue = static_cast<BYTE>(blue[i]);
        }
      }
    }
  }
  if (!bigPalette && bpp <= 8) {
    SetPalette(pal, static_cast<DWORD>(levels));
  }

  // The rows as the file stores them go to the picture's rows: a strip's rows a row at a time or
  // from the strip read whole, a tile's rows from the tile.
  RowFormat format;
  format.spp = spp;
  format.bps = bps;
  format.bpp = bpp;
  format.bigPalette = bigPalette;
  format.sixteen = bps == 16 && !bigPalette;
  format.palette = pal;
  format.entries = entries;
  const size_t rowSize = static_cast<size_t>(rowBytes);
  std::vector<BYTE> samples;
  std::vector<BYTE> shifts;
  std::vector<BYTE> tile;
  try {
    samples.assign(static_cast<size_t>(width) * spp + 1, 0);
    if (bps == 16) shifts.assign(height, 8);
    if (tiled) tile.assign(static_cast<size_t>(chunk), 0);
  } catch (...) {
    return Fail("CRasterImageTIF can't allocate memory");
  }
  if (tiled) {
    if (rowSize * tileLength > chunk) return Fail("Corrupted tiled TIFF file!");
    for (uint32_t ys = 0; ys < height; ys += tileLength) {
      const uint32_t n = tileLength < height - ys ? tileLength : height - ys;
      for (uint32_t x = 0; x < width; x += tileWidth) {
        if (TIFFReadTile(tif, tile.data(), x, ys, 0, 0) < 0) return Fail("Corrupted tiled TIFF file!");
        // The right-most tile sticks out of the picture: only its columns inside are taken.
        const uint32_t count = tileWidth < width - x ? tileWidth : width - x;
        for (uint32_t r = 0; r < n; ++r) {
          PutRun(format, height - 1 - (ys + r), x, count, tile.data() + static_cast<size_t>(r) * rowSize, rowSize,
                 samples.data(), nullptr);
        }
      }
    }
  } else {
    if (rowsPerStrip == 0) rowsPerStrip = 1;
    for (uint32_t ys = 0; ys < height; ys += rowsPerStrip) {
      const uint32_t n = rowsPerStrip < height - ys ? rowsPerStrip : height - ys;
      const BYTE* rows = byRows ? nullptr : strips.Read(TIFFComputeStrip(tif, ys, 0), 0, rowSize * n);
      // A strip (or a row) that cannot be read ends the picture; the rows before it stay.
      if (!byRows && !rows) break;
      bool ended = false;
      for (uint32_t r = 0; r < n; ++r) {
        const uint32_t fileRow = ys + r;
        const BYTE* src = byRows ? strips.ReadRows(fileRow, 1, rowSize) : rows + static_cast<size_t>(r) * rowSize;
        if (!src) {
          ended = true;
          break;
        }
        PutRun(format, height - 1 - fileRow, 0, width, src, rowSize, samples.data(),
               format.sixteen ? &shifts[height - 1 - fileRow] : nullptr);
      }
      if (ended) break;
    }
  }
  // The reading is over: libtiff's and the codec's buffers and the decoder's own go before the
  // picture is brought upright.
  std::vector<BYTE>().swap(tile);
  std::vector<BYTE>().swap(samples);
  strips.Release();
  const bool sixteen = format.sixteen;
  st.Close();
  working.Give();

  // 16-bit grey rows were each scaled by their own brightest sample; bring them all to the
  // scale of the brightest row.
  if (sixteen && !tiled && spp == 1) {
    BYTE smallest = 8;
    for (BYTE z : shifts) smallest = z < smallest ? z : smallest;
    for (uint32_t y = 0; y < height; ++y) {
      int d = shifts[y] - smallest;
      if (d <= 0) continue;
      BYTE* row = GetBits(y);
      for (uint32_t x = 0; x < width; ++x) row[x] = static_cast<BYTE>(row[x] >> d);
    }
  }

  // A picture that cannot be brought upright (a turn of a very large picture needs a second
  // copy of it) is a failure, not a sideways success.
  bool upright = true;
  switch (orientation) {
    case ORIENTATION_TOPRIGHT: upright = Mirror(false, true); break;
    case ORIENTATION_BOTRIGHT: upright = Flip(false, true) && Mirror(false, true); break;
    case ORIENTATION_BOTLEFT: upright = Flip(false, true); break;
    case ORIENTATION_LEFTTOP: upright = RotateRight() && Mirror(false, true); break;
    case ORIENTATION_RIGHTTOP: upright = RotateRight(); break;
    case ORIENTATION_RIGHTBOT: upright = RotateLeft() && Mirror(false, true); break;
    case ORIENTATION_LEFTBOT: upright = RotateLeft(); break;
    default: break;
  }
  if (!upright) {
    if (GetLastError()[0] == 0) Fail("CRasterImageTIF can't allocate memory");
    return false;
  }
  return true;
}

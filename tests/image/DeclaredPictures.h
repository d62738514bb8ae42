// Small files that declare large pictures, made by the codecs' own writers, for the tests and the
// benchmarks of the memory limit: a TIFF whose strips or tiles are a few stored chunks (shared by
// any number of them), a JPEG, PNG, TGA or BMP whose header declares more than its data holds, an
// icon whose entry is such a PNG, and an old-style JPEG TIFF page around a JPEG stream, in one
// strip or in strips; and whole 32-bit TGAs stored in each order of rows and of pixels.
#pragma once

// jpeglib.h uses size_t and FILE without declaring them.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

namespace codectest {

using Bytes = std::vector<BYTE>;

// The fields of one TIFF page.
struct TiffPage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bitsPerSample = 8;
  uint16_t samplesPerPixel = 1;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = PREDICTOR_NONE;
  uint32_t rowsPerStrip = 0;  // in strips when tileWidth is 0
  uint32_t tileWidth = 0;
  uint32_t tileLength = 0;
  // zstd's level or LZMA's preset; -1: the quickest to write (1 and 0).
  int level = -1;
  uint16_t planar = PLANARCONFIG_CONTIG;  // FilledTiff only
  uint16_t orientation = ORIENTATION_TOPLEFT;  // FilledTiff only
};

namespace tiffdetail {

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// One field of a directory: its tag, type, count and value (or where its values lie).
struct IfdEntry {
  uint16_t tag, type;
  uint32_t count, value;
};
// A little-endian file's header, its first directory's offset still 0.
inline Bytes Header() {
  Bytes b = {'I', 'I', 42, 0};
  Put32(b, 0);
  return b;
}
// The directory of these fields, in their order, at the end of the file, which the header names
// as the file's first; no directory after it.
inline void PutDirectory(Bytes& b, const std::vector<IfdEntry>& entries) {
  const uint32_t directoryAt = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<BYTE>(directoryAt >> (8 * i));
  Put16(b, static_cast<uint32_t>(entries.size()));
  for (const IfdEntry& e : entries) {
    Put16(b, e.tag);
    Put16(b, e.type);
    Put32(b, e.count);
    Put32(b, e.value);
  }
  Put32(b, 0);
}

// A file of libtiff's own making, read back whole and removed.
inline Bytes ReadAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

inline void SetCodecFields(TIFF* tif, const TiffPage& page) {
  TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression);
  if (page.compression == COMPRESSION_ZSTD) TIFFSetField(tif, TIFFTAG_ZSTD_LEVEL, page.level < 0 ? 1 : page.level);
  if (page.compression == COMPRESSION_LZMA) TIFFSetField(tif, TIFFTAG_LZMAPRESET, page.level < 0 ? 0 : page.level);
  if (page.compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 9);
  if (page.predictor != PREDICTOR_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, page.predictor);
  // Colour written as YCbCr JPEG is given to libtiff as RGB rows, which its codec converts and
  // subsamples, as tiffcp's "-c jpeg" does.
  if (page.compression == COMPRESSION_JPEG && page.photometric == PHOTOMETRIC_YCBCR)
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

inline std::string TempPath() {
  char name[] = "/tmp/pxqd-declared-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

}  // namespace tiffdetail

// The stored bytes libtiff's codec makes of one strip (or tile) of `width` x `rows` pixels of the
// page's kind, every sample `value`, and the JPEG tables it keeps apart (for JPEG data).
struct StoredChunk {
  Bytes data;
  Bytes jpegTables;
};

inline StoredChunk EncodeChunk(const TiffPage& page, uint32_t width, uint32_t rows, BYTE value) {
  const std::string path = tiffdetail::TempPath();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  StoredChunk chunk;
  if (!tif) return chunk;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  tiffdetail::SetCodecFields(tif, page);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
  const tmsize_t size = TIFFScanlineSize(tif) * static_cast<tmsize_t>(rows);
  Bytes pixels(static_cast<size_t>(size), value);
  TIFFWriteEncodedStrip(tif, 0, pixels.data(), size);
  TIFFClose(tif);
  // Read back without libtiff's chopping of an uncompressed strip into strips of a few rows.
  tif = TIFFOpen(path.c_str(), "rc");
  if (tif) {
    chunk.data.resize(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, chunk.data.data(), static_cast<tmsize_t>(chunk.data.size()));
    uint32_t count = 0;
    void* tables = nullptr;
    if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables) && tables) {
      chunk.jpegTables.assign(static_cast<BYTE*>(tables), static_cast<BYTE*>(tables) + count);
    }
    TIFFClose(tif);
  }
  tiffdetail::ReadAndRemove(path);
  return chunk;
}

// A little-endian TIFF of one page, written field by field, whose every strip or tile is the
// same stored chunk: the file holds it once, however many strips or tiles declare it.
inline Bytes TiffOfSharedChunk(const TiffPage& page, const StoredChunk& chunk) {
  using tiffdetail::Put16;
  using tiffdetail::Put32;
  const bool tiled = page.tileWidth != 0;
  uint64_t count = 0;
  if (tiled) {
    count = static_cast<uint64_t>((page.width + page.tileWidth - 1) / page.tileWidth) *
            ((page.height + page.tileLength - 1) / page.tileLength);
  } else {
    count = (page.height + page.rowsPerStrip - 1) / page.rowsPerStrip;
  }
  // The stored chunk, the JPEG tables, the bits of each sample and the offsets and counts lie
  // before the directory.
  Bytes b = tiffdetail::Header();
  const uint32_t dataAt = static_cast<uint32_t>(b.size());
  b.insert(b.end(), chunk.data.begin(), chunk.data.end());
  const uint32_t tablesAt = static_cast<uint32_t>(b.size());
  b.insert(b.end(), chunk.jpegTables.begin(), chunk.jpegTables.end());
  if (b.size() % 2) b.push_back(0);
  const uint32_t bitsAt = static_cast<uint32_t>(b.size());
  for (uint16_t s = 0; s < page.samplesPerPixel; ++s) Put16(b, page.bitsPerSample);
  const uint32_t offsetsAt = static_cast<uint32_t>(b.size());
  for (uint64_t i = 0; i < count; ++i) Put32(b, dataAt);
  const uint32_t countsAt = static_cast<uint32_t>(b.size());
  for (uint64_t i = 0; i < count; ++i) Put32(b, static_cast<uint32_t>(chunk.data.size()));
  std::vector<tiffdetail::IfdEntry> entries = {
      {256, 4, 1, page.width},
      {257, 4, 1, page.height},
      {258, 3, page.samplesPerPixel, page.samplesPerPixel <= 2 ? page.bitsPerSample * (page.samplesPerPixel == 2 ? 0x10001u : 1u) : bitsAt},
      {259, 3, 1, page.compression},
      {262, 3, 1, page.photometric},
  };
  if (!tiled) entries.push_back({273, 4, static_cast<uint32_t>(count), count == 1 ? dataAt : offsetsAt});
  entries.push_back({277, 3, 1, page.samplesPerPixel});
  if (!tiled) {
    entries.push_back({278, 4, 1, page.rowsPerStrip});
    entries.push_back({279, 4, static_cast<uint32_t>(count), count == 1 ? static_cast<uint32_t>(chunk.data.size()) : countsAt});
  }
  entries.push_back({284, 3, 1, PLANARCONFIG_CONTIG});
  if (page.predictor != PREDICTOR_NONE) entries.push_back({317, 3, 1, page.predictor});
  if (tiled) {
    entries.push_back({322, 4, 1, page.tileWidth});
    entries.push_back({323, 4, 1, page.tileLength});
    entries.push_back({324, 4, static_cast<uint32_t>(count), count == 1 ? dataAt : offsetsAt});
    entries.push_back({325, 4, static_cast<uint32_t>(count), count == 1 ? static_cast<uint32_t>(chunk.data.size()) : countsAt});
  }
  if (!chunk.jpegTables.empty()) entries.push_back({347, 7, static_cast<uint32_t>(chunk.jpegTables.size()), tablesAt});
  tiffdetail::PutDirectory(b, entries);
  return b;
}

// A TIFF of libtiff's own writing whose strips or tiles hold every row of the page, every sample
// `value`: the files whose data fills a large picture from a few KB.
inline Bytes FilledTiff(const TiffPage& page, BYTE value) {
  const std::string path = tiffdetail::TempPath();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.planar);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation);
  if (page.samplesPerPixel == 2 || page.samplesPerPixel == 4) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  tiffdetail::SetCodecFields(tif, page);
  const uint16_t planes = page.planar == PLANARCONFIG_SEPARATE ? page.samplesPerPixel : 1;
  if (page.tileWidth) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, page.tileWidth);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, page.tileLength);
    Bytes tile(static_cast<size_t>(TIFFTileSize(tif)), value);
    for (uint16_t plane = 0; plane < planes; ++plane)
      for (uint32_t y = 0; y < page.height; y += page.tileLength)
        for (uint32_t x = 0; x < page.width; x += page.tileWidth) TIFFWriteTile(tif, tile.data(), x, y, 0, plane);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
    Bytes row(static_cast<size_t>(TIFFScanlineSize(tif)), value);
    for (uint16_t plane = 0; plane < planes; ++plane)
      for (uint32_t y = 0; y < page.height; ++y) TIFFWriteScanline(tif, row.data(), y, plane);
  }
  TIFFClose(tif);
  return tiffdetail::ReadAndRemove(path);
}

// A JPEG of `width` x `height` pixels of `components` components (1 or 3), baseline or
// progressive, at quality 90, component k of pixel (x, y) `sample(x, y, k)`; with a restart
// marker after every `restartInterval` blocks (MCUs) when that is not 0.
inline Bytes Jpeg(uint32_t width, uint32_t height, int components, bool progressive,
                  const std::function<JSAMPLE(uint32_t, uint32_t, int)>& sample, unsigned restartInterval = 0) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  c.restart_interval = restartInterval;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
  JSAMPROW rows[1] = {row.data()};
  while (c.next_scanline < c.image_height) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int k = 0; k < components; ++k) row[static_cast<size_t>(x) * components + k] = sample(x, c.next_scanline, k);
    }
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return bytes;
}

// The same, every sample of pixel (x, y) `sample(x, y)`.
inline Bytes Jpeg(uint32_t width, uint32_t height, int components, bool progressive,
                  const std::function<JSAMPLE(uint32_t, uint32_t)>& sample) {
  return Jpeg(width, height, components, progressive, [&](uint32_t x, uint32_t y, int) { return sample(x, y); });
}

// A JPEG of 16 x 16 pixels whose frame header declares `width` x `height`.
inline Bytes JpegDeclaring(uint32_t width, uint32_t height, int components, bool progressive) {
  Bytes b = Jpeg(16, 16, components, progressive, [](uint32_t, uint32_t) { return JSAMPLE(90); });
  for (size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      b[i + 5] = static_cast<BYTE>(height >> 8);
      b[i + 6] = static_cast<BYTE>(height);
      b[i + 7] = static_cast<BYTE>(width >> 8);
      b[i + 8] = static_cast<BYTE>(width);
      break;
    }
  }
  return b;
}

// A PNG of 16 x 16 grey pixels (8-bit, `alpha` adds an alpha channel; `colour`: R, G, B instead
// of grey) whose header declares `width` x `height`, its header's check sum made anew.
inline Bytes PngDeclaring(uint32_t width, uint32_t height, bool alpha, bool colour = false) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        Bytes* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  const int type = colour ? (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB)
                          : (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY);
  png_set_IHDR(png, info, 16, 16, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(16 * static_cast<size_t>((colour ? 3 : 1) + (alpha ? 1 : 0)), 77);
  for (int y = 0; y < 16; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The header chunk follows the signature: its length, "IHDR", width, height, ..., its CRC.
  for (int i = 0; i < 4; ++i) {
    out[16 + i] = static_cast<BYTE>(width >> (24 - 8 * i));
    out[20 + i] = static_cast<BYTE>(height >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, out.data() + 12, 17);
  for (int i = 0; i < 4; ++i) out[29 + i] = static_cast<BYTE>(crc >> (24 - 8 * i));
  return out;
}

// A TGA of `bits` bits a pixel (24 or 32, with 8 alpha bits in its descriptor) whose header
// declares `width` x `height`, stored or in run-length packets, and whose data is one packet of a
// pixel.
inline Bytes TgaDeclaring(uint32_t width, uint32_t height, int bits, bool runLength) {
  Bytes b(18, 0);
  b[2] = runLength ? 10 : 2;
  b[12] = static_cast<BYTE>(width);
  b[13] = static_cast<BYTE>(width >> 8);
  b[14] = static_cast<BYTE>(height);
  b[15] = static_cast<BYTE>(height >> 8);
  b[16] = static_cast<BYTE>(bits);
  b[17] = bits == 32 ? 8 : 0;
  if (runLength) b.push_back(0);  // a raw packet of one pixel
  b.insert(b.end(), static_cast<size_t>(bits / 8), 77);
  return b;
}

// A BMP of stored rows of `bits` bits a pixel (24, or 32 without bit fields) whose header
// declares `width` x `height`, and which holds no row.
inline Bytes BmpDeclaring(uint32_t width, uint32_t height, int bits) {
  Bytes b = {'B', 'M'};
  tiffdetail::Put32(b, 54);
  tiffdetail::Put32(b, 0);
  tiffdetail::Put32(b, 54);
  tiffdetail::Put32(b, 40);
  tiffdetail::Put32(b, width);
  tiffdetail::Put32(b, height);
  tiffdetail::Put16(b, 1);
  tiffdetail::Put16(b, static_cast<uint32_t>(bits));
  for (int i = 0; i < 6; ++i) tiffdetail::Put32(b, 0);  // BI_RGB, its size, resolution, colours
  return b;
}

// Where the entropy-coded data of a JPEG stream begins: after its first scan header (SOS).
// Markers before it are FF, a code and a two-byte length that counts itself.
inline size_t JpegScanData(const Bytes& jfif) {
  for (size_t i = 2; i + 4 <= jfif.size() && jfif[i] == 0xFF;) {
    const size_t length = static_cast<size_t>(jfif[i + 2]) << 8 | jfif[i + 3];
    if (jfif[i + 1] == 0xDA) return i + 2 + length;
    i += 2 + length;
  }
  return jfif.size();
}

// An old-style JPEG TIFF page (compression 6) of one strip, as older scanners and writers made
// them: the page's JPEG interchange format stream, the baseline JPEG `jfif` whole, is named by
// its tags 513 and 514, and its one strip is that stream's entropy-coded data after its scan
// header. `components` 3 is YCbCr subsampled 2 x 2 (as libjpeg codes colour by default), 1 grey.
inline Bytes OldStyleJpegTiff(const Bytes& jfif, uint32_t width, uint32_t height, int components) {
  using tiffdetail::Put16;
  using tiffdetail::Put32;
  const size_t data = JpegScanData(jfif);
  const bool colour = components == 3;
  Bytes b = tiffdetail::Header();
  const uint32_t jfifAt = static_cast<uint32_t>(b.size());
  b.insert(b.end(), jfif.begin(), jfif.end());
  if (b.size() % 2) b.push_back(0);
  const uint32_t bitsAt = static_cast<uint32_t>(b.size());
  for (int s = 0; s < components; ++s) Put16(b, 8);
  std::vector<tiffdetail::IfdEntry> entries = {
      {256, 4, 1, width},
      {257, 4, 1, height},
      {258, 3, static_cast<uint32_t>(components), colour ? bitsAt : 8},
      {259, 3, 1, COMPRESSION_OJPEG},
      {262, 3, 1, static_cast<uint32_t>(colour ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_MINISBLACK)},
      {273, 4, 1, jfifAt + static_cast<uint32_t>(data)},
      {277, 3, 1, static_cast<uint32_t>(components)},
      {278, 4, 1, height},
      {279, 4, 1, static_cast<uint32_t>(jfif.size() - data)},
      {284, 3, 1, PLANARCONFIG_CONTIG},
      {513, 4, 1, jfifAt},
      {514, 4, 1, static_cast<uint32_t>(jfif.size())},
  };
  if (colour) entries.push_back({530, 3, 2, 2 | 2u << 16});
  tiffdetail::PutDirectory(b, entries);
  return b;
}

// An old-style JPEG TIFF page of `width` x `height` pixels of `components` components, component
// k of pixel (x, y) `sample(x, y, k)`, around a baseline stream of libjpeg's making.
inline Bytes OldStyleJpegPage(uint32_t width, uint32_t height, int components,
                              const std::function<JSAMPLE(uint32_t, uint32_t, int)>& sample) {
  return OldStyleJpegTiff(Jpeg(width, height, components, false, sample), width, height, components);
}

// An old-style JPEG TIFF page of `width` x `height` grey pixels, pixel (x, y) `sample(x, y)`, in
// strips of `rowsPerStrip` rows (a whole number of 8-row blocks), as writers of such pages in
// strips made them: the page's JPEG interchange format stream, named by tags 513 and 514, is a
// baseline stream's markers up to its scan header, with a restart interval of one strip's blocks,
// and each strip holds one interval's entropy-coded data. libtiff's codec puts the restart
// markers between the strips back as it hands the strips to libjpeg.
inline Bytes OldStyleJpegStrips(uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                                const std::function<JSAMPLE(uint32_t, uint32_t)>& sample) {
  using tiffdetail::Put16;
  using tiffdetail::Put32;
  const unsigned interval = (width + 7) / 8 * (rowsPerStrip / 8);
  const Bytes jfif = Jpeg(width, height, 1, false, [&](uint32_t x, uint32_t y, int) { return sample(x, y); }, interval);
  const size_t data = JpegScanData(jfif);
  // The intervals end at restart markers (FF D0 to FF D7), the last at the end of the image (FF
  // D9); in the coded data a byte FF is followed by a stuffed 00 or by a marker.
  std::vector<std::pair<size_t, size_t>> strips;
  size_t start = data;
  for (size_t i = data; i + 1 < jfif.size(); ++i) {
    if (jfif[i] != 0xFF || jfif[i + 1] == 0) continue;
    strips.push_back({start, i - start});
    if (jfif[i + 1] == 0xD9) break;
    start = i + 2;
    ++i;
  }
  Bytes b = tiffdetail::Header();
  const uint32_t jfifAt = static_cast<uint32_t>(b.size());
  b.insert(b.end(), jfif.begin(), jfif.end());
  if (b.size() % 2) b.push_back(0);
  const uint32_t offsetsAt = static_cast<uint32_t>(b.size());
  for (const auto& s : strips) Put32(b, jfifAt + static_cast<uint32_t>(s.first));
  const uint32_t countsAt = static_cast<uint32_t>(b.size());
  for (const auto& s : strips) Put32(b, static_cast<uint32_t>(s.second));
  const uint32_t count = static_cast<uint32_t>(strips.size());
  tiffdetail::PutDirectory(b, {
                                  {256, 4, 1, width},
                                  {257, 4, 1, height},
                                  {258, 3, 1, 8},
                                  {259, 3, 1, COMPRESSION_OJPEG},
                                  {262, 3, 1, PHOTOMETRIC_MINISBLACK},
                                  {273, 4, count, count == 1 ? jfifAt + static_cast<uint32_t>(strips[0].first) : offsetsAt},
                                  {277, 3, 1, 1},
                                  {278, 4, 1, rowsPerStrip},
                                  {279, 4, count, count == 1 ? static_cast<uint32_t>(strips[0].second) : countsAt},
                                  {284, 3, 1, PLANARCONFIG_CONTIG},
                                  {513, 4, 1, jfifAt},
                                  {514, 4, 1, static_cast<uint32_t>(data)},
                              });
  return b;
}

// A 32-bit TGA pixel: blue, green, red and alpha.
using TgaPixel = std::array<BYTE, 4>;

// A 32-bit TGA of `width` x `height` pixels (8 alpha bits in its descriptor), pixel (x, y) from
// the top left `pixel(x, y)`: its rows stored bottom row first, or top row first (`topDown`, bit
// 5 of the descriptor), each from its left end, or from its right end (`rightToLeft`, bit 4), as
// stored pixels or in run-length packets of up to 128 equal pixels. Every order holds the same
// picture.
inline Bytes Tga32(uint32_t width, uint32_t height, bool topDown, bool rightToLeft, bool runLength,
                   const std::function<TgaPixel(uint32_t, uint32_t)>& pixel) {
  Bytes b(18, 0);
  b[2] = runLength ? 10 : 2;
  b[12] = static_cast<BYTE>(width);
  b[13] = static_cast<BYTE>(width >> 8);
  b[14] = static_cast<BYTE>(height);
  b[15] = static_cast<BYTE>(height >> 8);
  b[16] = 32;
  b[17] = static_cast<BYTE>(8 | (rightToLeft ? 0x10 : 0) | (topDown ? 0x20 : 0));
  if (!runLength) b.reserve(18 + static_cast<size_t>(width) * height * 4);
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t y = topDown ? r : height - 1 - r;
    auto stored = [&](uint32_t column) { return pixel(rightToLeft ? width - 1 - column : column, y); };
    for (uint32_t column = 0; column < width;) {
      const TgaPixel p = stored(column);
      uint32_t n = 1;
      if (runLength) {
        while (n < 128 && column + n < width && stored(column + n) == p) ++n;
        b.push_back(static_cast<BYTE>(0x80 | (n - 1)));
      }
      b.insert(b.end(), p.begin(), p.end());
      column += n;
    }
  }
  return b;
}

// An icon of one entry stored as the PNG stream (its directory's size 0 x 0, as large entries
// are).
inline Bytes IconOfPng(const Bytes& png) {
  Bytes b = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
  tiffdetail::Put32(b, static_cast<uint32_t>(png.size()));
  tiffdetail::Put32(b, 22);
  b.insert(b.end(), png.begin(), png.end());
  return b;
}

}  // namespace codectest

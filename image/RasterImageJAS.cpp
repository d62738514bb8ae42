#include "image/RasterImageJAS.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <openjpeg.h>

namespace {

// The stream reads through the caller's file, from where it stood when the decode began.
struct JasSource {
  CRasterFile* file;
  long base;
};

OPJ_SIZE_T ReadProc(void* buffer, OPJ_SIZE_T n, void* user) {
  JasSource* src = static_cast<JasSource*>(user);
  size_t got = src->file->Read(buffer, 1, n);
  return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}

OPJ_OFF_T SkipProc(OPJ_OFF_T n, void* user) {
  JasSource* src = static_cast<JasSource*>(user);
  if (n > 0x7FFFFFFF || n < -0x7FFFFFFF) return -1;
  return src->file->Seek(static_cast<long>(n), 1) ? n : -1;
}

OPJ_BOOL SeekProc(OPJ_OFF_T pos, void* user) {
  JasSource* src = static_cast<JasSource*>(user);
  if (pos < 0 || pos > 0x7FFFFFFF - src->base) return OPJ_FALSE;
  return src->file->Seek(src->base + static_cast<long>(pos), 0) ? OPJ_TRUE : OPJ_FALSE;
}

// OpenJPEG's messages are not the image's texts; they are dropped.
void QuietMessage(const char*, void*) {}

// Releases OpenJPEG's objects on every path; the file stays open.
struct JasState {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  ~JasState() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
};

// What a look at the codestream finds before the codec lays it out.
enum class Layout { Fits, TooManyTiles, NoTileData };

// Looks for the codestream's size marker in the first 64 KiB (a JP2 file holds it inside its
// codestream box), checks the tile count it declares against the bytes the file holds, and
// walks the markers and tile-parts behind it to count the bytes of packet data. Every tile has a
// packet of at least one byte (an empty packet is one bit, padded to a byte): a codestream
// beyond a screen's size whose tiles hold less declares a picture its data cannot fill. A stream
// whose marker is not found there, or whose markers cannot be followed, is left to the codec.
Layout CheckCodestream(CRasterFile* file, long base, long size) {
  if (size <= base) return Layout::Fits;
  const long length = size - base;
  std::vector<BYTE> window(static_cast<size_t>(std::min<long>(length, 65536)));
  window.resize(file->Read(window.data(), 1, window.size()));
  auto word = [&](size_t at) {
    return static_cast<uint32_t>(window[at]) << 24 | static_cast<uint32_t>(window[at + 1]) << 16 |
           static_cast<uint32_t>(window[at + 2]) << 8 | window[at + 3];
  };
  size_t i = 0;
  while (i + 42 <= window.size() &&
         (window[i] != 0xFF || window[i + 1] != 0x4F || window[i + 2] != 0xFF || window[i + 3] != 0x51)) {
    ++i;
  }
  if (i + 42 > window.size()) return Layout::Fits;
  const size_t siz = i + 8;  // behind the two markers, the length and the capabilities
  const uint64_t xs = word(siz), ys = word(siz + 4), tw = word(siz + 16), th = word(siz + 20);
  const uint64_t tx0 = word(siz + 24), ty0 = word(siz + 28);
  if (tw == 0 || th == 0 || xs <= tx0 || ys <= ty0) return Layout::Fits;
  const uint64_t tiles = ((xs - tx0 + tw - 1) / tw) * ((ys - ty0 + th - 1) / th);
  if (tiles * 14 > static_cast<uint64_t>(length)) return Layout::TooManyTiles;
  // A picture of a screen's size may be cut short; it keeps what arrived.
  const uint64_t pixels = (xs - word(siz + 8)) * (ys - word(siz + 12));
  const uint64_t components = static_cast<uint64_t>(window[i + 40]) << 8 | window[i + 41];
  if (xs > word(siz + 8) && ys > word(siz + 12) && pixels <= RASTER_SMALL_PICTURE_PIXELS &&
      pixels * components <= RASTER_SMALL_PICTURE_BYTES) {
    return Layout::Fits;
  }

  // The marker segments of the main header, then the tile-parts one after another.
  auto readAt = [&](long at, BYTE* out, size_t n) {
    return at >= 0 && at <= length - static_cast<long>(n) && file->Seek(base + at, 0) && file->Read(out, 1, n) == n;
  };
  auto marker = [&](long at, uint16_t* code, uint32_t* segment) {
    BYTE b[4];
    if (!readAt(at, b, 4)) return false;
    *code = static_cast<uint16_t>(b[0] << 8 | b[1]);
    *segment = static_cast<uint32_t>(b[2] << 8 | b[3]);
    return b[0] == 0xFF;
  };
  uint64_t data = 0;
  long at = static_cast<long>(i) + 4 + static_cast<long>(window[i + 4] << 8 | window[i + 5]);
  uint16_t code = 0;
  uint32_t segment = 0;
  for (;;) {
    if (!marker(at, &code, &segment)) return Layout::Fits;
    if (code == 0xFF90) break;  // the first tile-part
    if (code == 0xFFD9 || segment < 2) return Layout::Fits;
    if (code == 0xFF60) data += segment;  // packet headers packed into the main header
    at += 2 + static_cast<long>(segment);
  }
  while (code == 0xFF90) {
    BYTE sot[10];
    if (!readAt(at + 2, sot, sizeof sot) || segment != 10) return Layout::Fits;
    const uint32_t partLength = static_cast<uint32_t>(sot[4]) << 24 | static_cast<uint32_t>(sot[5]) << 16 |
                                static_cast<uint32_t>(sot[6]) << 8 | sot[7];
    // A tile-part of length 0 runs to the end of the codestream.
    const long partEnd = partLength == 0 || partLength > static_cast<uint64_t>(length - at)
                             ? length
                             : at + static_cast<long>(partLength);
    long header = at + 12;
    uint16_t headerCode = 0;
    uint32_t headerSegment = 0;
    for (;;) {
      BYTE b[2];
      if (!readAt(header, b, 2)) return Layout::Fits;
      if (b[0] == 0xFF && b[1] == 0x93) {  // the packet data starts behind this marker
        header += 2;
        break;
      }
      if (!marker(header, &headerCode, &headerSegment) || headerSegment < 2) return Layout::Fits;
      if (headerCode == 0xFF61) data += headerSegment;  // packet headers packed into the tile-part
      header += 2 + static_cast<long>(headerSegment);
      if (header >= partEnd) return Layout::Fits;
    }
    if (partEnd > header) data += static_cast<uint64_t>(partEnd - header);
    if (partEnd >= length || data >= tiles) break;
    at = partEnd;
    if (!marker(at, &code, &segment)) break;
  }
  return data >= tiles ? Layout::Fits : Layout::NoTileData;
}

bool SameGeometry(const opj_image_comp_t& a, const opj_image_comp_t& b) {
  return a.w == b.w && a.h == b.h && a.prec == b.prec && a.dx == b.dx && a.dy == b.dy;
}

// Brings three or four components of at most 8 bits to R, G, B in the first three, as a colour
// conversion to sRGB would: YCbCr and CMYK are converted, RGB stays.
void ToSrgb(opj_image_t* image) {
  opj_image_comp_t* c = image->comps;
  const size_t n = static_cast<size_t>(c[0].w) * c[0].h;
  if (image->color_space == OPJ_CLRSPC_SYCC) {
    const int offset = 1 << (c[0].prec - 1);
    const int maxValue = (1 << c[0].prec) - 1;
    for (size_t i = 0; i < n; ++i) {
      int y = c[0].data[i], cb = c[1].data[i] - offset, cr = c[2].data[i] - offset;
      int r = y + static_cast<int>(1.402 * cr);
      int g = y - static_cast<int>(0.344 * cb + 0.714 * cr);
      int b = y + static_cast<int>(1.772 * cb);
      c[0].data[i] = r < 0 ? 0 : r > maxValue ? maxValue : r;
      c[1].data[i] = g < 0 ? 0 : g > maxValue ? maxValue : g;
      c[2].data[i] = b < 0 ? 0 : b > maxValue ? maxValue : b;
    }
  } else if (image->color_space == OPJ_CLRSPC_CMYK && image->numcomps >= 4 &&
             SameGeometry(c[0], c[3])) {
    const int maxValue = (1 << c[0].prec) - 1;
    for (size_t i = 0; i < n; ++i) {
      int k = maxValue - c[3].data[i];
      for (int j = 0; j < 3; ++j) c[j].data[i] = (maxValue - c[j].data[i]) * k / maxValue;
    }
  }
}

}  // namespace

bool CRasterImageJAS::Decode(CRasterFile* file, DWORD type) {
  if (!file) return false;
  JasSource source{file, file->Tell()};
  if (source.base < 0) return Fail("error: cannot open standard input");

  // The format is told by the stream's first bytes.
  static const BYTE JP2_SIGNATURE[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static const BYTE JPC_SIGNATURE[4] = {0xFF, 0x4F, 0xFF, 0x51};
  BYTE head[12] = {};
  size_t got = file->Read(head, 1, sizeof(head));
  file->Seek(source.base, 0);
  OPJ_CODEC_FORMAT format;
  DWORD found;
  if (got >= 12 && memcmp(head, JP2_SIGNATURE, 12) == 0) {
    format = OPJ_CODEC_JP2;
    found = RASTER_FORMAT_JP2;
  } else if (got >= 4 && memcmp(head, JPC_SIGNATURE, 4) == 0) {
    format = OPJ_CODEC_J2K;
    found = RASTER_FORMAT_JPC;
  } else {
    return Fail("error: unknowm format");
  }

  // Every tile needs a tile-part of its own, at least 14 bytes: a codestream that declares more
  // tiles than its file can hold is refused before the codec lays out a record for each one.
  long size = file->Size();
  const Layout layout = CheckCodestream(file, source.base, size);
  file->Seek(source.base, 0);
  if (layout == Layout::TooManyTiles) return Fail("error: cannot load image data");
  if (layout == Layout::NoTileData) return Fail(RASTER_DECLARED_SIZE_ERROR);

  JasState st;
  st.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!st.stream) return Fail("error: cannot open standard input");
  opj_stream_set_user_data(st.stream, &source, nullptr);
  opj_stream_set_user_data_length(st.stream, size > source.base ? static_cast<OPJ_UINT64>(size - source.base) : 0);
  opj_stream_set_read_function(st.stream, ReadProc);
  opj_stream_set_skip_function(st.stream, SkipProc);
  opj_stream_set_seek_function(st.stream, SeekProc);

  st.codec = opj_create_decompress(format);
  if (!st.codec) return Fail("cannot initialize jasper");
  opj_set_info_handler(st.codec, QuietMessage, nullptr);
  opj_set_warning_handler(st.codec, QuietMessage, nullptr);
  opj_set_error_handler(st.codec, QuietMessage, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(st.codec, &parameters)) return Fail("cannot initialize jasper");
  if (!opj_read_header(st.stream, st.codec, &st.image) || !st.image)
    return Fail("error: cannot load image data");

  opj_image_t* image = st.image;
  const OPJ_UINT32 numComps = image->numcomps;
  if (numComps == 0) return Fail("error: cannot load image data");
  if (numComps > 64) return Fail("error: too many components");
  for (OPJ_UINT32 i = 0; i < numComps; ++i) {
    if (image->comps[i].prec == 0 || image->comps[i].prec > 31) return Fail("error: cannot load image data");
  }

  // The picture is decided on from the header, before the codec decodes a sample.
  const std::vector<opj_image_comp_t> declared(image->comps, image->comps + numComps);
  const opj_image_comp_t* c = declared.data();
  const int precision = static_cast<int>(c[0].prec);
  const int shift = precision > 8 ? precision - 8 : 0;
  // Three or more components of at most 8 bits are brought to sRGB, which leaves three; three
  // components of more bits are taken as they are. Every other layout shows each component as a
  // frame of its own, a grey picture.
  const bool sameThree = numComps > 2 && SameGeometry(c[0], c[1]) && SameGeometry(c[0], c[2]);
  const bool colour = sameThree && (precision <= 8 || numComps == 3);
  const long frame = m_info.frame;
  if (!colour) {
    m_info.numFrames = static_cast<LONG>(numComps);
    if (frame < 0 || frame >= static_cast<long>(numComps)) return Fail("wrong frame!");
  }
  const opj_image_comp_t shown = c[colour ? 0 : frame];
  const DWORD width = shown.w;
  const DWORD height = shown.h;
  const DWORD bpp = colour ? 24 : static_cast<DWORD>(precision < 8 ? precision : 8);
  if (!CheckCreate(width, height, bpp)) return false;

  // The codec holds every sample of every component, four bytes each, and the picture is made
  // from them before they are let go of; a picture of more than one tile, or of one that is not
  // the picture itself, decodes each tile's samples into buffers of their own first. Beside them
  // it holds the codestream's data as it reads it and its code-blocks' and transforms' working
  // rows. All of it is held to the memory limit with the picture before the codec makes any.
  uint64_t samples = 0;
  for (OPJ_UINT32 i = 0; i < numComps; ++i) samples += static_cast<uint64_t>(image->comps[i].w) * image->comps[i].h;
  uint64_t tileSamples = 0;
  if (opj_codestream_info_v2_t* info = opj_get_cstr_info(st.codec)) {
    const uint64_t tiles = static_cast<uint64_t>(info->tw) * info->th;
    const bool wholeTile = tiles == 1 && info->tx0 == 0 && info->ty0 == 0 && image->x0 == 0 && image->y0 == 0 &&
                           info->tdx == image->x1 && info->tdy == image->y1;
    if (!wholeTile) {
      for (OPJ_UINT32 i = 0; i < numComps; ++i) {
        const opj_image_comp_t& comp = image->comps[i];
        const uint64_t dx = comp.dx ? comp.dx : 1, dy = comp.dy ? comp.dy : 1;
        const uint64_t across = std::min<uint64_t>((info->tdx + dx - 1) / dx + 1, comp.w);
        const uint64_t down = std::min<uint64_t>((info->tdy + dy - 1) / dy + 1, comp.h);
        tileSamples += across * down;
      }
    }
    opj_destroy_cstr_info(&info);
  } else {
    tileSamples = samples;
  }
  const uint64_t stream = m_streamBytes < 0 ? 0 : static_cast<uint64_t>(m_streamBytes);
  const unsigned __int128 codec =
      static_cast<unsigned __int128>(samples + tileSamples) * sizeof(OPJ_INT32) + stream + 1024 * 1024;
  CRasterCharge working;
  if (codec + PixelDataBytes(width, height, bpp) > raster::AvailableBytes() ||
      !working.Take(static_cast<uint64_t>(codec)))
    return Fail("IMAGE_MAX_MEMORY exceeded");

  if (!opj_decode(st.codec, st.stream, image) || !opj_end_decompress(st.codec, st.stream))
    return Fail("error: cannot load image data");
  // The decoded components are those the header declared, which the picture was sized by.
  if (image->numcomps != numComps) return Fail("error: cannot load image data");
  for (OPJ_UINT32 i = 0; i < numComps; ++i) {
    if (!image->comps[i].data || !SameGeometry(image->comps[i], declared[i])) return Fail("error: cannot load image data");
  }
  c = image->comps;
  if (colour && precision <= 8) ToSrgb(image);

  if (colour) {
    if (!Create(width, height, 24, found)) return Fail("");
    for (DWORD y = 0; y < height; ++y) {
      BYTE* dst = GetBits(height - 1 - y);
      const size_t row = static_cast<size_t>(y) * width;
      for (DWORD x = 0; x < width; ++x) {
        dst[3 * x] = static_cast<BYTE>(c[2].data[row + x] >> shift);
        dst[3 * x + 1] = static_cast<BYTE>(c[1].data[row + x] >> shift);
        dst[3 * x + 2] = static_cast<BYTE>(c[0].data[row + x] >> shift);
      }
    }
    return true;
  }

  // Every other layout: the chosen component, as a grey picture.
  const opj_image_comp_t& comp = c[frame];
  if (!Create(width, height, bpp, type ? type : found)) return Fail("");
  SetGrayPalette();
  for (DWORD y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * width;
    for (DWORD x = 0; x < width; ++x)
      SetPixelIndex(static_cast<long>(x), static_cast<long>(height - 1 - y),
                    static_cast<BYTE>(comp.data[row + x] >> shift));
  }
  return true;
}

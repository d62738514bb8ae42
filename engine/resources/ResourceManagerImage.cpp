// Picture and palette resources: standard formats through the image library, the engine's own
// .pps animations with their global palettes, and ".quad" palettes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/resources/PackFile.h"
#include "engine/resources/Pps.h"
#include "engine/resources/ResourceManager.h"
#include "image/RasterImage.h"

namespace {

DWORD FormatOfExtension(const char* ext) {
  static const struct {
    const char* ext;
    DWORD code;
  } FORMATS[] = {{".gif", 2}, {".bmp", 1}, {".png", 4},  {".jpg", 3}, {".ico", 5},  {".tif", 6},
                 {".tga", 7}, {".mng", 17}, {".pcx", 8}, {".wbmp", 9}, {".wmf", 10}};
  for (const auto& f : FORMATS) {
    if (std::strcmp(ext, f.ext) == 0) return f.code;
  }
  return 0;
}

// What the image library holds for a decoded picture: its packed DIB, its alpha layer and every
// frame it kept.
unsigned long long LibraryBytes(CRasterImage& picture) {
  unsigned long long bytes = 0;
  if (picture.IsValid()) {
    bytes += static_cast<unsigned long long>(picture.GetSize());
    if (picture.AlphaIsValid()) bytes += static_cast<unsigned long long>(picture.GetWidth()) * picture.GetHeight();
  }
  for (long k = 0; k < picture.GetNumFrames(); k++) {
    CRasterImage* frame = picture.GetFrame(k);
    if (frame && frame != &picture) bytes += LibraryBytes(*frame);
  }
  return bytes;
}

void FreeImage(ImageRecord* image) {
  if (!image) return;
  const DWORD id = image->resourceId;
  FreePps(image);
  image->resourceId = id;
}

}  // namespace

int ResourceManager::DecodeImage(BYTE* bytes, DWORD length, const char* extension, ImageRecord* image) {
  if (!extension || !image) return 0;
  const DWORD format = FormatOfExtension(extension);
  if (!format) return 0;
  if (!bytes) return 0;
  const bool gifOrPng = format == 2 || format == 4;
  // An icon's entries and a TIFF's pages are pictures of their own, each of its own size and
  // depth, that the library decodes one at a time and never keeps as frames. The picture is the
  // one the library decoded by default, the first entry or page, which the size, palette,
  // transparency and alpha read here describe; the others are not frames of it.
  const bool separatePictures = format == 5 || format == 6;
  auto refuseSize = [&](CRasterImage& picture, DWORD width, DWORD height, DWORD frames) {
    WriteLog("图片%u x %u共%u帧超出内存限制:%s", static_cast<unsigned>(width), static_cast<unsigned>(height),
             static_cast<unsigned>(frames), "IMAGE_MAX_MEMORY exceeded");
    picture.DestroyFrames();
    picture.Destroy();
    return 0;
  };

  // The image library's memory limit is the one limit of a picture's size, and it holds for what
  // is live at each moment of the load: the file's bytes, which the caller holds for the whole
  // load; while the library decodes, its picture and what it decodes with; after that, the
  // library's picture (with its kept frames and its alpha layer) and this record, made once the
  // decode's own buffers are gone. The record is sized from what the file declares (its width,
  // height, depth, alpha layer and frames) before a pixel is decoded, and a picture whose record
  // cannot be held beside it and the file is refused at once. The decode is told of the file's
  // bytes, so that it holds its picture and everything it decodes with beside them, and refuses
  // before it makes what the limit cannot hold.
  const unsigned long long fileBytes = length;
  CRasterImage picture;
  picture.SetCallerBytes(fileBytes);
  if (!picture.ReadDeclaredSize(bytes, length, format)) return 0;
  const DWORD declaredWidth = picture.GetWidth();
  const DWORD declaredHeight = picture.GetHeight();
  if (declaredWidth > 0xffff || declaredHeight > 0xffff) return 0;
  const long declaredFrames = picture.GetNumFrames();
  const DWORD recordFrames =
      separatePictures || declaredFrames <= 1 || declaredFrames > 0xffff ? 1 : static_cast<DWORD>(declaredFrames);
  // A palettised picture takes a byte a pixel in the record, two with an alpha layer, a
  // true-colour one four; the alpha layer the file's header declares (a PNG of grey or colour
  // with alpha, a 32-bit TGA or BMP of stored rows, a TIFF with an alpha sample, a GIF composed
  // in 24-bit colour) is a byte a pixel in the library too.
  const bool declaredAlpha = picture.AlphaDeclared();
  const unsigned long long declaredPixels = static_cast<unsigned long long>(declaredWidth) * declaredHeight;
  const unsigned long long declaredRecord =
      declaredPixels * (picture.GetBpp() <= 8 ? (declaredAlpha ? 2 : 1) : 4) * recordFrames;
  const unsigned long long declaredLibrary =
      static_cast<unsigned long long>(picture.GetSize()) + (declaredAlpha ? declaredPixels : 0);
  if (fileBytes + declaredRecord + declaredLibrary > RASTER_MAX_MEMORY)
    return refuseSize(picture, declaredWidth, declaredHeight, recordFrames);
  if (!picture.Decode(bytes, length, format)) {
    // The decode holds everything it decodes with beside the file: a picture refused for that
    // is one the engine cannot load within the limit either.
    if (std::strcmp(picture.GetLastError(), "IMAGE_MAX_MEMORY exceeded") == 0)
      return refuseSize(picture, declaredWidth, declaredHeight, recordFrames);
    return 0;
  }
  const DWORD width = picture.GetWidth();
  const DWORD height = picture.GetHeight();
  // An empty result is a picture the library could not read, whatever the extension promised.
  if (!picture.IsValid() || width == 0 || height == 0 || width > 0xffff || height > 0xffff) return 0;

  int32_t flags = IMGFLAG_TRANSPARENT;
  picture.IsTransparent();
  const bool alpha = picture.AlphaIsValid();

  const long libraryFrames = picture.GetNumFrames();
  if (libraryFrames < 0 || libraryFrames > 0xffff) return 0;
  DWORD frames = 1;
  if (libraryFrames != 0) {
    if (!separatePictures) frames = static_cast<DWORD>(libraryFrames);
    flags |= IMGFLAG_ANIMATED;
  }
  const DWORD colours = picture.GetPaletteSize() / 4;
  const bool palettised = colours >= 1 && colours <= 256;
  // A GIF's transparency is yes or no. A GIF the library composes in 24-bit colour (frames with
  // colour tables of their own) carries it as an alpha layer of 0 and 255, which the record keeps
  // as its key, the fourth byte 0 where a pixel is transparent, not as alpha: its other pixels
  // are then drawn as they are, as those of a palettised GIF are, where a blend by alpha would
  // draw each a step darker.
  const bool keyedByAlpha = format == 2 && !palettised && alpha;
  if (alpha && !keyedByAlpha) flags |= IMGFLAG_ALPHA;
  const DWORD bytesPerPixel = palettised ? (alpha ? 2 : 1) : 4;
  // The record as the decode gave the picture: every frame of it is charged against the limit
  // with the file before anything more is made, and made only once the library has decoded every
  // frame. An animation's second decode, which keeps a copy of every frame, is told that the
  // record will be held beside them and refuses before it makes them. So an animation the library
  // composes into one picture cannot ask for a record of its frame count times that picture in
  // the engine's four bytes a pixel.
  const unsigned long long frameBytes = static_cast<unsigned long long>(width) * height * bytesPerPixel;
  const unsigned long long total = frameBytes * frames;
  if (fileBytes + total > RASTER_MAX_MEMORY) return refuseSize(picture, width, height, frames);

  ImageRecord r = *image;
  r.width = static_cast<uint16_t>(width);
  r.height = static_cast<uint16_t>(height);
  r.frameCount = static_cast<uint16_t>(frames);
  r.bufferSize = static_cast<uint32_t>(total);
  r.pixels = nullptr;
  r.palette = nullptr;
  r.durations = nullptr;
  r.paletteEntries = 0;

  const RGBQUAD magenta = {255, 0, 255, 0};  // blue, green, red, reserved
  if (palettised) {
    flags |= IMGFLAG_PALETTE;
    // Every index 0..255 may be drawn, so the palette always has 256 entries.
    r.palette = static_cast<uint8_t*>(std::calloc(256, 3));
    if (!r.palette) return 0;
    r.paletteEntries = static_cast<uint16_t>(colours);
    for (DWORD i = 0; i < colours; i++) {
      const RGBQUAD c = picture.GetPaletteColor(static_cast<BYTE>(i));
      r.palette[i * 3] = c.rgbRed;
      r.palette[i * 3 + 1] = c.rgbGreen;
      r.palette[i * 3 + 2] = c.rgbBlue;
    }
    if (gifOrPng) {
      r.transparent = static_cast<uint32_t>(picture.GetTransIndex());
    } else {
      const BYTE i = picture.GetNearestIndex(magenta);
      const RGBQUAD c = picture.GetPaletteColor(i);
      if (c.rgbBlue == 255 && c.rgbGreen == 0 && c.rgbRed == 255 && c.rgbReserved == 0) {
        picture.SetTransIndex(i);
        r.transparent = i;
      } else {
        r.transparent = DEFAULT_KEY_COLOR & ~1u;
      }
    }
  } else if (gifOrPng) {
    const RGBQUAD t = picture.GetTransColor();
    r.transparent = t.rgbRed + t.rgbGreen * 256u + t.rgbBlue * 65536u;
  } else {
    const RGBQUAD key = {static_cast<BYTE>((r.transparent >> 16) & 0xff), static_cast<BYTE>((r.transparent >> 8) & 0xff),
                         static_cast<BYTE>(r.transparent & 0xff), 0};
    picture.SetTransColor(key);
  }

  // An animation the library cannot decode with every frame kept is refused: loading it with
  // frames left empty would show a wrong picture as a right one.
  auto refuseAnimation = [&](const char* why) {
    WriteLog("动画图片%u帧未能全部解码:%s", static_cast<unsigned>(frames), why[0] ? why : "原因不明");
    std::free(r.pixels);
    std::free(r.palette);
    std::free(r.durations);
    picture.DestroyFrames();
    picture.Destroy();
    return 0;
  };
  if (frames > 1) {
    r.durations = static_cast<int32_t*>(std::calloc(frames, sizeof(int32_t)));
    if (r.durations) {
      for (DWORD k = 0; k < frames; k++) r.durations[k] = 100;
    }
    // The first decode's picture has given the record what it needed; the second decode makes
    // every frame anew, and nothing of the first is held beside them.
    const long last = picture.GetNumFrames() - 1;
    picture.DestroyFrames();
    picture.Destroy();
    picture.SetRetrieveAllFrames(true);
    picture.SetFrame(last);
    picture.SetCallerBytesAfter(total);
    if (!picture.Decode(bytes, length, format)) return refuseAnimation(picture.GetLastError());
    // A frame the library kept no copy of shows the picture it decoded instead: an animation it
    // composes into one true-colour picture keeps no frames at all, and damaged data may end
    // the frames early, when the picture is the last frame decoded.
    DWORD missing = 0;
    for (DWORD k = 0; k < frames; k++) missing += picture.GetFrame(static_cast<long>(k)) == nullptr;
    if (missing > 0) {
      WriteLog("动画图片%u帧中%u帧未能单独解码,以解码所得的图片代替", static_cast<unsigned>(frames),
               static_cast<unsigned>(missing));
    }
  }
  // The decode's own buffers are gone: the record as the picture came out (an alpha layer adds a
  // byte to a palettised pixel) is held to the limit beside the file and what the library keeps
  // of the picture, for every format.
  if (fileBytes + total + LibraryBytes(picture) > RASTER_MAX_MEMORY) {
    std::free(r.palette);
    std::free(r.durations);
    return refuseSize(picture, width, height, frames);
  }
  r.pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(total), 1));
  if (!r.pixels) {
    std::free(r.palette);
    std::free(r.durations);
    picture.DestroyFrames();
    picture.Destroy();
    return 0;
  }

  bool anyTransparent = false;
  for (DWORD k = 0; k < frames; k++) {
    // Every frame comes from the frames the library kept, the first one too: the second decode
    // left the image at the last frame. A frame without a copy keeps the picture as it stands.
    if (frames > 1) {
      CRasterImage* frame = picture.GetFrame(static_cast<long>(k));
      if (frame) picture.Copy(*frame, true, true, true);
      if (k > 0 && r.durations) r.durations[k] = static_cast<int32_t>(picture.GetFrameDelay() * 10);
    }
    BYTE* out = r.pixels + k * frameBytes;
    if (palettised) {
      const long trans = picture.GetTransIndex();
      for (DWORD y = 0; y < height; y++) {
        const long row = static_cast<long>(height - 1 - y);
        for (DWORD x = 0; x < width; x++) {
          const BYTE index = picture.GetPixelIndex(static_cast<long>(x), row);
          *out++ = index;
          if (alpha) {
            *out++ = picture.AlphaGet(static_cast<long>(x), row);
          } else if (trans >= 0 && index == trans) {
            anyTransparent = true;
          }
        }
      }
    } else {
      const RGBQUAD t = picture.GetTransColor();
      for (DWORD y = 0; y < height; y++) {
        const long row = static_cast<long>(height - 1 - y);
        for (DWORD x = 0; x < width; x++) {
          const RGBQUAD p = picture.GetPixelColor(static_cast<long>(x), row, false);
          out[0] = p.rgbBlue;
          out[1] = p.rgbGreen;
          out[2] = p.rgbRed;
          if (alpha) {
            out[3] = picture.AlphaGet(static_cast<long>(x), row);
            anyTransparent = anyTransparent || out[3] == 0;
          } else if (p.rgbBlue == t.rgbBlue && p.rgbGreen == t.rgbGreen && p.rgbRed == t.rgbRed) {
            out[3] = 0;
            anyTransparent = true;
          } else {
            out[3] = 255;
          }
          out += 4;
        }
      }
    }
  }
  if ((flags & IMGFLAG_ALPHA) == 0 && !anyTransparent) flags &= ~IMGFLAG_TRANSPARENT;
  r.flags = flags;
  picture.DestroyFrames();
  picture.Destroy();
  *image = r;
  return 1;
}

int ResourceManager::DecodeImageFile(const char* path, const char* extension, ImageRecord* image) {
  if (!path) return 0;
  std::string copy = path;
  DWORD length = 0;
  BYTE* bytes = ReadWholeFile(copy.data(), &length);
  if (!bytes) return 0;
  const int result = DecodeImage(bytes, length, extension, image);
  FreeWholeFile(bytes);
  return result;
}

DWORD ResourceManager::LoadPps(BYTE* bytes, DWORD length, ImageRecord* image) {
  if (!bytes) return 0;
  DWORD result = ParsePps(bytes, length, image);
  if (result && (image->flags & IMGFLAG_GLOBAL_PALETTE)) {
    // The name block is terminated at its last byte by ParsePps.
    char name[IMG_PALETTE_NAME_SIZE];
    std::memcpy(name, image->palette, sizeof name);
    ColorPalette* palette = FindPalette(name);
    if (!palette) {
      WriteLog("pps:结构加载错误,全局调色板%s未在内存中!", name);
      result = 0;
    } else if (palette->GetCount() < image->paletteEntries) {
      WriteLog("pps:结构加载错误,全局调色板%s长度不匹配!", name);
      result = 0;
    }
    std::free(image->palette);
    image->palette = nullptr;
    if (result) {
      image->palette = palette->GetEntries();
    } else {
      FreeImage(image);
    }
  }
  FreeData(bytes);
  return result;
}

int ResourceManager::LoadImage(ResourceRecord* record) {
  ImageRecord* image = static_cast<ImageRecord*>(std::calloc(1, sizeof(ImageRecord)));
  if (!image) return 0;
  image->resourceId = record->id;
  image->transparent = DEFAULT_KEY_COLOR;
  image->flags = IMGFLAG_TRANSPARENT;
  const bool inPack = record->flags & RESFLAG_IN_PACK;
  int ok = 0;
  if (record->extensionHash == RESKIND_PPS) {
    DWORD length = record->length;
    BYTE* bytes = ReadResourceData(record->path.c_str(), record->flags, record->offset, &length);
    if (bytes && !inPack) record->length = length;
    ok = bytes && LoadPps(bytes, length, image) != 0;
  } else if (!inPack) {
    char extension[MAX_PATH];
    GetFileExt(record->path.c_str(), extension);
    AsciiLower(extension);
    ok = DecodeImageFile(record->path.c_str(), extension, image);
  } else {
    DWORD length = record->length;
    BYTE* bytes = ReadResourceData(record->path.c_str(), record->flags, record->offset, &length);
    if (bytes) {
      ok = DecodeImage(bytes, length, GetImageExtension(record->extensionHash), image);
      FreeData(bytes);
    }
  }
  if (!ok) {
    if (inPack) {
      WriteLog("资源包图片%d,%d,%d加载失败!", static_cast<int>(record->id), static_cast<int>(record->key1),
               static_cast<int>(record->key2));
    } else {
      WriteLog("图片%s加载失败!", record->path.c_str());
    }
    // A failed picture leaves no data behind, so that asking again tries again instead of taking
    // a half-filled record for a loaded one.
    FreeImage(image);
    std::free(image);
    record->data = nullptr;
    return 0;
  }
  // The picture's runs make its alpha blits skip what is transparent; without memory for them it
  // is drawn pixel by pixel, as it would be anyway. A key learns them again from its alpha.
  if (record->keyColor != DEFAULT_KEY_COLOR) {
    ApplyImageKey(*image, record->keyColor);
  } else {
    LearnImageRuns(image);
  }
  record->data = image;
  return 1;
}

void ResourceManager::SetImageKey(DWORD id, DWORD keyColor) {
  auto it = m_records.find(id);
  if (it == m_records.end() || it->second.kind != RESKIND_IMAGE) return;
  it->second.keyColor = keyColor;
  if (it->second.data != nullptr && keyColor != DEFAULT_KEY_COLOR) {
    ApplyImageKey(*static_cast<ImageRecord*>(it->second.data), keyColor);
  }
}

int ResourceManager::LoadPalette(ResourceRecord* record) {
  DWORD length = record->length;
  BYTE* bytes = ReadResourceData(record->path.c_str(), record->flags, record->offset, &length);
  if (!bytes) return 0;
  if (!(record->flags & RESFLAG_IN_PACK)) record->length = length;
  ColorPalette palette;
  const int result = palette.Copy(bytes, length);
  FreeData(bytes);
  if (result != 0) {
    WriteLog("图片%s加载失败!", record->path.c_str());
    return 0;
  }
  m_palettes.emplace(palette.GetName(), palette);
  return 1;
}

ColorPalette* ResourceManager::FindPalette(const char* name) {
  if (!name) return nullptr;
  auto it = m_palettes.find(name);
  return it == m_palettes.end() ? nullptr : &it->second;
}

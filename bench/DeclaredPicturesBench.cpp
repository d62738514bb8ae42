// What the engine's loader costs for files that declare pictures as large as the image library's
// memory limit allows, or larger: each file is loaded in a process of its own (this program run
// again with `--load`, started as GNU time starts it), whose peak resident memory and processor
// time are read from the kernel when it ends. The rows: the files of a few kilobytes
// whose data fills a picture of the limit's size (TIFFs of one LZMA or deflate strip or one zstd
// tile, made here by libtiff) and progressive JPEGs of 12000 x 12000 and 10000 x 10000; pictures
// that fit beside their record; pictures whose worst moment fits or does not (a progressive
// colour JPEG, colour TIFFs of one baseline JPEG strip, one GIF frame, BMPs whose file is held
// beside their picture and record, and JPEG 2000, which the engine does not load, decoded by the
// image library alone); old-style JPEG TIFF pages of colour and grey that fit or do not, grey in
// one strip and in strips; PNGs and a run-length TGA whose headers declare an alpha layer that does
// not fit, or fits; 32-bit TGAs of run-length packets and of stored pixels, stored right to left
// beside the same pictures stored bottom-up; then one file of each format and layout the loader
// takes that declares the largest picture with a few stored bytes. The goal: each that does not fit
// is refused in a fraction of a second, holding less than the limit (256 MiB) and the process's own
// 32 MB, and what fits loads within them.
//
// `declared_pictures_bench --write DIR` writes the files into DIR; `declared_pictures_bench --load
// FILE` loads one file through the loader in this process (for /usr/bin/time -v), printing
// whether it loaded.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/resources/Pps.h"
#include "engine/resources/ResourceManager.h"
#include "image/RasterImage.h"
#include "tests/image/DeclaredPictures.h"
#include "tests/image/GifBytes.h"

namespace {

using codectest::Bytes;
using codectest::TiffPage;

struct DeclaredFile {
  std::string name;  // with the extension the loader chooses the format by
  std::function<Bytes()> make;
};

TiffPage Grey(uint32_t side, uint16_t compression, uint32_t tile) {
  TiffPage p;
  p.width = p.height = side;
  p.compression = compression;
  p.rowsPerStrip = tile ? 0 : side;
  p.tileWidth = p.tileLength = tile;
  return p;
}

// A JPEG whose samples run across the picture, so that its scans hold data as a photograph's do.
Bytes JpegOfRamps(uint32_t width, uint32_t height, bool progressive) {
  return codectest::Jpeg(width, height, 1, progressive,
                         [](uint32_t x, uint32_t y) { return static_cast<JSAMPLE>((x / 64 + y / 64) * 16 + (x ^ y) % 8); });
}

Bytes ColourJpegOfRamps(uint32_t width, uint32_t height, bool progressive) {
  return codectest::Jpeg(width, height, 3, progressive,
                         [](uint32_t x, uint32_t y) { return static_cast<JSAMPLE>((x / 64 + y / 64) * 16 + (x ^ y) % 8); });
}

// One frame of `side` x `side` covering its screen, in bands of a table of 256 colours (a picture
// of a byte a pixel), written by giflib.
Bytes OneFrameGif(int side) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int n) {
    Bytes* b = static_cast<Bytes*>(g->UserData);
    b->insert(b->end(), data, data + n);
    return n;
  }, &error);
  if (!gif) return out;
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), 80, 160};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, side, side, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(side));
  for (int y = 0; y < side; ++y) {
    std::fill(row.begin(), row.end(), static_cast<GifPixelType>(y / 64 % 256));
    EGifPutLine(gif, row.data(), side);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Sample k of `samples` of pixel (x, y) of a picture in bands of 64 rows crossed by dark columns
// every 256 pixels; with `alpha` the last sample is alpha, opaque and half by turns of bands.
BYTE BandSample(uint32_t x, uint32_t y, int k, int samples, bool alpha) {
  if (alpha && k == samples - 1) return (y / 64) % 2 ? 255 : 128;
  if (x % 256 < 3) return 0;
  return static_cast<BYTE>((y / 64 * 37 + 80 * k) % 256);
}

// A PNG of `side` x `side` pixels in bands, of colour or grey with alpha, written by libpng.
Bytes PngOfBands(uint32_t side, bool colour) {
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
  png_set_compression_level(png, 9);
  const int samples = colour ? 4 : 2;
  png_set_IHDR(png, info, side, side, 8, colour ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(side) * samples);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x)
      for (int k = 0; k < samples; ++k) row[static_cast<size_t>(x) * samples + k] = BandSample(x, y, k, samples, true);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A 32-bit TGA of `side` x `side` pixels in bands (8 alpha bits in its descriptor), top row first
// or bottom row first, each row from its left or its right end, in run-length packets of up to 128
// equal pixels or as stored pixels.
Bytes TgaOfBands(uint32_t side, bool topDown, bool rightToLeft, bool runLength) {
  return codectest::Tga32(side, side, topDown, rightToLeft, runLength, [](uint32_t x, uint32_t y) {
    codectest::TgaPixel p;
    for (int k = 0; k < 4; ++k) p[static_cast<size_t>(k)] = BandSample(x, y, k, 4, true);
    return p;
  });
}

// An old-style JPEG TIFF page of `side` x `side` pixels in bands, of colour or grey.
Bytes OldStyleJpegOfBands(uint32_t side, int components) {
  return codectest::OldStyleJpegPage(side, side, components,
                                     [components](uint32_t x, uint32_t y, int k) { return BandSample(x, y, k, components, false); });
}

void PutLE(Bytes& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

// An uncompressed BMP of 8 bits (a grey table) or 24, in bands of 64 rows.
Bytes Bmp(uint32_t width, uint32_t height, int bits) {
  const size_t stride = (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t(3);
  const size_t offset = 54 + (bits == 8 ? 1024 : 0);
  Bytes b(offset + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLE(b, 2, static_cast<uint32_t>(b.size()), 4);
  PutLE(b, 10, static_cast<uint32_t>(offset), 4);
  PutLE(b, 14, 40, 4);
  PutLE(b, 18, width, 4);
  PutLE(b, 22, height, 4);
  PutLE(b, 26, 1, 2);
  PutLE(b, 28, static_cast<uint32_t>(bits), 2);
  if (bits == 8) {
    for (size_t i = 0; i < 256; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<BYTE>(i);
  }
  for (size_t y = 0; y < height; ++y) std::memset(b.data() + offset + y * stride, static_cast<int>(y / 64 % 256), stride);
  return b;
}

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<DeclaredFile>& Files() {
  static const std::vector<DeclaredFile> files = [] {
    std::vector<DeclaredFile> f;
    // The files whose data fills the picture.
    f.push_back({"grey-lzma-strip.tif", [] {
                   TiffPage p = Grey(16383, COMPRESSION_LZMA, 0);
                   p.level = 6;
                   return codectest::FilledTiff(p, 0);
                 }});
    f.push_back({"grey-zstd-tile.tif", [] { return codectest::FilledTiff(Grey(16383, COMPRESSION_ZSTD, 16384), 0); }});
    f.push_back({"grey-deflate-strip.tif", [] { return codectest::FilledTiff(Grey(16383, COMPRESSION_ADOBE_DEFLATE, 0), 0); }});
    f.push_back({"colour-lzma-strip.tif", [] {
                   TiffPage p = Grey(9000, COMPRESSION_LZMA, 0);
                   p.samplesPerPixel = 3;
                   p.photometric = PHOTOMETRIC_RGB;
                   p.level = 6;
                   return codectest::FilledTiff(p, 0);
                 }});
    f.push_back({"progressive-12000.jpg", [] { return JpegOfRamps(12000, 12000, true); }});
    f.push_back({"progressive-10000.jpg", [] { return JpegOfRamps(10000, 10000, true); }});
    // Pictures that fit beside their record, which must still load: a strip, tiles and a strip of
    // colour of codecs that are read ahead or row by row, and progressive and baseline JPEGs.
    f.push_back({"fits-grey-lzma-strip-8000.tif", [] {
                   TiffPage p = Grey(8000, COMPRESSION_LZMA, 0);
                   p.level = 6;
                   return codectest::FilledTiff(p, 40);
                 }});
    f.push_back({"fits-grey-deflate-tiles-10000.tif", [] { return codectest::FilledTiff(Grey(10000, COMPRESSION_ADOBE_DEFLATE, 512), 40); }});
    f.push_back({"fits-colour-zstd-strip-5000.tif", [] {
                   TiffPage p = Grey(5000, COMPRESSION_ZSTD, 0);
                   p.samplesPerPixel = 3;
                   p.photometric = PHOTOMETRIC_RGB;
                   p.level = 9;
                   return codectest::FilledTiff(p, 40);
                 }});
    f.push_back({"fits-progressive-6000.jpg", [] { return JpegOfRamps(6000, 6000, true); }});
    f.push_back({"fits-baseline-11000.jpg", [] { return JpegOfRamps(11000, 11000, false); }});
    // What is live at the worst moment of a load decides: a progressive colour JPEG whose
    // coefficients are held while it decodes and its record after; colour TIFFs of one baseline
    // JPEG strip, read by rows without coefficients; one GIF frame, composed on one screen; BMPs
    // whose file, held for the whole load, does not leave room for their picture and record; and
    // JPEG 2000, whose codec holds four bytes a sample (the library's own decode: the engine
    // loads no JPEG 2000).
    f.push_back({"fits-colour-progressive-6000.jpg", [] { return ColourJpegOfRamps(6000, 6000, true); }});
    for (const uint32_t side : {5000u, 6000u}) {
      f.push_back({"fits-colour-jpeg-strip-" + std::to_string(side) + ".tif", [side] {
                     TiffPage p = Grey(side, COMPRESSION_JPEG, 0);
                     p.samplesPerPixel = 3;
                     p.photometric = PHOTOMETRIC_YCBCR;
                     return codectest::FilledTiff(p, 120);
                   }});
    }
    for (const int side : {9400, 9500}) {
      f.push_back({"fits-one-frame-" + std::to_string(side) + ".gif", [side] { return OneFrameGif(side); }});
    }
    f.push_back({"file-and-record-8bit-11500.bmp", [] { return Bmp(11500, 11500, 8); }});
    f.push_back({"file-and-record-24bit-6100.bmp", [] { return Bmp(6100, 6100, 24); }});
    f.push_back({"library-grey-8192.jp2", [] { return ReadFile(PXQD_TEST_DATA "/image/jp2_grey_8192.jp2"); }});
    // Old-style JPEG pages, whose codec holds rows, not coefficients, and whose one strip is read
    // whole: colour of 6000 x 6000 fits beside its record, grey of 9000 x 9000 while it decodes,
    // and grey of 11480 x 11480, near the edge of both, in one strip and in strips of 64 rows.
    for (const uint32_t side : {5000u, 6000u}) {
      f.push_back({"fits-old-style-colour-jpeg-" + std::to_string(side) + ".tif", [side] { return OldStyleJpegOfBands(side, 3); }});
    }
    for (const uint32_t side : {8000u, 9000u, 11480u}) {
      f.push_back({"fits-old-style-grey-jpeg-" + std::to_string(side) + ".tif", [side] { return OldStyleJpegOfBands(side, 1); }});
    }
    f.push_back({"fits-old-style-grey-jpeg-strips-11480.tif", [] {
                   return codectest::OldStyleJpegStrips(11480, 11480, 64, [](uint32_t x, uint32_t y) { return BandSample(x, y, 0, 1, false); });
                 }});
    // Pictures whose headers declare an alpha layer that, with the record, does not fit: refused
    // before a pixel is decoded; and a colour PNG with alpha that fits.
    f.push_back({"alpha-colour-6100.png", [] { return PngOfBands(6100, true); }});
    f.push_back({"alpha-grey-11000.png", [] { return PngOfBands(11000, false); }});
    f.push_back({"alpha-rle-6100.tga", [] { return TgaOfBands(6100, true, false, true); }});
    f.push_back({"fits-alpha-colour-4000.png", [] { return PngOfBands(4000, true); }});
    // 32-bit TGAs that fit beside their record, stored right to left, each beside the same picture
    // stored bottom-up: turned round where they lie, they hold no more than it does.
    f.push_back({"fits-rle-bottom-up-5760.tga", [] { return TgaOfBands(5760, false, false, true); }});
    f.push_back({"fits-rle-right-to-left-5760.tga", [] { return TgaOfBands(5760, false, true, true); }});
    f.push_back({"fits-stored-bottom-up-4700.tga", [] { return TgaOfBands(4700, false, false, false); }});
    f.push_back({"fits-stored-right-to-left-4700.tga", [] { return TgaOfBands(4700, false, true, false); }});
    // One file of each format and layout that declares the largest picture with a few bytes.
    for (uint16_t compression : {uint16_t(COMPRESSION_NONE), uint16_t(COMPRESSION_PACKBITS), uint16_t(COMPRESSION_LZW),
                                 uint16_t(COMPRESSION_ADOBE_DEFLATE), uint16_t(COMPRESSION_ZSTD),
                                 uint16_t(COMPRESSION_LZMA), uint16_t(COMPRESSION_JPEG)}) {
      const std::string codec = std::to_string(compression);
      const uint32_t rows = compression == COMPRESSION_NONE ? 1 : 16;
      f.push_back({"declared-strip-" + codec + ".tif", [=] {
                     const TiffPage p = Grey(16383, compression, 0);
                     return codectest::TiffOfSharedChunk(p, codectest::EncodeChunk(p, 16383, rows, 77));
                   }});
      f.push_back({"declared-tile-" + codec + ".tif", [=] {
                     const TiffPage p = Grey(16383, compression, 16384);
                     return codectest::TiffOfSharedChunk(p, codectest::EncodeChunk(p, 16384, rows, 77));
                   }});
      f.push_back({"declared-shared-tiles-" + codec + ".tif", [=] {
                     const TiffPage p = Grey(16383, compression, 256);
                     return codectest::TiffOfSharedChunk(p, codectest::EncodeChunk(p, 256, 256, 77));
                   }});
    }
    f.push_back({"declared-fax.tif", [] {
                   TiffPage p = Grey(46000, COMPRESSION_CCITTFAX4, 0);
                   p.bitsPerSample = 1;
                   p.photometric = PHOTOMETRIC_MINISWHITE;
                   return codectest::TiffOfSharedChunk(p, codectest::EncodeChunk(p, 46000, 16, 0));
                 }});
    f.push_back({"declared-progressive.jpg", [] { return codectest::JpegDeclaring(16384, 16384, 1, true); }});
    f.push_back({"declared-baseline.jpg", [] { return codectest::JpegDeclaring(16384, 16384, 1, false); }});
    f.push_back({"declared.png", [] { return codectest::PngDeclaring(16384, 16384, false); }});
    f.push_back({"declared-png-entry.ico", [] { return codectest::IconOfPng(codectest::PngDeclaring(16384, 16384, false)); }});
    f.push_back({"declared-tables.gif", [] { return codectest::OnePixelFramesWithOwnTables(2048, 1024, 128, true); }});
    f.push_back({"declared-own-tables.gif", [] { return codectest::OnePixelFramesWithOwnTables(2048, 1024, 128); }});
    return f;
  }();
  return files;
}

std::string Extension(const std::string& name) { return name.substr(name.rfind('.')); }

// Loads the bytes as the loader loads a file of that name: 1 when loaded. JPEG 2000, which the
// engine does not load, is decoded by the image library alone.
int Load(Bytes& bytes, const std::string& name) {
  const std::string extension = Extension(name);
  if (extension == ".jp2" || extension == ".j2k") {
    CRasterImage picture(bytes.data(), static_cast<DWORD>(bytes.size()), RASTER_FORMAT_UNKNOWN);
    return picture.IsValid() ? 1 : 0;
  }
  ImageRecord image = {};
  image.transparent = DEFAULT_KEY_COLOR;
  const int loaded =
      ResourceManager::Instance()->DecodeImage(bytes.data(), static_cast<DWORD>(bytes.size()), Extension(name).c_str(), &image);
  FreePps(&image);
  return loaded;
}

// Runs this program with `--load FILE`, each in a process of its own, as GNU time runs it. The
// processes are started by a launcher forked when this program starts, while it holds nothing:
// a process's peak resident memory counts what the process it was forked from held, and this
// program holds the files it made by then.
class Launcher {
 public:
  Launcher() {
    int request[2], answer[2];
    if (pipe(request) != 0 || pipe(answer) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(request[1]);
      close(answer[0]);
      Serve(request[0], answer[1]);
      _exit(0);
    }
    close(request[0]);
    close(answer[1]);
    m_requests = fdopen(request[1], "w");
    m_answers = fdopen(answer[0], "r");
  }
  ~Launcher() {
    // The launcher ends when its requests do.
    if (m_requests) std::fclose(m_requests);
    if (m_answers) std::fclose(m_answers);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The load's result (1 loaded), peak resident memory and processor time; false when it did
  // not run.
  bool Run(const std::string& path, int* loaded, double* peakMb, double* cpuMs) {
    if (!m_requests || !m_answers) return false;
    std::fprintf(m_requests, "%s\n", path.c_str());
    std::fflush(m_requests);
    int status = 0;
    long peakKb = 0, micros = 0;
    if (std::fscanf(m_answers, "%d %ld %ld", &status, &peakKb, &micros) != 3 || status > 1) return false;
    *loaded = status == 0;
    *peakMb = static_cast<double>(peakKb) / 1024.0;
    *cpuMs = static_cast<double>(micros) / 1000.0;
    return true;
  }

 private:
  static void Serve(int requests, int answers) {
    FILE* in = fdopen(requests, "r");
    FILE* out = fdopen(answers, "w");
    char path[4096];
    while (in && out && std::fgets(path, sizeof path, in)) {
      path[std::strcspn(path, "\n")] = 0;
      const pid_t child = fork();
      if (child == 0) {
        execl("/proc/self/exe", "declared_pictures_bench", "--load", path, static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      rusage usage{};
      const bool ended = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status);
      const long micros = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
                          usage.ru_stime.tv_usec;
      std::fprintf(out, "%d %ld %ld\n", ended ? WEXITSTATUS(status) : 127, usage.ru_maxrss, micros);
      std::fflush(out);
    }
  }

  pid_t m_pid = -1;
  FILE* m_requests = nullptr;
  FILE* m_answers = nullptr;
};

Launcher* g_launcher = nullptr;

void BM_LoadInItsOwnProcess(benchmark::State& state, const DeclaredFile* file) {
  const Bytes bytes = file->make();
  char folder[] = "/tmp/pxqd-bench-declared-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/" + file->name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  int loaded = 0;
  double peakMb = 0, cpuMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!g_launcher->Run(path, &loaded, &peakMb, &cpuMs)) state.SkipWithError("the load did not run");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::remove(path.c_str());
  rmdir(folder);
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["loaded"] = loaded;
  state.counters["peak_MB"] = peakMb;
  state.counters["cpu_ms"] = cpuMs;
}

// The process's own memory: the same program loading an empty file.
void BM_ProcessAlone(benchmark::State& state) {
  char path[] = "/tmp/pxqd-bench-empty-XXXXXX.png";
  const int fd = mkstemps(path, 4);
  if (fd >= 0) close(fd);
  int loaded = 0;
  double peakMb = 0, cpuMs = 0;
  for (auto _ : state) {
    if (!g_launcher->Run(path, &loaded, &peakMb, &cpuMs)) state.SkipWithError("the load did not run");
  }
  std::remove(path);
  state.counters["peak_MB"] = peakMb;
  state.counters["cpu_ms"] = cpuMs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    for (const DeclaredFile& f : Files()) {
      const Bytes bytes = f.make();
      std::ofstream(std::string(argv[2]) + "/" + f.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::printf("%s %zu\n", f.name.c_str(), bytes.size());
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
    // Read in one piece, as the engine reads a file: the time is the loader's, not the reading's.
    std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
    Bytes bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string name = argv[2];
    const int loaded = Load(bytes, name);
    std::printf("%s: %s\n", argv[2], loaded ? "loaded" : "refused");
    return loaded ? 0 : 1;
  }
  Launcher launcher;
  g_launcher = &launcher;
  benchmark::RegisterBenchmark("BM_ProcessAlone", BM_ProcessAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
  for (const DeclaredFile& f : Files()) {
    benchmark::RegisterBenchmark(("BM_LoadInItsOwnProcess/" + f.name).c_str(), BM_LoadInItsOwnProcess, &f)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

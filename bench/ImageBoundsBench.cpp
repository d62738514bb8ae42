// What a small input can cost the image library: every file under 1 KiB of the decoders' fuzz
// corpora and of the malformed test files, decoded as its own format (a GIF also as its last
// frame with every frame kept, as the engine's loader asks) and as an unknown format. Each
// decode is timed and its peak resident memory measured (the kernel's high-water mark, reset
// before each decode); the counters give the worst of each, and the worst inputs are named on
// standard error. Each file of the malformed test folder, whatever its size, has a row of its
// own with the worst of its decodes. The goal: every such input decodes or is refused within
// 50 ms and 16 MB. Rows of their own too for TIFFs of a few kilobytes, made here by libtiff, that
// decode to pictures within the memory limit from a single strip of a codec of no known largest
// expansion: what they cost is what reading such a strip costs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/PeakMemory.h"
#include "image/RasterImage.h"

namespace {

namespace fs = std::filesystem;

struct Input {
  std::string name;
  std::vector<BYTE> bytes;
  DWORD type;
};

DWORD TypeOf(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".bmp") return RASTER_FORMAT_BMP;
  if (ext == ".gif") return RASTER_FORMAT_GIF;
  if (ext == ".jpg" || ext == ".jpeg") return RASTER_FORMAT_JPG;
  if (ext == ".png") return RASTER_FORMAT_PNG;
  if (ext == ".ico" || ext == ".cur") return RASTER_FORMAT_ICO;
  if (ext == ".tif" || ext == ".tiff") return RASTER_FORMAT_TIF;
  if (ext == ".tga") return RASTER_FORMAT_TGA;
  if (ext == ".wbmp") return RASTER_FORMAT_WBMP;
  if (ext == ".jp2") return RASTER_FORMAT_JP2;
  if (ext == ".j2k" || ext == ".jpc") return RASTER_FORMAT_JPC;
  return RASTER_FORMAT_UNKNOWN;
}

const std::string MALFORMED = std::string(PXQD_SOURCE_DIR) + "/tests/data/image/malformed";

// The files of the folders, those below `below` bytes, in name order.
std::vector<Input> FilesOf(const std::vector<std::string>& folders, uintmax_t below) {
  std::vector<Input> inputs;
  for (const std::string& folder : folders) {
    std::error_code error;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_regular_file() && entry.file_size() < below) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      std::ifstream file(path, std::ios::binary);
      inputs.push_back({path.string(), std::vector<BYTE>(std::istreambuf_iterator<char>(file), {}), TypeOf(path)});
    }
  }
  return inputs;
}

std::vector<Input> SmallInputs() {
  const std::string top = PXQD_SOURCE_DIR;
  std::vector<std::string> folders = {MALFORMED, top + "/tests/data/image"};
  for (const char* corpus : {"bmp", "gif", "ico", "jp2", "jpeg", "png", "tga", "tiff", "wbmp"})
    folders.push_back(top + "/fuzz/corpus/" + corpus);
  return FilesOf(folders, 1024);
}

using bench::ResetPeak;
using bench::StatusKb;

struct Cost {
  double ms = 0;
  long peakKb = 0;
};

// frame -1 is the last frame, found by a first decode that is not measured.
Cost Measure(const Input& input, DWORD type, long frame, bool allFrames) {
  if (frame < 0) {
    CRasterImage probe;
    std::vector<BYTE> copy = input.bytes;
    probe.Decode(copy.data(), static_cast<DWORD>(copy.size()), type);
    frame = probe.GetNumFrames() > 0 ? probe.GetNumFrames() - 1 : 0;
  }
  ResetPeak();
  const long before = StatusKb("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  {
    CRasterImage image;
    image.SetFrame(frame);
    image.SetRetrieveAllFrames(allFrames);
    std::vector<BYTE> copy = input.bytes;
    image.Decode(copy.data(), static_cast<DWORD>(copy.size()), type);
    benchmark::DoNotOptimize(image.IsValid());
  }
  Cost cost;
  cost.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cost.peakKb = StatusKb("VmHWM:") - before;
  return cost;
}

// The decodes of one input: as its own format, as an unknown format, and a GIF as its last frame
// with every frame kept.
std::vector<Cost> Decodes(const Input& input) {
  std::vector<Cost> costs = {Measure(input, input.type, 0, false), Measure(input, RASTER_FORMAT_UNKNOWN, 0, false)};
  if (input.type == RASTER_FORMAT_GIF) costs.push_back(Measure(input, input.type, -1, true));
  return costs;
}

void BM_SmallInputs(benchmark::State& state) {
  static const std::vector<Input> inputs = SmallInputs();
  Cost worstTime, worstPeak;
  std::string slowest, largest;
  for (auto _ : state) {
    for (const Input& input : inputs) {
      for (const Cost& c : Decodes(input)) {
        if (c.ms > worstTime.ms) worstTime = c, slowest = input.name;
        if (c.peakKb > worstPeak.peakKb) worstPeak = c, largest = input.name;
      }
    }
  }
  state.counters["inputs"] = static_cast<double>(inputs.size());
  state.counters["worst_ms"] = worstTime.ms;
  state.counters["worst_peak_MB"] = static_cast<double>(worstPeak.peakKb) / 1024.0;
  std::fprintf(stderr, "slowest: %s (%.1f ms); largest peak: %s (%.1f MB)\n", slowest.c_str(), worstTime.ms,
               largest.c_str(), static_cast<double>(worstPeak.peakKb) / 1024.0);
}
BENCHMARK(BM_SmallInputs)->Iterations(1)->Unit(benchmark::kMillisecond);

// A TIFF of one strip per plane of all-zero samples: 8 bits a sample, grey for one sample and RGB
// for three, the samples of a pixel together or in planes of their own.
Input OneStripTiff(const char* name, uint32_t width, uint32_t height, uint16_t spp, bool separate,
                   uint16_t compression) {
  char path[] = "/tmp/pxqd_bounds_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {name, {}, RASTER_FORMAT_TIF};
  close(fd);
  TIFF* tif = TIFFOpen(path, "w");
  if (tif) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_WEBP) TIFFSetField(tif, TIFFTAG_WEBP_LOSSLESS, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    const tmsize_t size = TIFFStripSize(tif);
    std::vector<BYTE> zeros(static_cast<size_t>(size), 0);
    for (uint16_t plane = 0; plane < (separate ? spp : 1); ++plane) {
      TIFFWriteEncodedStrip(tif, plane, zeros.data(), size);
    }
    TIFFClose(tif);
  }
  std::ifstream file(path, std::ios::binary);
  Input input{name, std::vector<BYTE>(std::istreambuf_iterator<char>(file), {}), RASTER_FORMAT_TIF};
  unlink(path);
  return input;
}

// The files are made when their row first runs, so that the other rows do not wait for them.
struct OneStripTiffCase {
  const char* name;
  uint32_t width, height;
  uint16_t spp;
  bool separate;
  uint16_t compression;
};
const OneStripTiffCase ONE_STRIP_TIFFS[] = {{"lzma_1x60M", 1, 60000000, 1, false, COMPRESSION_LZMA},
                                            {"lzma_1x60M_rgb_planes", 1, 60000000, 3, true, COMPRESSION_LZMA},
                                            {"webp_lossless_9000x9000", 9000, 9000, 3, false, COMPRESSION_WEBP}};

// One malformed file: the worst time and the worst peak of its decodes.
void BM_Malformed(benchmark::State& state, const Input& input) {
  Cost worst;
  for (auto _ : state) {
    for (const Cost& c : Decodes(input)) {
      worst.ms = std::max(worst.ms, c.ms);
      worst.peakKb = std::max(worst.peakKb, c.peakKb);
    }
  }
  state.counters["worst_ms"] = worst.ms;
  state.counters["worst_peak_MB"] = static_cast<double>(worst.peakKb) / 1024.0;
}

// One TIFF of a single strip: the worst of its decodes, and the file's length.
void BM_OneStripTiff(benchmark::State& state, const OneStripTiffCase& c) {
  const Input input = OneStripTiff(c.name, c.width, c.height, c.spp, c.separate, c.compression);
  BM_Malformed(state, input);
  state.counters["file_bytes"] = static_cast<double>(input.bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  // As in the client: blocks of 128 KiB and more are mapped for themselves and given back when
  // freed, so that each decode's peak counts what it touches, not pages an earlier one left in
  // the heap.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  static const std::vector<Input> malformed = FilesOf({MALFORMED}, UINTMAX_MAX);
  for (const Input& input : malformed) {
    benchmark::RegisterBenchmark(("Malformed/" + fs::path(input.name).filename().string()).c_str(), BM_Malformed,
                                 std::cref(input))
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const OneStripTiffCase& c : ONE_STRIP_TIFFS) {
    benchmark::RegisterBenchmark((std::string("OneStripTiff/") + c.name).c_str(), BM_OneStripTiff, std::cref(c))
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

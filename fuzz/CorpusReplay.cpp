// A plain driver for the fuzz targets in the test builds: it gives the target every file named on
// its command line, and every file under each folder named, once, in the order of their paths,
// without the fuzzing engine. The test builds link every target with it and run each over its
// committed corpus, so that the corpora are replayed under the same sanitizers as the tests;
// mutating new inputs stays with the clang build of scripts/run-fuzz-corpus.sh.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

bool AddInputs(const fs::path& named, std::vector<fs::path>& inputs) {
  std::error_code error;
  if (fs::is_directory(named, error)) {
    for (fs::recursive_directory_iterator it(named, error), end; !error && it != end; it.increment(error)) {
      if (it->is_regular_file(error)) inputs.push_back(it->path());
    }
  } else if (fs::is_regular_file(named, error)) {
    inputs.push_back(named);
  }
  if (error) {
    std::fprintf(stderr, "cannot read %s: %s\n", named.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!AddInputs(argv[i], inputs)) return 1;
  }
  // A corpus that is missing or empty would make the run pass without testing anything.
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs found\n");
    return 1;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The input lies in a heap block of exactly its size, as under the fuzzing engine, so that the
    // address checks catch a read one byte past its end.
    const size_t size = bytes.size();
    std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    std::fprintf(stderr, "running %s (%zu bytes)\n", path.c_str(), size);
    LLVMFuzzerTestOneInput(data.get(), size);
  }
  std::fprintf(stderr, "%zu inputs ran\n", inputs.size());
  return 0;
}

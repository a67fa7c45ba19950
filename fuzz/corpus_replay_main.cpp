// Runs a fuzz target's entry point once on every file of the seed corpus directories it is given, so an
// ordinary build and test run checks that each target still builds and survives its seeds. A crash or a
// failed check aborts the program; a directory without seeds is an error, so a renamed corpus cannot
// pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> corpus_replay_seed_files(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file(error)) files.push_back(entry->path());
  }
  if (error) {
    std::fprintf(stderr, "corpus replay: cannot list %s: %s\n", directory.c_str(), error.message().c_str());
    return {};
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool corpus_replay_feed(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    std::fprintf(stderr, "corpus replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  // A buffer of exactly the input's size, so a read past its end is caught by AddressSanitizer.
  const auto input = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), input.get());
  std::fprintf(stderr, "corpus replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
  LLVMFuzzerTestOneInput(input.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>...\n", argv[0]);
    return 2;
  }
  for (int index = 1; index < argc; ++index) {
    const std::filesystem::path directory(argv[index]);
    const auto files = corpus_replay_seed_files(directory);
    if (files.empty()) {
      std::fprintf(stderr, "corpus replay: no seed files in %s; give the corpus directory of this target\n",
                   directory.c_str());
      return 1;
    }
    for (const auto& file : files) {
      if (!corpus_replay_feed(file)) return 1;
    }
    std::fprintf(stderr, "corpus replay: %zu inputs from %s\n", files.size(), directory.c_str());
  }
  return 0;
}

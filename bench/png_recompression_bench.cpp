// An 8 MiB PNG reference recompressed losslessly: chunks walked and CRC-checked, the image data
// inflated and deflated again at level 9 into a new file, in constant memory. Baseline: the same
// image data stream inflated whole and deflated whole at level 9 in memory, with no files and no
// chunk structure, so the ratio is what the streaming and the file work cost beyond zlib itself.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "app/agent_tools/image_generation/png_stream/recompress_png.hpp"
#include "app/agent_tools/image_generation/png_stream/testing/test_png_files.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::bench {
namespace {

// Half a mebibyte in the suite's short run.
const auto kEightMebibytes = static_cast<std::uintmax_t>(measuredOrShort(8 << 20, 512 << 10));

// An RGB image at zlib level 1 of about 8 MiB: the height is scaled from a first, smaller file.
testing::TestPNGShape eightMebibyteShape(const std::filesystem::path& scratch, std::uint32_t noiseMask) {
  testing::TestPNGShape shape{.width = 2048, .height = 256, .compressionLevel = 1, .noiseMask = noiseMask};
  testing::writeTestPNG(scratch, shape);
  const double bytesPerRow = static_cast<double>(std::filesystem::file_size(scratch)) / shape.height;
  shape.height = static_cast<std::uint32_t>(static_cast<double>(kEightMebibytes) / bytesPerRow);
  return shape;
}

std::string imageDataStream(const std::string& file) {
  std::string stream;
  for (const testing::TestPNGChunk& chunk : testing::testPNGChunks(file)) {
    if (chunk.type == "IDAT") stream += chunk.data;
  }
  return stream;
}

void PNGRecompressionOfEightMebibytesAgainstInMemoryZlib(benchmark::State& state) {
  foundation::testing::TemporaryDirectory directory;
  const auto input = directory.path() / "source-0";
  const auto output = directory.path() / "compressed-0";
  // The argument is the grain of the pixels: level 9 searches longest where matches are many and short.
  testing::writeTestPNG(input, eightMebibyteShape(directory.path() / "scratch.png",
                                                  static_cast<std::uint32_t>(state.range(0))));
  const std::uintmax_t inputBytes = std::filesystem::file_size(input);
  const std::string packed = imageDataStream(foundation::testing::readTestFile(input));
  std::uintmax_t outputBytes = 0;
  measureSideBySide(
      state,
      [&] {
        std::filesystem::remove(output);
        const auto start = std::chrono::steady_clock::now();
        const auto kept = recompressPNG(input, output, "/images/large.png", {});
        const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (!kept || !*kept) state.SkipWithError("the PNG was not recompressed smaller");
        outputBytes = std::filesystem::file_size(output);
        return elapsed;
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        std::vector<Bytef> plain(std::size_t{4} << 20);
        z_stream inflating{};
        inflateInit(&inflating);
        inflating.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        inflating.avail_in = static_cast<uInt>(packed.size());
        for (int status = Z_OK; status != Z_STREAM_END;) {
          if (inflating.total_out == plain.size()) plain.resize(plain.size() * 2);
          inflating.next_out = plain.data() + inflating.total_out;
          inflating.avail_out = static_cast<uInt>(plain.size() - inflating.total_out);
          status = inflate(&inflating, Z_NO_FLUSH);
          if (status != Z_OK && status != Z_STREAM_END) break;
        }
        plain.resize(inflating.total_out);
        inflateEnd(&inflating);
        uLongf repackedSize = compressBound(plain.size());
        std::vector<Bytef> repacked(repackedSize);
        compress2(repacked.data(), &repackedSize, plain.data(), plain.size(), 9);
        benchmark::DoNotOptimize(repacked.data());
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
  state.counters["input_bytes"] = static_cast<double>(inputBytes);
  state.counters["output_bytes"] = static_cast<double>(outputBytes);
  state.counters["megabytes_per_s"] = static_cast<double>(inputBytes) / state.counters["figure_us"];
}
BENCHMARK(PNGRecompressionOfEightMebibytesAgainstInMemoryZlib)
    ->ArgName("grain")
    ->Arg(1)
    ->Arg(31)
    ->Iterations(wayfern::bench::measuredOrShort(5))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wayfern::bench

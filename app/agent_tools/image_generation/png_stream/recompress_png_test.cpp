#include "app/agent_tools/image_generation/png_stream/recompress_png.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (g++ ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                          void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

#include "app/agent_tools/image_generation/png_stream/testing/png_recompression_failure_printing.hpp"
#include "app/agent_tools/image_generation/png_stream/testing/test_png_files.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using testing::TestPNGChunk;
using testing::TestPNGShape;

const std::string kRecompressedReference = "/home/someone/Pictures/large.png";

PNGRecompressionFailure recompressionFailureNaming(ImageGenerationFailure::Case kind) {
  return ImageGenerationFailure::referencedImage(kind, kRecompressedReference);
}

std::expected<bool, PNGRecompressionFailure> recompressionFailedWith(PNGRecompressionFailure failure) {
  return std::unexpected(std::move(failure));
}

std::vector<TestPNGChunk> withoutImageData(const std::vector<TestPNGChunk>& chunks) {
  std::vector<TestPNGChunk> rest;
  for (const TestPNGChunk& chunk : chunks) {
    if (chunk.type != "IDAT") rest.push_back(chunk);
  }
  return rest;
}

// The other chunks as the file stores them, CRCs included.
std::string chunksBesideImageData(const std::vector<TestPNGChunk>& chunks) {
  return testing::assembleTestPNG(withoutImageData(chunks));
}

// The index of the first IDAT chunk and the number in its run.
std::pair<std::size_t, std::size_t> imageDataRun(const std::vector<TestPNGChunk>& chunks) {
  std::size_t first = 0;
  while (first < chunks.size() && chunks[first].type != "IDAT") ++first;
  std::size_t count = 0;
  while (first + count < chunks.size() && chunks[first + count].type == "IDAT") ++count;
  return {first, count};
}

class RecompressPNGTest : public ::testing::Test {
 protected:
  std::filesystem::path input() const { return directory_.path() / "source-0"; }
  std::filesystem::path output() const { return directory_.path() / "compressed-0"; }

  std::string writePNG(const TestPNGShape& shape) {
    EXPECT_TRUE(testing::writeTestPNG(input(), shape));
    return foundation::testing::readTestFile(input());
  }

  std::expected<bool, PNGRecompressionFailure> recompress(const std::stop_token& cancellation = {}) {
    return recompressPNG(input(), output(), kRecompressedReference, cancellation);
  }

  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(RecompressPNGTest, RecompressesEveryColourTypeToSmallerEqualPixelsKeepingTheOtherChunks) {
  struct Case {
    const char* name;
    TestPNGShape shape;
  };
  const std::vector<Case> cases{
      {"grey 1-bit", {.colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1, .width = 1501, .height = 700}},
      {"grey 8-bit", {.colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8, .width = 640, .height = 480}},
      {"grey 16-bit", {.colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16, .width = 300, .height = 301}},
      {"grey and alpha", {.colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .bitDepth = 8, .width = 400, .height = 300}},
      {"RGB interlaced", {.colourType = PNG_COLOR_TYPE_RGB, .width = 641, .height = 479, .interlaced = true}},
      {"RGB 16-bit", {.colourType = PNG_COLOR_TYPE_RGB, .bitDepth = 16, .width = 250, .height = 200}},
      {"RGBA, one IDAT chunk", {.colourType = PNG_COLOR_TYPE_RGB_ALPHA, .width = 512, .height = 400,
                                .imageDataChunkBytes = 4'000'000}},
      {"palette 8-bit", {.colourType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 8, .width = 700, .height = 500}},
      {"palette 4-bit, no text", {.colourType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4, .width = 900, .height = 600,
                                  .withText = false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(input());
    std::filesystem::remove(output());
    // An unknown ancillary chunk after the header and one before the end travel too.
    auto chunks = testing::testPNGChunks(writePNG(c.shape));
    chunks.insert(chunks.begin() + 1, TestPNGChunk{"ruSt", "unknown ancillary data", std::nullopt});
    chunks.insert(chunks.end() - 1, TestPNGChunk{"zzZz", std::string("\0\1\2", 3), std::nullopt});
    const std::string original = testing::assembleTestPNG(chunks);
    foundation::testing::writeTestFile(input(), original);

    const auto kept = recompress();
    ASSERT_TRUE(kept) << ::testing::PrintToString(kept);
    EXPECT_TRUE(*kept);
    const std::string recompressed = foundation::testing::readTestFile(output());
    EXPECT_LT(recompressed.size(), original.size());
    EXPECT_EQ(foundation::testing::permissionBits(output()), 0600u);
    EXPECT_EQ(testing::decodeTestPNG(output()), testing::decodeTestPNG(input()));
    ASSERT_TRUE(testing::decodeTestPNG(output()));

    const auto rewritten = testing::testPNGChunks(recompressed);
    EXPECT_EQ(chunksBesideImageData(rewritten), chunksBesideImageData(chunks));
    const auto [first, count] = imageDataRun(rewritten);
    EXPECT_EQ(first, imageDataRun(chunks).first);
    EXPECT_EQ(withoutImageData(rewritten).size() + count, rewritten.size()) << "one IDAT run";
    for (std::size_t i = first; i < first + count; ++i) {
      EXPECT_LE(rewritten[i].data.size(), 65'536u);
      EXPECT_EQ(rewritten[i].crc, testing::testPNGChunkCRC(rewritten[i]));
    }
    // What follows the run is the input's, byte for byte.
    const std::string tail = testing::assembleTestPNG(
        std::vector<TestPNGChunk>(chunks.begin() + static_cast<std::ptrdiff_t>(first + imageDataRun(chunks).second),
                                  chunks.end()))
                                 .substr(8);
    EXPECT_TRUE(recompressed.ends_with(tail));
    EXPECT_TRUE(original.ends_with(tail));
  }
}

TEST_F(RecompressPNGTest, OtherFormatsAndShortFilesAreNotPNGAndCreateNothing) {
  const std::vector<std::string> files{
      std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01", 16),
      std::string("RIFF\x24\x00\x00\x00WEBPVP8 ", 16),
      std::string("\x89PNG\r\n\x1a", 7),
      std::string(),
  };
  for (const std::string& bytes : files) {
    foundation::testing::writeTestFile(input(), bytes);
    const auto kept = recompress();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(*kept);
    EXPECT_FALSE(std::filesystem::exists(output()));
  }
}

TEST_F(RecompressPNGTest, AResultThatIsNotSmallerIsRemoved) {
  writePNG({.width = 300, .height = 200, .imageDataChunkBytes = 1'000'000});
  ASSERT_EQ(recompress(), true);
  // Recompressing the level-9 result gives the very same bytes again: not smaller, so not kept.
  std::filesystem::rename(output(), input());
  EXPECT_EQ(recompress(), false);
  EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST_F(RecompressPNGTest, BrokenFilesFailAsInvalidOrUncompressibleAndLeaveNoOutput) {
  const auto base = testing::testPNGChunks(writePNG({.width = 400, .height = 300, .imageDataChunkBytes = 8192}));
  const auto [first, count] = imageDataRun(base);
  ASSERT_GE(count, 3u);
  const std::string whole = testing::assembleTestPNG(base);
  using Edit = std::function<std::string()>;
  const auto edited = [&](const std::function<void(std::vector<TestPNGChunk>&)>& change) -> Edit {
    return [&, change] {
      auto chunks = base;
      change(chunks);
      return testing::assembleTestPNG(chunks);
    };
  };
  const auto invalid = ImageGenerationFailure::Case::invalidReferencedImage;
  const auto compression = ImageGenerationFailure::Case::referenceImageCompressionFailed;
  struct Case {
    const char* name;
    Edit file;
    ImageGenerationFailure::Case expected;
  };
  const std::vector<Case> cases{
      {"cut inside the image data", [&] { return whole.substr(0, whole.size() / 2); }, invalid},
      {"cut inside a chunk header", [&] { return whole.substr(0, whole.size() - 12 + 3); }, invalid},
      {"no IEND", edited([](auto& chunks) { chunks.pop_back(); }), invalid},
      {"a length beyond the file and the format's limit",
       [&] {
         std::string bytes = whole;
         bytes.replace(8 + 12 + base[0].data.size(), 4, "\xFF\xFF\xFF\xFF");
         return bytes;
       },
       invalid},
      {"a wrong CRC on an ancillary chunk",
       edited([](auto& chunks) {
         for (auto& chunk : chunks) {
           if (chunk.type == "tEXt") chunk.crc = testing::testPNGChunkCRC(chunk) ^ 1;
         }
       }),
       invalid},
      {"a wrong CRC on image data", edited([&](auto& chunks) { chunks[first + 1].crc = 0; }), invalid},
      {"a byte after IEND", [&] { return whole + "x"; }, invalid},
      {"a second IDAT run after the whole compressed stream",
       edited([&](auto& chunks) {
         const auto after = chunks.begin() + static_cast<std::ptrdiff_t>(first + count);
         chunks.insert(chunks.insert(after, TestPNGChunk{"tIME", "1234567", {}}) + 1, TestPNGChunk{"IDAT", "", {}});
       }),
       invalid},
      // The chunk ends the run, and the stream is incomplete there: the walk never reaches the second run.
      {"a chunk splitting the compressed stream",
       edited([&](auto& chunks) {
         chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(first + 1), TestPNGChunk{"tIME", "1234567", {}});
       }),
       compression},
      {"IEND without image data", edited([](auto& chunks) { chunks = withoutImageData(chunks); }), invalid},
      {"image data after the end of the compressed stream",
       edited([&](auto& chunks) {
         chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(first + count), TestPNGChunk{"IDAT", "x", {}});
       }),
       invalid},
      {"bytes after the stream's end in its last chunk",
       edited([&](auto& chunks) { chunks[first + count - 1].data += "tail"; }), invalid},
      {"a compressed stream that is incomplete after the last IDAT chunk",
       edited([&](auto& chunks) { chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(first + count - 1)); }),
       compression},
      {"corrupt compressed data", edited([&](auto& chunks) { chunks[first].data[0] = 0x12; }), compression},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::testing::writeTestFile(input(), c.file());
    const auto kept = recompress();
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), recompressionFailureNaming(c.expected));
    EXPECT_FALSE(std::filesystem::exists(output()));
  }
}

TEST_F(RecompressPNGTest, AMissingHeaderChunkIsLeftToTheImageReaders) {
  // The walk checks the chunk structure only; the size and format checks read IHDR themselves.
  auto chunks = testing::testPNGChunks(writePNG({.width = 300, .height = 300}));
  chunks.erase(chunks.begin());
  foundation::testing::writeTestFile(input(), testing::assembleTestPNG(chunks));
  ASSERT_EQ(recompress(), true);
  EXPECT_EQ(chunksBesideImageData(testing::testPNGChunks(foundation::testing::readTestFile(output()))),
            chunksBesideImageData(chunks));
}

TEST_F(RecompressPNGTest, FileSystemFailuresAndCancellationLeaveExistingFilesAlone) {
  EXPECT_EQ(recompress(), recompressionFailedWith(PNGRecompressionFileError{ENOENT}));

  writePNG({.width = 300, .height = 200});
  foundation::testing::writeTestFile(output(), "someone else's");
  EXPECT_EQ(recompress(), recompressionFailedWith(ImageGenerationFailure::preparationFailed(EEXIST)));
  EXPECT_EQ(foundation::testing::readTestFile(output()), "someone else's");
  std::filesystem::remove(output());
  std::filesystem::create_symlink(directory_.path() / "elsewhere", output());
  EXPECT_EQ(recompress(), recompressionFailedWith(ImageGenerationFailure::preparationFailed(EEXIST)));
  EXPECT_FALSE(std::filesystem::exists(directory_.path() / "elsewhere"));
  std::filesystem::remove(output());

  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(recompress(stop.get_token()),
            recompressionFailedWith(PNGRecompressionCancelled{}));
  EXPECT_FALSE(std::filesystem::exists(output()));
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed memory waits in a quarantine and stays resident, so the resident peak
// says nothing of what the code holds: the allocator's hooks count the bytes live at once instead.
std::atomic<std::size_t> liveHeapBytes{0};
std::atomic<std::size_t> peakLiveHeapBytes{0};

void countAllocation(const volatile void*, std::size_t size) {
  const std::size_t live = liveHeapBytes += size;
  std::size_t peak = peakLiveHeapBytes.load();
  while (live > peak && !peakLiveHeapBytes.compare_exchange_weak(peak, live)) {
  }
}
void countRelease(const volatile void* pointer) {
  liveHeapBytes -= __sanitizer_get_allocated_size(pointer);
}

// How much more memory `work` held at its peak than before it.
std::size_t peakGrowthOf(const std::function<void()>& work) {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease) != 0;
  EXPECT_TRUE(installed);
  const std::size_t before = liveHeapBytes.load();
  peakLiveHeapBytes = before;
  work();
  return peakLiveHeapBytes.load() - before;
}
#else
std::size_t residentBytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stoul(line.substr(field.size())) * 1024;
  }
  return 0;
}

// How much more resident memory the process had at its peak during `work` than before it.
std::size_t peakGrowthOf(const std::function<void()>& work) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak starts again from the current size
  }
  const std::size_t before = residentBytes("VmRSS:");
  work();
  const std::size_t peak = residentBytes("VmHWM:");
  return peak - std::min(before, peak);
}
#endif

TEST_F(RecompressPNGTest, AFiftyMegabyteImageStreamsInConstantMemory) {
  // Stored without compression: 4,096 × 4,096 RGB is about 50 MB on disk.
  ASSERT_TRUE(testing::writeTestPNG(
      input(), {.width = 4096, .height = 4096, .compressionLevel = 0, .imageDataChunkBytes = 65'536}));
  ASSERT_GT(std::filesystem::file_size(input()), 50'000'000u);
  const std::size_t growth = peakGrowthOf([&] { ASSERT_EQ(recompress(), true); });
  EXPECT_LT(growth, std::size_t{8} << 20) << "the recompression grew the process by " << growth << " bytes";
  EXPECT_LT(std::filesystem::file_size(output()), std::filesystem::file_size(input()) / 2);
  EXPECT_EQ(testing::decodeTestPNG(output()), testing::decodeTestPNG(input()));
}

}  // namespace
}  // namespace wayfern

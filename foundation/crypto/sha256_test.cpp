#include "foundation/crypto/sha256.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace foundation {
namespace {

using testing::TemporaryDirectory;

namespace fs = std::filesystem;

constexpr std::string_view kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A pattern that does not repeat on chunk boundaries, so a misplaced or dropped chunk changes the digest.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<char>((index * 7 + index / 251) & 0xFF);
  return bytes;
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

TEST(Sha256, KnownVectors) {
  struct Vector {
    std::string input;
    std::string_view hex;
  };
  const std::array vectors = {
      Vector{"", kEmptyDigest},
      Vector{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      Vector{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
             "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      Vector{std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& vector : vectors) {
    SCOPED_TRACE(vector.hex);
    EXPECT_EQ(sha256Hex(vector.input), vector.hex);
    const Sha256Digest digest = sha256(vector.input);
    EXPECT_EQ(lowercaseHex(digest), vector.hex);
    const std::span<const std::uint8_t> asBytes(reinterpret_cast<const std::uint8_t*>(vector.input.data()),
                                                vector.input.size());
    EXPECT_EQ(sha256Hex(asBytes), vector.hex);
    EXPECT_EQ(sha256(asBytes), digest);
  }
}

TEST(Sha256, IncrementalUpdatesMatchOneShotAndFinishStartsOver) {
  const std::string input = patternBytes(10'000);
  Sha256 digest;
  // Uneven pieces cross the 64-byte block boundaries at different offsets.
  std::size_t offset = 0;
  for (std::size_t piece = 1; offset < input.size(); piece = piece * 3 + 1) {
    const std::size_t length = std::min(piece, input.size() - offset);
    digest.update(std::string_view(input).substr(offset, length));
    offset += length;
  }
  EXPECT_EQ(digest.finish(), sha256(input));

  EXPECT_EQ(lowercaseHex(digest.finish()), kEmptyDigest);
  digest.update(std::string_view("ab"));
  const std::array<std::uint8_t, 1> lastByte = {'c'};
  digest.update(lastByte);
  EXPECT_EQ(lowercaseHex(digest.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, MovedDigestKeepsItsInput) {
  Sha256 original;
  original.update(std::string_view("ab"));
  Sha256 moved(std::move(original));
  moved.update(std::string_view("c"));
  EXPECT_EQ(lowercaseHex(moved.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(LowercaseHex, WritesTwoLowercaseDigitsPerByte) {
  const std::array<std::uint8_t, 5> bytes = {0x00, 0x0F, 0xA0, 0x7B, 0xFF};
  EXPECT_EQ(lowercaseHex(bytes), "000fa07bff");
  EXPECT_EQ(lowercaseHex({}), "");
}

TEST(Sha256Hex, RecognisesOnlyTheTextItWrites) {
  EXPECT_TRUE(isSha256Hex(sha256Hex("abc")));
  const std::string digest(64, 'a');
  for (const std::string& text : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                  std::string(63, 'a') + "g", std::string(), " " + std::string(63, 'a')}) {
    EXPECT_FALSE(isSha256Hex(text)) << text;
  }
  EXPECT_TRUE(isSha256Hex(digest));
}

TEST(Sha256HexOfFile, DigestsFilesOfEverySizeAcrossChunkBoundaries) {
  struct FileCase {
    std::size_t size;
    std::string_view hex;
  };
  constexpr std::array cases = {
      FileCase{0, kEmptyDigest},
      FileCase{1'048'576, "07f4465ef6fe98070beaf8d8d01454b5d11f6cd4ff86a139d92cd031b46ddfdc"},
      FileCase{3 * 1'048'576 + 17, "8584f829d64341d188b979f0984ba5615cde6af240c53ff26b023037146d3afb"},
  };
  const TemporaryDirectory directory;
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.size);
    const fs::path file = directory.path() / ("input-" + std::to_string(entry.size));
    writeFile(file, patternBytes(entry.size));
    EXPECT_EQ(sha256HexOfFile(file), std::string(entry.hex));
  }
}

// The read buffer is freed on the thread that hashed. Once the process has freed a large block, glibc
// serves blocks up to that size from the thread's own heap and keeps that heap's free top resident: a
// buffer of 1 MiB left each worker thread that hashed a file 1 MiB larger for the rest of the process.
TEST(Sha256HexOfFile, LeavesTheHashingThreadsHeapAsItFoundIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no glibc heaps";
#else
  const TemporaryDirectory directory;
  const fs::path file = directory.path() / "input";
  writeFile(file, patternBytes(4 * 1'048'576));
  // The thresholds glibc reaches on its own after a 4 MiB block is freed.
  constexpr std::size_t kRaisedThreshold = 4 * 1'048'576;
  ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, kRaisedThreshold), 1);
  ASSERT_EQ(mallopt(M_TRIM_THRESHOLD, 2 * kRaisedThreshold), 1);
  std::size_t grown = 0;
  std::thread([&] {
    std::free(std::malloc(64));  // the thread's own heap, made before it is counted
    const std::size_t before = mallinfo2().arena;
    EXPECT_TRUE(sha256HexOfFile(file).has_value());
    grown = mallinfo2().arena - before;
  }).join();
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  EXPECT_LT(grown, 256u * 1024) << "the heaps grew by " << grown << " bytes";
#endif
}

TEST(Sha256HexOfFile, ReportsWhichStepFailedWithTheErrorNumber) {
  const TemporaryDirectory directory;
  const fs::path missing = directory.path() / "missing";
  const auto missingResult = sha256HexOfFile(missing);
  ASSERT_FALSE(missingResult.has_value());
  EXPECT_EQ(missingResult.error(), (FileDigestFailure{FileDigestFailure::Step::open, ENOENT, missing}));
  EXPECT_EQ(missingResult.error().describe(),
            "could not open " + missing.string() + " to compute its SHA-256: No such file or directory (errno 2)");

  // A directory opens for reading but cannot be read.
  const auto directoryResult = sha256HexOfFile(directory.path());
  ASSERT_FALSE(directoryResult.has_value());
  EXPECT_EQ(directoryResult.error(), (FileDigestFailure{FileDigestFailure::Step::read, EISDIR, directory.path()}));
  EXPECT_NE(directoryResult.error().describe().find("could not read"), std::string::npos);
}

}  // namespace
}  // namespace foundation

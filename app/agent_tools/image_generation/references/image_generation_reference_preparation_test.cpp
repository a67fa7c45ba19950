// Reference preparation on real files in temporary directories: each format, files replaced, linked,
// turned into directories or changed while they are copied, the size bounds and the lossless
// shrinking of large PNG files.
#include "app/agent_tools/image_generation/references/image_generation_reference_preparation.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <webp/encode.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "app/agent_tools/image_generation/testing/referenced_file_identity.hpp"
#include "app/agent_tools/image_generation/png_stream/testing/png_recompression_failure_printing.hpp"
#include "app/agent_tools/image_generation/png_stream/testing/test_png_files.hpp"
#include "app/agent_tools/image_generation/references/reference_upload_size.hpp"
#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;
using FailureCase = ImageGenerationFailure::Case;

std::string smallJpeg(std::uint32_t width, std::uint32_t height) {
  const auto encoded = encodeJpegFile(testing::patternedImage(width, height, CapturedImagePixelLayout::rgba));
  EXPECT_TRUE(encoded.has_value());
  return encoded ? std::string(encoded->begin(), encoded->end()) : std::string();
}

std::string smallWebP(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height) * 3, 200);
  std::uint8_t* output = nullptr;
  const std::size_t size = WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &output);
  std::string bytes(reinterpret_cast<const char*>(output), size);
  WebPFree(output);
  return bytes;
}

// A real PNG made at zlib level 1, grown to exactly `bytes` by a private ancillary chunk that the
// recompression copies as it stands.
std::string pngOfExactSize(const std::filesystem::path& scratch, std::size_t bytes,
                           testing::TestPNGShape shape = {.width = 512, .height = 512, .compressionLevel = 1}) {
  EXPECT_TRUE(testing::writeTestPNG(scratch, shape));
  auto chunks = testing::testPNGChunks(readTestFile(scratch));
  const std::size_t current = testing::assembleTestPNG(chunks).size();
  chunks.insert(chunks.begin() + 1, testing::TestPNGChunk{"prVt", std::string(bytes - current - 12, 'p'), std::nullopt});
  return testing::assembleTestPNG(chunks);
}

class ReferencePreparationTest : public ::testing::Test {
 protected:
  std::filesystem::path sourceFile(std::string_view name) const { return sources_.path() / name; }
  const std::filesystem::path& requestDirectory() const { return request_.path(); }

  ImageGenerationReferencedFileAuthorization authorize(const std::filesystem::path& file) const {
    return testing::referencedFileIdentity(file);
  }

  ImageGenerationReferencedFileAuthorization writeAndAuthorize(std::string_view name, std::string_view bytes) const {
    writeTestFile(sourceFile(name), bytes);
    return authorize(sourceFile(name));
  }

  std::stop_source stop_;

 private:
  foundation::testing::TemporaryDirectory sources_;
  foundation::testing::TemporaryDirectory request_;
};

ImageReferencePreparationFailure failureOf(FailureCase kind, const std::string& path) {
  return ImageGenerationFailure::referencedImage(kind, path);
}

struct FormatCase {
  std::string name;
  std::function<std::string()> bytes;
  std::optional<MacOSImageGenerationImageInfo> info;  // none: invalidReferencedImage
};

class ReferenceImageFormats : public ReferencePreparationTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ReferenceImageFormats, AreRecognisedByTheirHeaders) {
  const std::string bytes = GetParam().bytes();
  writeTestFile(sourceFile("image.png"), bytes);
  const auto read = MacOSImageGenerationImageInfo::read(sourceFile("image.png"), "/agent/named.png", stop_.get_token());
  if (!GetParam().info) {
    EXPECT_EQ(read, std::unexpected(failureOf(FailureCase::invalidReferencedImage, "/agent/named.png")));
    return;
  }
  ASSERT_TRUE(read.has_value());
  auto expected = *GetParam().info;
  expected.byteCount = static_cast<std::int64_t>(bytes.size());
  EXPECT_EQ(*read, expected);
}

std::string pngBytes(std::uint32_t width, std::uint32_t height) {
  foundation::testing::TemporaryDirectory scratch;
  EXPECT_TRUE(testing::writeTestPNG(scratch.path() / "made.png", {.width = width, .height = height}));
  return readTestFile(scratch.path() / "made.png");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReferenceImageFormats,
    ::testing::Values(
        FormatCase{"Png", [] { return pngBytes(30, 20); }, MacOSImageGenerationImageInfo{0, 30, 20, "image/png", "png"}},
        FormatCase{"Jpeg", [] { return smallJpeg(17, 9); }, MacOSImageGenerationImageInfo{0, 17, 9, "image/jpeg", "jpg"}},
        FormatCase{"WebP", [] { return smallWebP(5, 7); }, MacOSImageGenerationImageInfo{0, 5, 7, "image/webp", "webp"}},
        FormatCase{"Gif", [] { return std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14); }, std::nullopt},
        FormatCase{"TextNamedPng", [] { return std::string("not an image at all"); }, std::nullopt},
        FormatCase{"PngSignatureWithoutHeader", [] { return pngBytes(4, 4).substr(0, 12); }, std::nullopt},
        FormatCase{"RiffThatIsNoWebP", [] { return std::string("RIFF\x04\x00\x00\x00WAVEdata", 16); }, std::nullopt}),
    [](const auto& tested) { return tested.param.name; });

TEST_F(ReferencePreparationTest, CopiesTheAuthorisedFileExactlyIntoAPrivateFile) {
  std::string bytes(600'000, '\0');
  for (std::size_t index = 0; index < bytes.size(); ++index) bytes[index] = static_cast<char>(index % 253);
  const auto authorization = writeAndAuthorize("large.bin", bytes);
  std::vector<std::int64_t> progress;
  const auto copy = copyReferenceSource(authorization, 3, requestDirectory(), stop_.get_token(),
                                        [&](std::int64_t copied) { progress.push_back(copied); });
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*copy, requestDirectory() / "source-3");
  EXPECT_EQ(readTestFile(*copy), bytes);
  EXPECT_EQ(foundation::testing::permissionBits(*copy), 0600u);
  EXPECT_EQ(progress, (std::vector<std::int64_t>{262'144, 524'288, 600'000}));
}

struct ChangeCase {
  std::string name;
  // Changes the authorised file (at `file`, in `directory`) after its authorisation and before the copy.
  std::function<void(const std::filesystem::path& file, const std::filesystem::path& directory)> change;
  FailureCase expected;
};

class ReferenceChangesBeforeTheCopy : public ReferencePreparationTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ReferenceChangesBeforeTheCopy, AreRefused) {
  const auto authorization = writeAndAuthorize("image.png", pngBytes(8, 8));
  GetParam().change(sourceFile("image.png"), sourceFile(""));
  const auto copy = copyReferenceSource(authorization, 0, requestDirectory(), stop_.get_token());
  EXPECT_EQ(copy, std::unexpected(failureOf(GetParam().expected, authorization.path)));
  EXPECT_FALSE(std::filesystem::exists(requestDirectory() / "source-0"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReferenceChangesBeforeTheCopy,
    ::testing::Values(
        ChangeCase{"ReplacedByRename",
                   [](const auto& file, const auto& directory) {
                     writeTestFile(directory / "other.png", readTestFile(file));
                     std::filesystem::rename(directory / "other.png", file);
                   },
                   FailureCase::referencedImageIdentityChanged},
        ChangeCase{"ReplacedByALink",
                   [](const auto& file, const auto& directory) {
                     std::filesystem::rename(file, directory / "moved.png");
                     std::filesystem::create_symlink(directory / "moved.png", file);
                   },
                   FailureCase::referencedImageUnavailable},
        ChangeCase{"ReplacedByADirectory",
                   [](const auto& file, const auto&) {
                     std::filesystem::remove(file);
                     std::filesystem::create_directory(file);
                   },
                   FailureCase::referencedImageIdentityChanged},
        ChangeCase{"Removed", [](const auto& file, const auto&) { std::filesystem::remove(file); },
                   FailureCase::referencedImageUnavailable},
        ChangeCase{"Grown",
                   [](const auto& file, const auto&) { writeTestFile(file, readTestFile(file) + "more"); },
                   FailureCase::referencedImageIdentityChanged}),
    [](const auto& tested) { return tested.param.name; });

struct MidCopyCase {
  std::string name;
  std::function<void(const std::filesystem::path& file)> change;
};

class ReferenceChangesDuringTheCopy : public ReferencePreparationTest, public ::testing::WithParamInterface<MidCopyCase> {};

TEST_P(ReferenceChangesDuringTheCopy, AreCaught) {
  const auto authorization = writeAndAuthorize("large.bin", std::string(700'000, 'r'));
  bool changed = false;
  const auto copy = copyReferenceSource(authorization, 0, requestDirectory(), stop_.get_token(), [&](std::int64_t) {
    if (!std::exchange(changed, true)) GetParam().change(sourceFile("large.bin"));
  });
  EXPECT_EQ(copy, std::unexpected(failureOf(FailureCase::referencedImageIdentityChanged, authorization.path)));
}

void changeFileInPlace(const std::filesystem::path& file, const std::function<void(int descriptor)>& change) {
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  change(descriptor);
  ::close(descriptor);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReferenceChangesDuringTheCopy,
    ::testing::Values(
        MidCopyCase{"Appended",
                    [](const auto& file) {
                      changeFileInPlace(file, [](int descriptor) { ASSERT_EQ(::pwrite(descriptor, "x", 1, 700'000), 1); });
                    }},
        MidCopyCase{"RewrittenAtTheSameSize",
                    [](const auto& file) {
                      changeFileInPlace(file, [](int descriptor) { ASSERT_EQ(::pwrite(descriptor, "w", 1, 10), 1); });
                    }},
        MidCopyCase{"Truncated",
                    [](const auto& file) {
                      changeFileInPlace(file, [](int descriptor) { ASSERT_EQ(::ftruncate(descriptor, 300'000), 0); });
                    }},
        MidCopyCase{"OnlyItsStatusChanged",
                    [](const auto& file) { std::filesystem::permissions(file, std::filesystem::perms::owner_read); }}),
    [](const auto& tested) { return tested.param.name; });

TEST_F(ReferencePreparationTest, AnExistingCopyNameFailsThePreparation) {
  const auto authorization = writeAndAuthorize("image.png", pngBytes(8, 8));
  writeTestFile(requestDirectory() / "source-0", "left over");
  EXPECT_EQ(copyReferenceSource(authorization, 0, requestDirectory(), stop_.get_token()),
            std::unexpected(ImageReferencePreparationFailure(ImageGenerationFailure::preparationFailed(EEXIST))));
  EXPECT_EQ(readTestFile(requestDirectory() / "source-0"), "left over");
}

TEST_F(ReferencePreparationTest, ACancelledPreparationStops) {
  const auto authorization = writeAndAuthorize("image.png", pngBytes(8, 8));
  stop_.request_stop();
  EXPECT_EQ(prepareReferences({authorization}, requestDirectory(), stop_.get_token()),
            std::unexpected(ImageReferencePreparationFailure(PNGRecompressionCancelled{})));
}

TEST_F(ReferencePreparationTest, APngAboveTheUnchangedLimitIsUploadedShrunk) {
  // About 8.6 MB of image data at level 1, made 9,000,000 bytes by a chunk copied as it stands.
  writeTestFile(sourceFile("big.png"),
                pngOfExactSize(requestDirectory() / "scratch.png", 9'000'000,
                               {.width = 2500, .height = 2500, .compressionLevel = 1, .noiseMask = 3}));
  std::filesystem::remove(requestDirectory() / "scratch.png");
  const auto authorization = authorize(sourceFile("big.png"));
  ASSERT_EQ(authorization.byteCount, 9'000'000);
  const auto prepared = prepareReferences({authorization}, requestDirectory(), stop_.get_token());
  ASSERT_TRUE(prepared.has_value());
  ASSERT_EQ(prepared->size(), 1u);
  const auto& reference = prepared->front();
  EXPECT_TRUE(reference.compressed);
  EXPECT_EQ(reference.file, requestDirectory() / "compressed-0");
  EXPECT_EQ(reference.originalInfo, (MacOSImageGenerationImageInfo{9'000'000, 2500, 2500, "image/png", "png"}));
  EXPECT_LT(reference.info.byteCount, authorization.byteCount);
  RecordProperty("uploadedBytes", std::to_string(reference.info.byteCount));
  EXPECT_EQ(reference.info.byteCount, static_cast<std::int64_t>(std::filesystem::file_size(reference.file)));
  EXPECT_EQ(testing::decodeTestPNG(reference.file), testing::decodeTestPNG(sourceFile("big.png")));
  const foundation::Json expected(foundation::JsonObject{
      {"path", authorization.path}, {"originalBytes", 9'000'000}, {"originalWidth", 2500},
      {"originalHeight", 2500}, {"uploadedBytes", reference.info.byteCount}, {"uploadedWidth", 2500},
      {"uploadedHeight", 2500}, {"uploadedMimeType", "image/png"}, {"compressed", true}, {"qualityPreserved", true},
      {"processing", "losslessOptimized"}});
  EXPECT_EQ(referenceProcessingEntry(reference), expected);
}

struct SizeCase {
  std::string name;
  std::function<std::string(const std::filesystem::path& scratch)> bytes;
  bool compressed;
};

class ReferenceSizes : public ReferencePreparationTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReferenceSizes, DecideWhetherTheUploadIsShrunk) {
  const auto authorization = writeAndAuthorize("reference", GetParam().bytes(requestDirectory() / "scratch.png"));
  std::filesystem::remove(requestDirectory() / "scratch.png");
  const auto prepared = prepareReferences({authorization}, requestDirectory(), stop_.get_token());
  ASSERT_TRUE(prepared.has_value());
  const auto& reference = prepared->front();
  EXPECT_EQ(reference.compressed, GetParam().compressed);
  EXPECT_EQ(reference.file, requestDirectory() / (GetParam().compressed ? "compressed-0" : "source-0"));
  EXPECT_EQ(reference.info.byteCount == authorization.byteCount, !GetParam().compressed);
  const auto entry = referenceProcessingEntry(reference);
  EXPECT_EQ(*entry.findString("processing"), GetParam().compressed ? "losslessOptimized" : "originalUnchanged");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReferenceSizes,
    ::testing::Values(
        SizeCase{"PngAtTheLimitStaysUnchanged", [](const auto& scratch) { return pngOfExactSize(scratch, 8'388'608); }, false},
        SizeCase{"PngOneByteAboveIsShrunk", [](const auto& scratch) { return pngOfExactSize(scratch, 8'388'609); }, true},
        SizeCase{"LargeJpegStaysUnchanged",
                 [](const auto&) {
                   std::string jpeg = smallJpeg(40, 30);
                   jpeg.resize(9'000'000, '\0');
                   return jpeg;
                 },
                 false},
        SizeCase{"SmallWebPStaysUnchanged", [](const auto&) { return smallWebP(3, 3); }, false}),
    [](const auto& tested) { return tested.param.name; });

TEST_F(ReferencePreparationTest, AnUploadOfFiftyMillionBytesIsTooLarge) {
  std::string jpeg = smallJpeg(8, 8);
  jpeg.resize(static_cast<std::size_t>(kReferenceUploadLimitBytes), '\0');
  const auto authorization = writeAndAuthorize("huge.jpg", jpeg);
  EXPECT_EQ(prepareReferences({authorization}, requestDirectory(), stop_.get_token()),
            std::unexpected(ImageReferencePreparationFailure(
                ImageGenerationFailure::referencedImageTooLarge(authorization.path, 50'000'000))));
}

TEST_F(ReferencePreparationTest, PreparesEachReferenceInOrderAndStopsAtTheFirstFailure) {
  const auto jpeg = writeAndAuthorize("a.jpg", smallJpeg(4, 4));
  const auto webp = writeAndAuthorize("b.webp", smallWebP(2, 2));
  const auto gif = writeAndAuthorize("c.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
  const auto prepared = prepareReferences({jpeg, webp}, requestDirectory(), stop_.get_token());
  ASSERT_TRUE(prepared.has_value());
  ASSERT_EQ(prepared->size(), 2u);
  EXPECT_EQ((*prepared)[0].file, requestDirectory() / "source-0");
  EXPECT_EQ((*prepared)[0].info.mimeType, "image/jpeg");
  EXPECT_EQ((*prepared)[1].file, requestDirectory() / "source-1");
  EXPECT_EQ((*prepared)[1].info.extensionName, "webp");

  foundation::testing::TemporaryDirectory another;
  EXPECT_EQ(prepareReferences({jpeg, gif, webp}, another.path(), stop_.get_token()),
            std::unexpected(failureOf(FailureCase::invalidReferencedImage, gif.path)));
  EXPECT_FALSE(std::filesystem::exists(another.path() / "source-2"));
}

TEST(ReferenceUploadSize, IsMoreThanNothingAndBelowFiftyMillionBytes) {
  EXPECT_EQ(checkUploadSize(0, "/p"), std::unexpected(ImageGenerationFailure::referencedImage(
                                          FailureCase::invalidReferencedImage, "/p")));
  EXPECT_TRUE(checkUploadSize(1, "/p").has_value());
  EXPECT_TRUE(checkUploadSize(49'999'999, "/p").has_value());
  EXPECT_EQ(checkUploadSize(50'000'000, "/p"),
            std::unexpected(ImageGenerationFailure::referencedImageTooLarge("/p", 50'000'000)));
}

}  // namespace
}  // namespace wayfern

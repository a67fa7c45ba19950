#include "app/agent_runtime/process/package/mach_o_content_digest.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kArm64CpuType = 0x0100000C;
constexpr std::uint32_t kX86_64 = 0x01000007;
constexpr std::uint32_t kArm64e = 2;
constexpr std::uint32_t kAllSubtypes = 3;

void putLittle32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
}
void putLittle64(Bytes& bytes, std::size_t at, std::uint64_t value) {
  for (int index = 0; index < 8; ++index) bytes[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
}
void putBig32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[at + index] = static_cast<std::uint8_t>(value >> (8 * (3 - index)));
}

// A signed 64-bit image: header, __TEXT and __LINKEDIT segments, code signature command; then the
// code, then the link-edit data whose tail is the signature.
struct ImageSpec {
  std::uint32_t processorType = kArm64CpuType;
  std::uint32_t processorSubtype = 0;
  std::string code = "code and data of the program";
  std::size_t signatureSize = 48;
  std::uint8_t signatureFill = 0x5A;
};

// Offsets inside every image the builder makes.
constexpr std::size_t kTextCommand = 32;
constexpr std::size_t kLinkEditCommand = kTextCommand + 72;
constexpr std::size_t kSignatureCommand = kLinkEditCommand + 72;
constexpr std::size_t kHeaderEnd = kSignatureCommand + 16;
constexpr std::size_t kSymbolBytes = 16;

Bytes signedImage(const ImageSpec& spec) {
  const std::size_t linkEditOffset = kHeaderEnd + spec.code.size();
  const std::size_t signatureOffset = linkEditOffset + kSymbolBytes;
  Bytes image(signatureOffset + spec.signatureSize, 0);
  putLittle32(image, 0, 0xFEEDFACF);
  putLittle32(image, 4, spec.processorType);
  putLittle32(image, 8, spec.processorSubtype);
  putLittle32(image, 12, 2);  // executable
  putLittle32(image, 16, 3);
  putLittle32(image, 20, kHeaderEnd - 32);

  putLittle32(image, kTextCommand, 0x19);
  putLittle32(image, kTextCommand + 4, 72);
  std::memcpy(image.data() + kTextCommand + 8, "__TEXT", 6);
  putLittle64(image, kTextCommand + 48, linkEditOffset);

  putLittle32(image, kLinkEditCommand, 0x19);
  putLittle32(image, kLinkEditCommand + 4, 72);
  std::memcpy(image.data() + kLinkEditCommand + 8, "__LINKEDIT", 10);
  putLittle64(image, kLinkEditCommand + 32, (kSymbolBytes + spec.signatureSize + 0xFFF) & ~std::size_t{0xFFF});
  putLittle64(image, kLinkEditCommand + 40, linkEditOffset);
  putLittle64(image, kLinkEditCommand + 48, image.size() - linkEditOffset);

  putLittle32(image, kSignatureCommand, 0x1D);
  putLittle32(image, kSignatureCommand + 4, 16);
  putLittle32(image, kSignatureCommand + 8, static_cast<std::uint32_t>(signatureOffset));
  putLittle32(image, kSignatureCommand + 12, static_cast<std::uint32_t>(spec.signatureSize));

  std::memcpy(image.data() + kHeaderEnd, spec.code.data(), spec.code.size());
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(linkEditOffset), kSymbolBytes, std::uint8_t{0x11});
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(signatureOffset), image.end(), spec.signatureFill);
  return image;
}

struct FatEntry {
  std::uint32_t processorType;
  std::uint32_t processorSubtype;
  std::uint32_t offset;
  std::uint32_t size;
};

constexpr std::size_t kSliceAlignment = 64;

// Places the images one after another; the entries list them in `entryOrder`.
Bytes fatFile(const std::vector<Bytes>& images, std::vector<std::size_t> entryOrder = {}) {
  if (entryOrder.empty()) {
    for (std::size_t index = 0; index < images.size(); ++index) entryOrder.push_back(index);
  }
  std::vector<FatEntry> entries;
  std::size_t end = 8 + 20 * images.size();
  Bytes file;
  for (const auto& image : images) {
    const std::size_t offset = (end + kSliceAlignment - 1) / kSliceAlignment * kSliceAlignment;
    entries.push_back({0, 0, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(image.size())});
    std::memcpy(&entries.back().processorType, image.data() + 4, 4);
    std::memcpy(&entries.back().processorSubtype, image.data() + 8, 4);
    end = offset + image.size();
  }
  file.assign(end, 0);
  putBig32(file, 0, 0xCAFEBABE);
  putBig32(file, 4, static_cast<std::uint32_t>(images.size()));
  for (std::size_t index = 0; index < images.size(); ++index) {
    const FatEntry& entry = entries[entryOrder[index]];
    const std::size_t at = 8 + 20 * index;
    putBig32(file, at, entry.processorType);
    putBig32(file, at + 4, entry.processorSubtype);
    putBig32(file, at + 8, entry.offset);
    putBig32(file, at + 12, entry.size);
    putBig32(file, at + 16, 6);
    std::memcpy(file.data() + entry.offset, images[entryOrder[index]].data(), entry.size);
  }
  return file;
}

std::string machODigestOf(const Bytes& bytes) {
  const auto digest = MachOContentDigest::compute(bytes);
  EXPECT_TRUE(digest.has_value());
  return digest.value_or("");
}

TEST(MachOContentDigest, IsLowercaseHexOfTheDomainAndSliceLines) {
  const std::string digest = machODigestOf(signedImage({}));
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(MachOContentDigest, SurvivesResigningButNotAnyChangeOfCode) {
  const Bytes original = signedImage({});
  EXPECT_EQ(machODigestOf(signedImage({.signatureSize = 4000, .signatureFill = 0xC3})), machODigestOf(original));
  EXPECT_NE(machODigestOf(signedImage({.code = "code and data of the progran"})), machODigestOf(original));

  Bytes patchedHeader = original;
  patchedHeader[12] = 6;  // file type
  EXPECT_NE(machODigestOf(patchedHeader), machODigestOf(original));

  Bytes patchedSymbols = original;
  patchedSymbols[kHeaderEnd + 40] ^= 1;  // link-edit data before the signature
  EXPECT_NE(machODigestOf(patchedSymbols), machODigestOf(original));
}

TEST(MachOContentDigest, FatDigestCoversEverySliceButNotTheEntryOrder) {
  const Bytes arm = signedImage({.processorType = kArm64CpuType});
  const Bytes intel = signedImage({.processorType = kX86_64, .processorSubtype = kAllSubtypes});
  const std::string fat = machODigestOf(fatFile({arm, intel}));
  EXPECT_EQ(machODigestOf(fatFile({arm, intel}, {1, 0})), fat);
  EXPECT_EQ(machODigestOf(fatFile({intel, arm})), fat);
  EXPECT_NE(machODigestOf(fatFile({arm})), fat);
  EXPECT_EQ(machODigestOf(fatFile({arm})), machODigestOf(arm));  // the fat header is not part of the digest
  EXPECT_EQ(machODigestOf(fatFile({signedImage({.processorType = kArm64CpuType, .signatureSize = 900}), intel})), fat);
  EXPECT_NE(machODigestOf(fatFile({signedImage({.processorType = kArm64CpuType, .code = "other"}), intel})), fat);
  // The same processor type with another subtype is another architecture.
  EXPECT_TRUE(MachOContentDigest::compute(
                  fatFile({arm, signedImage({.processorType = kArm64CpuType, .processorSubtype = kArm64e})}))
                  .has_value());
}

struct InvalidCase {
  const char* name;
  std::function<Bytes()> make;
};

Bytes withLittle32(Bytes bytes, std::size_t at, std::uint32_t value) {
  putLittle32(bytes, at, value);
  return bytes;
}

Bytes withBig32(Bytes bytes, std::size_t at, std::uint32_t value) {
  putBig32(bytes, at, value);
  return bytes;
}

TEST(MachOContentDigest, EveryStructuralFaultIsInvalidSignedMachO) {
  const Bytes image = signedImage({});
  const Bytes intel = signedImage({.processorType = kX86_64});
  const InvalidCase cases[] = {
      {"empty", [] { return Bytes{}; }},
      {"seven bytes", [&] { return Bytes(image.begin(), image.begin() + 7); }},
      {"shorter than a header", [&] { return Bytes(image.begin(), image.begin() + 31); }},
      {"32-bit image", [&] { return withLittle32(image, 0, 0xFEEDFACE); }},
      {"not a Mach-O file", [] { return Bytes(64, 0x7F); }},
      {"no load commands", [&] { return withLittle32(image, 16, 0); }},
      {"4097 load commands", [&] { return withLittle32(image, 16, 4097); }},
      {"load commands reach past the image", [&] { return withLittle32(image, 20, 0xFFFFFFF0); }},
      {"more commands than their total size holds", [&] { return withLittle32(image, 16, 4); }},
      {"command size not a multiple of 8", [&] { return withLittle32(image, kTextCommand + 4, 76); }},
      {"command size below 8", [&] { return withLittle32(image, kTextCommand + 4, 0); }},
      {"segment command shorter than 72", [&] { return withLittle32(image, kTextCommand + 4, 64); }},
      {"walk ends before the header end", [&] { return withLittle32(image, 16, 2); }},
      {"unsigned: no code-signature command", [&] { return withLittle32(image, kSignatureCommand, 0x2); }},
      {"no link-edit segment", [&] { return withLittle32(image, kLinkEditCommand + 8, 0x5F5F5F5F); }},
      {"two link-edit segments",
       [&] {
         Bytes twice = image;
         std::memcpy(twice.data() + kTextCommand + 8, "__LINKEDIT", 10);
         return twice;
       }},
      {"two code-signature commands",
       [&] {
         // The __TEXT segment's place holds a copy of the signature command and a filler command.
         Bytes twice = image;
         std::fill_n(twice.begin() + kTextCommand, 72, std::uint8_t{0});
         std::memcpy(twice.data() + kTextCommand, image.data() + kSignatureCommand, 16);
         putLittle32(twice, kTextCommand + 16, 0x26);
         putLittle32(twice, kTextCommand + 20, 56);
         return withLittle32(twice, 16, 4);
       }},
      {"code-signature command of 24 bytes", [&] { return withLittle32(image, kSignatureCommand + 4, 24); }},
      {"signature inside the header", [&] { return withLittle32(image, kSignatureCommand + 8, kHeaderEnd - 8); }},
      {"empty signature", [&] { return withLittle32(image, kSignatureCommand + 12, 0); }},
      {"data after the signature",
       [&] {
         Bytes longer = image;
         longer.push_back(0);
         putLittle64(longer, kLinkEditCommand + 48, longer.size() - (kHeaderEnd + 28));
         return longer;
       }},
      {"link-edit offset of 2^63",
       [&] {
         Bytes huge = image;
         putLittle64(huge, kLinkEditCommand + 40, std::uint64_t{1} << 63);
         return huge;
       }},
      {"link-edit inside the header",
       [&] {
         Bytes early = image;
         putLittle64(early, kLinkEditCommand + 40, kHeaderEnd - 8);
         putLittle64(early, kLinkEditCommand + 48, image.size() - (kHeaderEnd - 8));
         return early;
       }},
      {"link-edit after the signature offset",
       [&] {
         Bytes late = image;
         const std::uint64_t signatureOffset = image.size() - 48;
         putLittle64(late, kLinkEditCommand + 40, signatureOffset + 8);
         putLittle64(late, kLinkEditCommand + 48, 40);
         return late;
       }},
      {"link-edit size short of the image end",
       [&] {
         Bytes shorter = image;
         putLittle64(shorter, kLinkEditCommand + 48, image.size() - (kHeaderEnd + 28) - 1);
         return shorter;
       }},
      {"fat with no architectures", [&] { return withBig32(fatFile({image}), 4, 0); }},
      {"fat with 17 architectures",
       [&] {
         std::vector<Bytes> images;
         for (std::uint32_t subtype = 0; subtype < 17; ++subtype) {
           images.push_back(signedImage({.processorSubtype = subtype}));
         }
         return fatFile(images);
       }},
      {"fat entries past the input", [] { return withBig32(withBig32(Bytes(40, 0), 0, 0xCAFEBABE), 4, 2); }},
      {"fat slice inside the entries", [&] { return withBig32(fatFile({image}), 16, 20); }},
      {"fat slice starting past the end", [&] { return withBig32(fatFile({image}), 16, 0x7FFFFFFF); }},
      {"fat slice ending past the end",
       [&] { return withBig32(fatFile({image}), 20, static_cast<std::uint32_t>(image.size() + 1)); }},
      {"overlapping fat slices",
       [&] {
         Bytes fat = fatFile({image, intel});
         const std::uint32_t firstOffset = 64;
         return withBig32(fat, 8 + 20 + 8, firstOffset + 8);
       }},
      {"fat entry says arm64, slice is x86_64", [&] { return withBig32(fatFile({intel}), 8, kArm64CpuType); }},
      {"fat entry subtype differs from the slice", [&] { return withBig32(fatFile({image}), 12, kArm64e); }},
      {"same architecture twice", [&] { return fatFile({image, signedImage({.code = "another build"})}); }},
      {"fat slice that is not signed", [&] { return fatFile({withLittle32(image, kSignatureCommand, 0x2)}); }},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(MachOContentDigest::compute(testCase.make()),
              std::unexpected(MachOContentDigest::Failure::invalidSignedMachO))
        << testCase.name;
  }
}

TEST(MachOContentDigest, NoPrefixOfAValidFileIsAccepted) {
  const Bytes fat = fatFile({signedImage({}), signedImage({.processorType = kX86_64})});
  for (std::size_t length = 0; length < fat.size(); ++length) {
    EXPECT_FALSE(MachOContentDigest::compute(std::span(fat).first(length)).has_value()) << length;
  }
}

}  // namespace
}  // namespace wayfern

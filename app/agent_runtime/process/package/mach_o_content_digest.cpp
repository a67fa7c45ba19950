#include "app/agent_runtime/process/package/mach_o_content_digest.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "foundation/crypto/sha256.hpp"

namespace wayfern {
namespace {

constexpr std::uint32_t kFatMagic = 0xCAFEBABE;
constexpr std::uint32_t kMachO64Magic = 0xFEEDFACF;
constexpr std::uint32_t kMaximumArchitectures = 16;
constexpr std::uint64_t kFatEntrySize = 20;
constexpr std::uint64_t kMachHeaderSize = 32;
constexpr std::uint32_t kMaximumLoadCommands = 4096;
constexpr std::uint32_t kSegment64Command = 0x19;
constexpr std::uint32_t kCodeSignatureCommand = 0x1D;
constexpr std::uint32_t kMinimumSegment64Size = 72;
constexpr std::uint32_t kCodeSignatureCommandSize = 16;
constexpr std::uint64_t kLargestFileField = std::uint64_t{1} << 63;
constexpr std::uint8_t kLinkEditName[16] = {'_', '_', 'L', 'I', 'N', 'K', 'E', 'D', 'I', 'T', 0, 0, 0, 0, 0, 0};

// Callers check bounds before reading.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         std::uint32_t{bytes[at + 3]};
}

std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

std::uint64_t littleEndian64(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return std::uint64_t{littleEndian32(bytes, at)} | std::uint64_t{littleEndian32(bytes, at + 4)} << 32;
}

struct Processor {
  std::uint32_t type;
  std::uint32_t subtype;
};

struct Slice {
  std::uint64_t offset;
  std::uint64_t size;
  std::optional<Processor> expected;  // only for a slice of a fat file
};

using Invalid = std::unexpected<MachOContentDigest::Failure>;
constexpr Invalid invalid() { return Invalid(MachOContentDigest::Failure::invalidSignedMachO); }

std::expected<std::vector<Slice>, MachOContentDigest::Failure> slicesOf(std::span<const std::uint8_t> bytes) {
  if (bigEndian32(bytes, 0) != kFatMagic) return std::vector<Slice>{{0, bytes.size(), std::nullopt}};

  const std::uint32_t count = bigEndian32(bytes, 4);
  if (count < 1 || count > kMaximumArchitectures) return invalid();
  const std::uint64_t entriesEnd = 8 + kFatEntrySize * count;
  if (bytes.size() < entriesEnd) return invalid();

  std::vector<Slice> slices;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::uint64_t entry = 8 + kFatEntrySize * index;
    const Processor processor{bigEndian32(bytes, entry), bigEndian32(bytes, entry + 4)};
    const std::uint64_t offset = bigEndian32(bytes, entry + 8);
    const std::uint64_t size = bigEndian32(bytes, entry + 12);
    if (offset < entriesEnd || offset > bytes.size() || size > bytes.size() - offset) return invalid();
    slices.push_back({offset, size, processor});
  }
  std::ranges::sort(slices, {}, &Slice::offset);
  for (std::size_t index = 1; index < slices.size(); ++index) {
    if (slices[index].offset < slices[index - 1].offset + slices[index - 1].size) return invalid();
  }
  return slices;
}

struct SliceLayout {
  Processor processor;
  std::uint64_t headerEnd;
  std::uint64_t linkEditCommand;
  std::uint64_t signatureCommand;
  std::uint64_t signatureOffset;
};

std::expected<SliceLayout, MachOContentDigest::Failure> layoutOf(std::span<const std::uint8_t> image,
                                                                 const std::optional<Processor>& expected) {
  if (image.size() < kMachHeaderSize || littleEndian32(image, 0) != kMachO64Magic) return invalid();
  const Processor processor{littleEndian32(image, 4), littleEndian32(image, 8)};
  if (expected && (expected->type != processor.type || expected->subtype != processor.subtype)) return invalid();

  const std::uint32_t commandCount = littleEndian32(image, 16);
  if (commandCount < 1 || commandCount > kMaximumLoadCommands) return invalid();
  const std::uint64_t headerEnd = kMachHeaderSize + littleEndian32(image, 20);
  if (headerEnd > image.size()) return invalid();

  std::optional<std::uint64_t> linkEdit;
  std::optional<std::uint64_t> signature;
  std::uint64_t signatureOffset = 0;
  std::uint64_t signatureSize = 0;
  std::uint64_t position = kMachHeaderSize;
  for (std::uint32_t index = 0; index < commandCount; ++index) {
    if (position + 8 > headerEnd) return invalid();
    const std::uint32_t kind = littleEndian32(image, position);
    const std::uint32_t size = littleEndian32(image, position + 4);
    if (size < 8 || size % 8 != 0 || size > headerEnd - position) return invalid();
    if (kind == kSegment64Command) {
      if (size < kMinimumSegment64Size) return invalid();
      if (std::memcmp(image.data() + position + 8, kLinkEditName, sizeof kLinkEditName) == 0) {
        if (linkEdit) return invalid();
        linkEdit = position;
      }
    } else if (kind == kCodeSignatureCommand) {
      if (size != kCodeSignatureCommandSize || signature) return invalid();
      signature = position;
      signatureOffset = littleEndian32(image, position + 8);
      signatureSize = littleEndian32(image, position + 12);
    }
    position += size;
  }
  if (!linkEdit || !signature || position != headerEnd) return invalid();
  if (signatureOffset < headerEnd || signatureSize < 1 || signatureOffset + signatureSize != image.size()) {
    return invalid();
  }

  const std::uint64_t linkEditOffset = littleEndian64(image, *linkEdit + 40);
  const std::uint64_t linkEditSize = littleEndian64(image, *linkEdit + 48);
  if (linkEditOffset >= kLargestFileField || linkEditSize >= kLargestFileField) return invalid();
  if (linkEditOffset < headerEnd || linkEditOffset > signatureOffset) return invalid();
  if (linkEditSize != image.size() - linkEditOffset) return invalid();
  return SliceLayout{processor, headerEnd, *linkEdit, *signature, signatureOffset};
}

// "type:subtype:digest" of one slice.
std::string sliceLine(std::span<const std::uint8_t> image, const SliceLayout& layout) {
  std::vector<std::uint8_t> header(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(layout.headerEnd));
  const auto zero = [&header](std::uint64_t from, std::uint64_t count) {
    std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(from), count, std::uint8_t{0});
  };
  zero(layout.signatureCommand + 8, 8);   // signature offset and size
  zero(layout.linkEditCommand + 32, 8);   // virtual size
  zero(layout.linkEditCommand + 48, 8);   // file size

  foundation::Sha256 digest;
  digest.update(header);
  digest.update(image.subspan(layout.headerEnd, layout.signatureOffset - layout.headerEnd));
  return std::to_string(layout.processor.type) + ":" + std::to_string(layout.processor.subtype) + ":" +
         foundation::lowercaseHex(digest.finish());
}

}  // namespace

std::expected<std::string, MachOContentDigest::Failure> MachOContentDigest::compute(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return invalid();
  auto slices = slicesOf(bytes);
  if (!slices) return std::unexpected(slices.error());

  std::set<std::string> labels;
  std::vector<std::string> lines;
  for (const Slice& slice : *slices) {
    const auto image = bytes.subspan(slice.offset, slice.size);
    auto layout = layoutOf(image, slice.expected);
    if (!layout) return std::unexpected(layout.error());
    const std::string label = std::to_string(layout->processor.type) + ":" + std::to_string(layout->processor.subtype);
    if (!labels.insert(label).second) return invalid();
    lines.push_back(sliceLine(image, *layout));
  }
  std::ranges::sort(lines);

  std::string text(kDomainLine);
  text += '\n';
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += '\n';
    text += lines[index];
  }
  text += '\n';
  return foundation::sha256Hex(text);
}

}  // namespace wayfern

#include "libs/code_identity/executable_architectures.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace wayfern {
namespace {

constexpr std::uint32_t kProcessorARM64 = 0x0100000C;
constexpr std::uint32_t kProcessorX86_64 = 0x01000007;
constexpr std::uint16_t kELFMachineX86_64 = 62;
constexpr std::uint16_t kELFMachineAArch64 = 183;
constexpr std::size_t kNativeHostHeadBytes = 4'096;
constexpr std::uint32_t kNativeHostMaximumEntries = 32;
constexpr std::uint32_t kProviderMaximumEntries = 16;

enum class ByteOrder { big, little };

struct MachOLayout {
  bool fat = false;
  std::size_t entrySize = 0;  // 20 or 32 for fat files
  ByteOrder order = ByteOrder::big;
};

// Reads fields in the file's byte order; every read checks that it lies inside the bytes.
class FieldReader {
 public:
  FieldReader(std::span<const std::uint8_t> bytes, ByteOrder order) : bytes_(bytes), order_(order) {}

  std::optional<std::uint32_t> u32(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index) {
      const std::size_t shift = order_ == ByteOrder::big ? 8 * (3 - index) : 8 * index;
      value |= static_cast<std::uint32_t>(bytes_[offset + index]) << shift;
    }
    return value;
  }
  std::optional<std::uint16_t> u16(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 2) return std::nullopt;
    const std::uint16_t first = bytes_[offset];
    const std::uint16_t second = bytes_[offset + 1];
    return static_cast<std::uint16_t>(order_ == ByteOrder::big ? (first << 8) | second : (second << 8) | first);
  }
  // A 64-bit field as two 32-bit words in the file's byte order.
  std::optional<std::uint64_t> u64(std::size_t offset) const {
    const auto first = u32(offset);
    const auto second = u32(offset + 4);
    if (!first || !second) return std::nullopt;
    return order_ == ByteOrder::big ? (std::uint64_t{*first} << 32) | *second : (std::uint64_t{*second} << 32) | *first;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  ByteOrder order_;
};

std::optional<MachOLayout> machOLayout(std::span<const std::uint8_t> bytes) {
  const std::array<std::uint8_t, 4> magic = {bytes[0], bytes[1], bytes[2], bytes[3]};
  using Magic = std::array<std::uint8_t, 4>;
  if (magic == Magic{0xCA, 0xFE, 0xBA, 0xBE}) return MachOLayout{true, 20, ByteOrder::big};
  if (magic == Magic{0xBE, 0xBA, 0xFE, 0xCA}) return MachOLayout{true, 20, ByteOrder::little};
  if (magic == Magic{0xCA, 0xFE, 0xBA, 0xBF}) return MachOLayout{true, 32, ByteOrder::big};
  if (magic == Magic{0xBF, 0xBA, 0xFE, 0xCA}) return MachOLayout{true, 32, ByteOrder::little};
  if (magic == Magic{0xCF, 0xFA, 0xED, 0xFE}) return MachOLayout{false, 0, ByteOrder::little};
  if (magic == Magic{0xFE, 0xED, 0xFA, 0xCF}) return MachOLayout{false, 0, ByteOrder::big};
  return std::nullopt;
}

std::vector<ExecutableArchitecture> sorted(std::vector<ExecutableArchitecture> architectures) {
  std::ranges::sort(architectures);
  return architectures;
}

}  // namespace

std::optional<ExecutableArchitecture> machOArchitecture(std::uint32_t processorType) {
  if (processorType == kProcessorARM64) return ExecutableArchitecture::arm64;
  if (processorType == kProcessorX86_64) return ExecutableArchitecture::x86_64;
  return std::nullopt;
}

std::expected<ExecutableArchitecture, ExecutableHeaderFailure> readELFArchitecture(std::span<const std::uint8_t> bytes) {
  // e_ident: magic, class (1 or 2), data (1 little-endian, 2 big-endian); e_machine at offset 18 in both classes.
  if (bytes.size() < 20) return std::unexpected(ExecutableHeaderFailure::headerTruncated);
  if (bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F' || (bytes[4] != 1 && bytes[4] != 2) ||
      (bytes[5] != 1 && bytes[5] != 2))
    return std::unexpected(ExecutableHeaderFailure::unsupportedMagic);
  const auto machine = FieldReader(bytes, bytes[5] == 1 ? ByteOrder::little : ByteOrder::big).u16(18);
  if (machine == kELFMachineX86_64) return ExecutableArchitecture::x86_64;
  if (machine == kELFMachineAArch64) return ExecutableArchitecture::arm64;
  return std::unexpected(ExecutableHeaderFailure::architectureUnsupported);
}

std::optional<std::vector<ExecutableArchitecture>> readNativeHostMachOArchitectures(std::span<const std::uint8_t> head) {
  head = head.first(std::min(head.size(), kNativeHostHeadBytes));
  if (head.size() < 8) return std::nullopt;
  const auto layout = machOLayout(head);
  if (!layout) return std::nullopt;
  const FieldReader fields(head, layout->order);
  std::vector<ExecutableArchitecture> found;
  auto add = [&found](std::uint32_t processorType) {
    const auto architecture = machOArchitecture(processorType);
    if (architecture && std::ranges::find(found, *architecture) == found.end()) found.push_back(*architecture);
  };
  if (!layout->fat) {
    add(*fields.u32(4));
    return sorted(std::move(found));
  }
  const auto count = *fields.u32(4);
  if (count < 1 || count > kNativeHostMaximumEntries || head.size() < 8 + count * layout->entrySize) return std::nullopt;
  for (std::uint32_t index = 0; index < count; ++index) add(*fields.u32(8 + index * layout->entrySize));
  return sorted(std::move(found));
}

std::expected<std::vector<ExecutableArchitecture>, ExecutableHeaderFailure> readMachOArchitectures(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return std::unexpected(ExecutableHeaderFailure::headerTruncated);
  const auto layout = machOLayout(bytes);
  if (!layout) return std::unexpected(ExecutableHeaderFailure::unsupportedMagic);
  const FieldReader fields(bytes, layout->order);
  if (!layout->fat) {
    const auto architecture = machOArchitecture(*fields.u32(4));
    if (!architecture) return std::unexpected(ExecutableHeaderFailure::architectureUnsupported);
    return std::vector{*architecture};
  }
  const auto count = *fields.u32(4);
  if (count < 1 || count > kProviderMaximumEntries) return std::unexpected(ExecutableHeaderFailure::architectureCountInvalid);
  if (bytes.size() < 8 + count * layout->entrySize) return std::unexpected(ExecutableHeaderFailure::headerTruncated);
  std::vector<ExecutableArchitecture> found;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::size_t entry = 8 + index * layout->entrySize;
    const auto architecture = machOArchitecture(*fields.u32(entry));
    if (!architecture) return std::unexpected(ExecutableHeaderFailure::architectureUnsupported);
    if (std::ranges::find(found, *architecture) != found.end())
      return std::unexpected(ExecutableHeaderFailure::architectureDuplicate);
    const bool wide = layout->entrySize == 32;
    const auto offset = wide ? fields.u64(entry + 8) : fields.u32(entry + 8).transform([](auto v) { return std::uint64_t{v}; });
    const auto size = wide ? fields.u64(entry + 16) : fields.u32(entry + 12).transform([](auto v) { return std::uint64_t{v}; });
    if (!offset || !size) return std::unexpected(ExecutableHeaderFailure::headerTruncated);
    if (*size == 0 || *offset > bytes.size() || *size > bytes.size() - *offset)
      return std::unexpected(ExecutableHeaderFailure::architectureEntryInvalid);
    found.push_back(*architecture);
  }
  return sorted(std::move(found));
}

std::optional<std::vector<std::uint8_t>> readExecutableHead(int descriptor, std::size_t maximumBytes) {
  std::vector<std::uint8_t> bytes(maximumBytes);
  std::size_t filled = 0;
  while (filled < maximumBytes) {
    const ssize_t count = ::pread(descriptor, bytes.data() + filled, maximumBytes - filled, static_cast<off_t>(filled));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace wayfern

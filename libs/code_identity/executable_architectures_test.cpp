#include "libs/code_identity/executable_architectures.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Arch = ExecutableArchitecture;
constexpr std::uint32_t kARM64 = 0x0100000C;
constexpr std::uint32_t kX86 = 0x01000007;
constexpr std::uint32_t kPowerPC = 0x00000012;

void put32(Bytes& bytes, std::uint32_t value, bool big) {
  for (int index = 0; index < 4; ++index) {
    const int shift = big ? 8 * (3 - index) : 8 * index;
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

struct Entry {
  std::uint32_t processor = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// A fat header of `entries`, padded with zeros to `total` bytes (at least the header itself).
Bytes fat(bool wide, bool big, std::uint32_t count, const std::vector<Entry>& entries, std::size_t total = 0) {
  Bytes bytes;
  const std::uint32_t magic = wide ? 0xCAFEBABF : 0xCAFEBABE;
  put32(bytes, magic, big);
  put32(bytes, count, big);
  for (const auto& entry : entries) {
    put32(bytes, entry.processor, big);
    put32(bytes, 0, big);  // subtype
    if (wide) {
      // 64-bit offset and size as two words in the file's order, then alignment and a reserved word.
      put32(bytes, big ? static_cast<std::uint32_t>(entry.offset >> 32) : static_cast<std::uint32_t>(entry.offset), big);
      put32(bytes, big ? static_cast<std::uint32_t>(entry.offset) : static_cast<std::uint32_t>(entry.offset >> 32), big);
      put32(bytes, big ? static_cast<std::uint32_t>(entry.size >> 32) : static_cast<std::uint32_t>(entry.size), big);
      put32(bytes, big ? static_cast<std::uint32_t>(entry.size) : static_cast<std::uint32_t>(entry.size >> 32), big);
      put32(bytes, 14, big);
      put32(bytes, 0, big);
    } else {
      put32(bytes, static_cast<std::uint32_t>(entry.offset), big);
      put32(bytes, static_cast<std::uint32_t>(entry.size), big);
      put32(bytes, 14, big);
    }
  }
  if (bytes.size() < total) bytes.resize(total, 0);
  return bytes;
}

Bytes thin(std::uint32_t processor, bool big) {
  Bytes bytes;
  put32(bytes, 0xFEEDFACF, big);
  put32(bytes, processor, big);
  bytes.resize(32, 0);
  return bytes;
}

Bytes elf(std::uint8_t elfClass, std::uint8_t data, std::uint16_t machine) {
  Bytes bytes = {0x7F, 'E', 'L', 'F', elfClass, data, 1};
  bytes.resize(18, 0);
  if (data == 1) {
    bytes.push_back(static_cast<std::uint8_t>(machine));
    bytes.push_back(static_cast<std::uint8_t>(machine >> 8));
  } else {
    bytes.push_back(static_cast<std::uint8_t>(machine >> 8));
    bytes.push_back(static_cast<std::uint8_t>(machine));
  }
  bytes.resize(64, 0);
  return bytes;
}

const std::vector<Entry> kBoth = {{kX86, 4096, 100}, {kARM64, 8192, 100}};

TEST(ExecutableArchitectures, ProviderRulesOverTheWholeFile) {
  using Result = std::expected<std::vector<Arch>, ExecutableHeaderFailure>;
  auto failure = [](ExecutableHeaderFailure value) { return Result(std::unexpected(value)); };
  const std::vector<Arch> both = {Arch::arm64, Arch::x86_64};
  struct Case {
    const char* name;
    Bytes bytes;
    Result expected;
  };
  const std::vector<Case> cases = {
      {"fat, x86_64 then arm64, sorted", fat(false, true, 2, kBoth, 8292), both},
      {"fat little-endian", fat(false, false, 2, kBoth, 8292), both},
      {"fat 64-bit entries", fat(true, true, 2, kBoth, 8292), both},
      {"fat 64-bit little-endian", fat(true, false, 2, kBoth, 8292), both},
      {"fat 64-bit offset above 32 bits", fat(true, true, 1, {{kARM64, std::uint64_t{1} << 32, 1}}, 100),
       failure(ExecutableHeaderFailure::architectureEntryInvalid)},
      {"thin arm64 big-endian", thin(kARM64, true), std::vector{Arch::arm64}},
      {"thin x86_64 little-endian", thin(kX86, false), std::vector{Arch::x86_64}},
      {"thin unknown processor", thin(kPowerPC, false), failure(ExecutableHeaderFailure::architectureUnsupported)},
      {"seven bytes", Bytes(7, 0xCA), failure(ExecutableHeaderFailure::headerTruncated)},
      {"32-bit thin magic", Bytes{0xCE, 0xFA, 0xED, 0xFE, 7, 0, 0, 1}, failure(ExecutableHeaderFailure::unsupportedMagic)},
      {"ELF is not Mach-O", elf(2, 1, 62), failure(ExecutableHeaderFailure::unsupportedMagic)},
      {"count 0", fat(false, true, 0, {}, 64), failure(ExecutableHeaderFailure::architectureCountInvalid)},
      {"count 17", fat(false, true, 17, {}, 4096), failure(ExecutableHeaderFailure::architectureCountInvalid)},
      {"count 16 beyond the file", fat(false, true, 16, kBoth, 100), failure(ExecutableHeaderFailure::headerTruncated)},
      {"third entry unsupported", fat(false, true, 3, {kBoth[0], kBoth[1], {kPowerPC, 4096, 1}}, 8292),
       failure(ExecutableHeaderFailure::architectureUnsupported)},
      {"two arm64 entries", fat(false, true, 2, {{kARM64, 100, 1}, {kARM64, 200, 1}}, 300),
       failure(ExecutableHeaderFailure::architectureDuplicate)},
      {"entry of size 0", fat(false, true, 1, {{kARM64, 100, 0}}, 300),
       failure(ExecutableHeaderFailure::architectureEntryInvalid)},
      {"entry offset beyond the file", fat(false, true, 1, {{kARM64, 301, 1}}, 300),
       failure(ExecutableHeaderFailure::architectureEntryInvalid)},
      {"entry reaching one byte beyond the file", fat(false, true, 1, {{kARM64, 200, 101}}, 300),
       failure(ExecutableHeaderFailure::architectureEntryInvalid)},
      {"entry ending at the file's end", fat(false, true, 1, {{kARM64, 200, 100}}, 300), std::vector{Arch::arm64}},
  };
  for (const auto& testCase : cases) EXPECT_EQ(readMachOArchitectures(testCase.bytes), testCase.expected) << testCase.name;
}

TEST(ExecutableArchitectures, NativeHostRulesOverTheFirstBytes) {
  using Result = std::optional<std::vector<Arch>>;
  const std::vector<Arch> both = {Arch::arm64, Arch::x86_64};
  std::vector<Entry> thirtyTwo(32, Entry{kPowerPC, 0, 0});
  thirtyTwo[5] = {kX86, 0, 0};
  thirtyTwo[31] = {kARM64, 0, 0};
  struct Case {
    const char* name;
    Bytes bytes;
    Result expected;
  };
  const std::vector<Case> cases = {
      {"fat with a third processor ignored", fat(false, true, 3, {kBoth[0], {kPowerPC, 0, 0}, kBoth[1]}), both},
      {"fat 64-bit little-endian", fat(true, false, 2, kBoth), both},
      {"32 entries, unknown ones ignored", fat(false, true, 32, thirtyTwo), both},
      {"33 entries", fat(false, true, 33, std::vector<Entry>(33, Entry{kARM64, 0, 0})), std::nullopt},
      {"count 0", fat(false, true, 0, {}, 64), std::nullopt},
      {"entries beyond the bytes read", fat(true, true, 2, {kBoth[0]}), std::nullopt},
      {"thin arm64 only", thin(kARM64, false), std::vector{Arch::arm64}},
      {"thin unknown processor: nothing found, not malformed", thin(kPowerPC, true), std::vector<Arch>{}},
      {"seven bytes", Bytes(7, 0), std::nullopt},
      {"ELF", elf(2, 1, 62), std::nullopt},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(readNativeHostMachOArchitectures(testCase.bytes), testCase.expected) << testCase.name;
}

TEST(ExecutableArchitectures, NativeHostReaderLooksOnlyAtTheFirst4096Bytes) {
  // 32 wide entries end at byte 1,032, inside the first 4,096; an entry table can only leave the window
  // when the bytes given are the window itself cut short.
  Bytes head = fat(true, true, 2, kBoth);
  Bytes padded = head;
  padded.resize(10'000, 0xEE);
  EXPECT_EQ(readNativeHostMachOArchitectures(padded), readNativeHostMachOArchitectures(head));
}

TEST(ExecutableArchitectures, ELFMachineOfEitherClassAndByteOrder) {
  using Result = std::expected<Arch, ExecutableHeaderFailure>;
  struct Case {
    const char* name;
    Bytes bytes;
    Result expected;
  };
  const Bytes x86 = elf(2, 1, 62);
  Bytes badClass = x86;
  badClass[4] = 3;
  const std::vector<Case> cases = {
      {"64-bit little-endian x86_64", elf(2, 1, 62), Arch::x86_64},
      {"64-bit little-endian aarch64", elf(2, 1, 183), Arch::arm64},
      {"32-bit big-endian aarch64", elf(1, 2, 183), Arch::arm64},
      {"i386", elf(1, 1, 3), std::unexpected(ExecutableHeaderFailure::architectureUnsupported)},
      {"byte order read: 62 stored big-endian on a little-endian header", elf(2, 2, 62 << 8),
       std::unexpected(ExecutableHeaderFailure::architectureUnsupported)},
      {"unknown class", badClass, std::unexpected(ExecutableHeaderFailure::unsupportedMagic)},
      {"Mach-O", thin(kX86, false), std::unexpected(ExecutableHeaderFailure::unsupportedMagic)},
      {"19 bytes", Bytes(x86.begin(), x86.begin() + 19),
       std::unexpected(ExecutableHeaderFailure::headerTruncated)},
  };
  for (const auto& testCase : cases) EXPECT_EQ(readELFArchitecture(testCase.bytes), testCase.expected) << testCase.name;
}

// This very test program is an ELF file of the architecture it was built for.
TEST(ExecutableArchitectures, ReadsTheRunningProgramsOwnHeader) {
  const int descriptor = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  const auto head = readExecutableHead(descriptor, 4096);
  ::close(descriptor);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->size(), 4096u);
  EXPECT_EQ(readELFArchitecture(*head), kThisProgramArchitecture);
}

}  // namespace
}  // namespace wayfern

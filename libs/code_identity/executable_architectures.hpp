#pragma once
// The processor architectures an executable's header names. Linux programs are ELF files, read by their
// `e_machine`; the readers of the other platform's Mach-O headers (thin and fat) are kept as pure code over
// bytes, with the two rule sets that differ: the native host's verifier reads the first 4,096 bytes, allows
// up to 32 fat entries and ignores unknown processors, while the provider's validation reads the whole
// file, allows up to 16 entries and refuses unknown, repeated or out-of-file entries.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// Sorted by text: arm64 before x86_64.
FOUNDATION_NAMED_ENUM(ExecutableArchitecture, arm64, x86_64);

// The architecture this program was built for, which the executables it checks must run on.
#if defined(__x86_64__)
inline constexpr ExecutableArchitecture kThisProgramArchitecture = ExecutableArchitecture::x86_64;
#elif defined(__aarch64__)
inline constexpr ExecutableArchitecture kThisProgramArchitecture = ExecutableArchitecture::arm64;
#else
#error "only x86_64 and arm64 builds are supported"
#endif

// Why a header was refused; the case names are the texts that reach reasons.
FOUNDATION_NAMED_ENUM(ExecutableHeaderFailure,
  unreadable,                // the file cannot be read
  headerTruncated,           // a field lies beyond the bytes there are
  unsupportedMagic,          // not a format read here (32-bit thin Mach-O included)
  architectureCountInvalid,  // a fat entry count outside its range
  architectureEntryInvalid,  // a fat entry of size 0 or reaching beyond the file
  architectureUnsupported,   // a processor other than arm64 and x86_64
  architectureDuplicate      // a processor named twice
);

// Maps a Mach-O processor type; nothing for any other type.
std::optional<ExecutableArchitecture> machOArchitecture(std::uint32_t processorType);

// An ELF file (either class, either byte order): its one architecture, from `e_machine`.
std::expected<ExecutableArchitecture, ExecutableHeaderFailure> readELFArchitecture(std::span<const std::uint8_t> bytes);

// The native host's rules over the first bytes of the file (at most 4,096 are read): nothing when the header
// is malformed (fewer than 8 bytes, another magic, a fat count outside 1...32, an entry beyond the bytes);
// else the architectures found, unknown processors ignored, arm64 first.
std::optional<std::vector<ExecutableArchitecture>> readNativeHostMachOArchitectures(std::span<const std::uint8_t> head);

// The provider's rules over the whole file: the sorted architectures, or the first failure.
std::expected<std::vector<ExecutableArchitecture>, ExecutableHeaderFailure> readMachOArchitectures(
    std::span<const std::uint8_t> bytes);

// Reads up to `maximumBytes` from offset 0 of an open file (retrying after EINTR); nothing on a read error.
std::optional<std::vector<std::uint8_t>> readExecutableHead(int descriptor, std::size_t maximumBytes);

}  // namespace wayfern

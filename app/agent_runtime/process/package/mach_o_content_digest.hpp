#pragma once
// A digest of a signed 64-bit Mach-O executable (thin or fat) that stays the same when the
// executable is signed again but changes with any change to its code or data. Left out are the fat
// header, bytes outside the slices, the signature data, and the four fields signing rewrites (the
// signature command's offset and size, the link-edit segment's virtual and file size).
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace wayfern {

class MachOContentDigest {
 public:
  enum class Failure { invalidSignedMachO };

  // Names this digest and its version; expected digests must be made with the same text.
  static constexpr std::string_view kDomainLine = "corvane-talvo mach-o content digest v1";

  // 64 lowercase hexadecimal characters. Any structural fault, including a value that would point
  // outside `bytes`, gives invalidSignedMachO; nothing is ever read past the end of `bytes`.
  static std::expected<std::string, Failure> compute(std::span<const std::uint8_t> bytes);
};

}  // namespace wayfern

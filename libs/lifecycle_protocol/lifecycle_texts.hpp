#pragma once
// The text rules shared by the helper's command line and the frames' readers.
#include <string_view>

namespace lifecycle_protocol {

inline constexpr std::size_t kReportableTextLimit = 256;

// Non-empty well-formed UTF-8 of at most 256 bytes without a scalar below U+0020 or equal to U+007F:
// failure codes, session and turn identifiers.
bool isReportableText(std::string_view text);

// The 36-byte 8-4-4-4-12 hexadecimal form of a UUID, either letter case.
bool isCanonicalUUIDText(std::string_view text);

// Every character one of "0123456789abcdef"; true for the empty text (callers check the length).
bool isLowercaseHexText(std::string_view text);

}  // namespace lifecycle_protocol

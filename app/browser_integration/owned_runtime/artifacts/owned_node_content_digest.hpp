#pragma once
// The digest that pins the package's Node executable: SHA-256 over a domain line and then the file's plain
// SHA-256. ELF files carry no embedded signature to leave out, so it covers the whole file; it costs no second
// pass over a file already hashed, and the domain line keeps it apart from the plain SHA-256, so one can never
// be given for the other.
#include <string>
#include <string_view>

namespace wayfern {

inline constexpr std::string_view kOwnedNodeContentDigestDomain = "corvane-talvo elf content digest v1\n";

// From the file's plain SHA-256 (64 lowercase hexadecimal characters); the same form.
std::string ownedNodeContentDigest(std::string_view plainSHA256);

}  // namespace wayfern

#pragma once
// The digest that pins the package's Node executable: SHA-256 over a domain line and then the whole file.
// ELF files carry no embedded signature to leave out, so the whole file counts; the domain line keeps it
// apart from the plain SHA-256 of the same bytes, so one can never be given for the other.
#include <span>
#include <string>
#include <string_view>

namespace foundation {
class Sha256;
}

namespace wayfern {

inline constexpr std::string_view kOwnedNodeContentDigestDomain = "corvane-talvo elf content digest v1\n";

// 64 lowercase hexadecimal characters.
std::string ownedNodeContentDigest(std::string_view bytes);

// A digest fed with the domain line; feed it the file's bytes, then finish it.
foundation::Sha256 startOwnedNodeContentDigest();

}  // namespace wayfern

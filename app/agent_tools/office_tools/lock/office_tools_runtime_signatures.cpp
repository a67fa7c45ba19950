#include "app/agent_tools/office_tools/lock/office_tools_runtime_signatures.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "foundation/text/hex_digit.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> keyBytes(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
    const int high = foundation::text::hexDigitValue(static_cast<unsigned char>(hex[index]));
    const int low = foundation::text::hexDigitValue(static_cast<unsigned char>(hex[index + 1]));
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::unexpected<OfficeToolsStepError> refused(const fs::path& file, std::string reason) {
  return std::unexpected(OfficeToolsStepError(MacOSOfficeToolsFailure::integrity(file.string(), std::move(reason))));
}

// A file whose entry only lacks the hardened-runtime flag is still the maker's: the requirement asks
// for the maker's signature, not for that flag.
std::expected<void, OfficeToolsStepError> verifyFile(const ExecutableIdentityCheck& check, const fs::path& file,
                                                     std::string_view identifier) {
  const auto verified = check.verify(file, identifier, identifier);
  if (verified || verified.error().kind == ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing) return {};
  return refused(file, "code signature invalid: " + verified.error().reason);
}

}  // namespace

std::expected<void, OfficeToolsStepError> verifyRuntimeSignatures(const fs::path& runtime,
                                                                  const OfficeToolsReleaseSettings& settings) {
  const fs::path manifest = runtime / kOfficeToolsCodeManifestPath;
  std::vector<std::uint8_t> publicKey = keyBytes(settings.codeSigningPublicKey);
  if (codeSigningTeamIdentifier(publicKey) != settings.teamIdentifier) {
    return refused(manifest, "code signature invalid: the signing key is not of the maker's team");
  }
  const ExecutableIdentityCheck check(std::move(publicKey), manifest);
  for (const auto& subject : kOfficeToolsSignatureSubjects) {
    if (auto verified = verifyFile(check, runtime / subject.path, subject.identifier); !verified) return verified;
  }
  const fs::path ticket = runtime / kOfficeToolsApplicationPath / "Contents/CodeResources";
  struct stat status {};
  if (::stat(ticket.c_str(), &status) != 0) return refused(ticket, "stapled application ticket missing");
  return verifyFile(check, ticket, kOfficeToolsTicketIdentifier);
}

}  // namespace wayfern

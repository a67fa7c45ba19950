// The signed manifest of our executables: any bytes, signed with the test key, go through the validator
// as a real manifest file beside its signature, and through the manifest decoder. None may crash; a
// signature verifies only for the very bytes signed; a manifest that decodes encodes to one that decodes
// the same; the validator accepts the executable only when the manifest lists it as it is.
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace {

// The seed of the key every input is signed with (the seeds' team is that key's), the subject's
// identifier and its bytes.
constexpr std::array<std::uint8_t, 32> kSigningSeed{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                                    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr std::string_view kSubjectIdentifier = "ai.corvane.talvo.fuzz-subject";
constexpr std::string_view kSubjectBytes = "#!/bin/sh\nexit 0\n";

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string_view textOf(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct Package {
  std::vector<std::uint8_t> publicKey;
  std::filesystem::path manifest;
  std::filesystem::path subject;
};

// Made once and never destroyed: the files are removed when the process exits.
const Package& package() {
  static const Package& made = *new Package([] {
    Package files;
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSigningSeed.data(), kSigningSeed.size());
    std::size_t length = wayfern::kCodeSigningKeySize;
    files.publicKey.resize(length);
    if (key == nullptr || EVP_PKEY_get_raw_public_key(key, files.publicKey.data(), &length) != 1) std::abort();
    EVP_PKEY_free(key);
    const auto directory = std::filesystem::temp_directory_path() / ("corvane-talvo-signing-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    files.manifest = directory / "CodeSigningManifest.json";
    files.subject = directory / "subject";
    write(files.subject, kSubjectBytes);
    std::atexit([] { std::filesystem::remove_all(package().manifest.parent_path()); });
    return files;
  }());
  return made;
}

void checkSignature(std::string_view manifest, const std::vector<std::uint8_t>& signature) {
  const auto& key = package().publicKey;
  if (!wayfern::isValidCodeSigningSignature(key, manifest, signature)) violated("a signature does not verify", manifest);
  std::string changed(manifest);
  changed.push_back('\n');
  if (wayfern::isValidCodeSigningSignature(key, changed, signature)) violated("a signature verifies other bytes", manifest);
  // The input's last 64 bytes as a signature of the rest: no input can forge one.
  if (manifest.size() >= wayfern::kCodeSigningSignatureSize) {
    const auto split = manifest.size() - wayfern::kCodeSigningSignatureSize;
    const auto* tail = reinterpret_cast<const std::uint8_t*>(manifest.data()) + split;
    if (wayfern::isValidCodeSigningSignature(key, manifest.substr(0, split), {tail, wayfern::kCodeSigningSignatureSize})) {
      violated("bytes of the input verify as a signature", manifest);
    }
  }
}

// The manifest the validator reads, when it decodes.
std::optional<wayfern::VadedCodeSigningManifest> decodedManifest(std::string_view manifest) {
  const auto json = foundation::readJson(manifest);
  if (!json) return std::nullopt;
  auto decoded = foundation::decodeJSON<wayfern::VadedCodeSigningManifest>(*json);
  if (!decoded) return std::nullopt;
  const auto again = foundation::decodeJSON<wayfern::VadedCodeSigningManifest>(toJSON(*decoded));
  if (!again || *again != *decoded) violated("a manifest does not decode from what it encodes to", manifest);
  for (const auto& entry : decoded->entries) {
    if (decoded->entryFor(entry.identifier) != &entry) violated("an entry is not found by its identifier", manifest);
  }
  return std::move(*decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view manifest(reinterpret_cast<const char*>(data), size);
  const auto& files = package();
  const auto signature = wayfern::signWithCodeSigningKey(kSigningSeed, manifest);
  if (!signature) violated("the test key cannot sign", manifest);
  checkSignature(manifest, *signature);
  const auto decoded = decodedManifest(manifest);

  write(files.manifest, manifest);
  write(wayfern::codeSigningSignaturePath(files.manifest), textOf(*signature));
  const wayfern::MacOSVadedCodeSignatureValidator validator(files.publicKey, files.manifest);
  const auto validated = validator.validate(files.subject, "fuzz subject", kSubjectIdentifier);
  if (validated) {
    const auto* entry = decoded ? decoded->entryFor(kSubjectIdentifier) : nullptr;
    if (entry == nullptr || !entry->hardenedRuntime || decoded->team != wayfern::codeSigningTeamIdentifier(files.publicKey)) {
      violated("the validator accepts an executable the manifest does not list as hardened for its team", manifest);
    }
  }
  return 0;
}

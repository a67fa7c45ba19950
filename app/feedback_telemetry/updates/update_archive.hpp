#pragma once
// An update archive: a gzip-compressed tar of a whole package tree. It is trusted only after its length
// and its Ed25519 signature (the enclosure's, checked with the feed's public key) have passed; only then
// is it unpacked, into a staging folder beside the install tree.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/feedback_telemetry/updates/update_engine_error.hpp"

namespace wayfern {

// The enclosure's length attribute as a byte count, when it is a plain decimal within `maximum`.
std::optional<std::uint64_t> updateArchiveLength(const std::optional<std::string>& lengthText, std::uint64_t maximum);

std::expected<void, UpdateEngineError> verifyUpdateArchive(std::string_view archive, std::uint64_t expectedLength,
                                                           std::string_view signatureBase64,
                                                           std::span<const std::uint8_t> publicKey);

// Unpacks into `staged`, made afresh; owners are not restored. On failure nothing is left at `staged`.
std::expected<void, UpdateEngineError> unpackUpdateArchive(const std::filesystem::path& archive,
                                                           const std::filesystem::path& staged);

}  // namespace wayfern

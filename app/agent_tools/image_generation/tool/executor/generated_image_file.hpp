#pragma once
// Saving a generated image: "imagegen-<uuid>.png" in the output directory, written under a temporary
// name, forced to storage and then hard-linked to its name, so the image appears whole or not at all
// and an existing file is never replaced. Blocking file work.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace wayfern {

// The saved file (mode 0600), or the system error of the step that failed. The output directory and
// its parents are created when missing.
std::expected<std::filesystem::path, std::error_code> writeGeneratedImage(const std::filesystem::path& outputDirectory,
                                                                          std::span<const std::uint8_t> bytes);

// Writes `bytes` to a new ".corvane-talvo-image-<UUID>" beside `target`, forces it to storage, closes it
// and links it to `target`, which must not exist; the temporary name is removed whatever happened.
std::expected<void, std::error_code> writeFileExclusively(const std::filesystem::path& target,
                                                          std::span<const std::uint8_t> bytes);

}  // namespace wayfern

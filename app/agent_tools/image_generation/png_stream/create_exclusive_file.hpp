#pragma once
// The exclusive create of the image tools' private files: write-only, failing when any file or link of
// that name exists, never through a link, closed on exec, mode 0600.
#include <expected>
#include <filesystem>
#include <stop_token>

#include "app/agent_tools/image_generation/png_stream/png_recompression_failure.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

// Fails with the cancellation when `cancellation` was requested, and with `preparationFailed` and the
// system error number when the file cannot be created.
std::expected<foundation::UniqueDescriptor, PNGRecompressionFailure> createExclusiveFile(
    const std::filesystem::path& file, const std::stop_token& cancellation);

}  // namespace wayfern

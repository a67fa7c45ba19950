#pragma once
// The body of an edit request as a multipart/form-data file: one "image[]" part per prepared reference,
// in order ("reference-<n>.<extension>" with its media type, its bytes streamed from its file), then the
// "prompt" part. Nothing else: model, size and count are the service's for an edit. Blocking file work.
#include <expected>
#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

#include "app/agent_tools/image_generation/references/image_generation_reference_preparation.hpp"

namespace wayfern {

// Created exclusively (0600, no link followed); the cancellation is checked before each part and each
// chunk of at most 262,144 bytes. Fails with `preparationFailed` when the file cannot be created, with
// the system error number of a read, write or close that failed, or with the cancellation.
std::expected<void, ImageReferencePreparationFailure> writeMultipartBody(
    const std::filesystem::path& bodyFile, std::string_view boundary,
    const std::vector<MacOSImageGenerationPreparedReference>& references, std::string_view prompt,
    const std::stop_token& cancellation);

}  // namespace wayfern

#pragma once
// recompressPNG: rewrites a PNG file with its image data deflated again at level 9, losslessly and in
// constant memory. The chunks are walked in file order and each CRC-32 is verified; every chunk but
// IDAT is copied byte for byte, so profiles, text and unknown chunks survive, and the IDAT run is
// replaced by new IDAT chunks of at most 65,536 data bytes each.
#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>

#include "app/agent_tools/image_generation/png_stream/png_recompression_failure.hpp"

namespace wayfern {

// True when a strictly smaller PNG now exists at `output`; false when `input` is no PNG (nothing is
// created) or the result is not smaller (it is removed). `path` is the reference as the agent named it,
// carried into every failure; `output` is created exclusively and removed on every failure.
std::expected<bool, PNGRecompressionFailure> recompressPNG(const std::filesystem::path& input,
                                                           const std::filesystem::path& output,
                                                           const std::string& path,
                                                           const std::stop_token& cancellation);

}  // namespace wayfern

#pragma once
// A raster as the complete bytes of one PNG or JPEG file, at its full pixel size. The same image always
// gives the same PNG bytes: the compression settings are fixed and no time or other varying chunk is
// written. Nothing when the raster is not well formed or the encoder refuses it. No state is kept:
// calls may run at once on any threads.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

// `bgrx` rasters are written without alpha, `rgba` ones with it.
std::optional<std::vector<std::uint8_t>> encodePngFile(const CapturedImage& image);

// Written without alpha (the fourth byte is skipped); `quality` 1 to 100, none for the encoder's default.
std::optional<std::vector<std::uint8_t>> encodeJpegFile(const CapturedImage& image, std::optional<int> quality = {});

}  // namespace wayfern

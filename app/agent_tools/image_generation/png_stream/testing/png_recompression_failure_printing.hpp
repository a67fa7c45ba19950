#pragma once
// For tests: failures and results of the PNG recompression printed by their codes, not their bytes.
#include <expected>
#include <ostream>
#include <variant>

#include "app/agent_tools/image_generation/png_stream/png_recompression_failure.hpp"

namespace wayfern {

inline void PrintTo(const PNGRecompressionFailure& failure, std::ostream* out) {
  if (const auto* image = std::get_if<ImageGenerationFailure>(&failure)) {
    *out << image->code();
  } else if (const auto* file = std::get_if<PNGRecompressionFileError>(&failure)) {
    *out << "file error " << file->code;
  } else {
    *out << "cancelled";
  }
}

inline void PrintTo(const std::expected<bool, PNGRecompressionFailure>& result, std::ostream* out) {
  if (result) {
    *out << (*result ? "kept" : "not kept");
  } else {
    PrintTo(result.error(), out);
  }
}

}  // namespace wayfern

#pragma once
// What a decode of a file from outside may cost, and why a bounded decode gave no image.
#include <cstdint>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// Checked against the header before any pixel is decoded: a small file can declare a huge image.
struct ImageDecodingBound {
  std::uint64_t maximumPixels = 0;  // of the decoded raster
  // A JPEG decodes at the smallest of 1/8, 1/4, 1/2 and full scale whose longer side still reaches
  // this many pixels (the codec scales in the DCT, never holding the full image); 0 keeps full scale.
  std::uint32_t sufficientSide = 0;
};

// `unrecognised`: the first bytes are of no format the codecs read; `tooLarge`: the header declares
// more pixels than the bound (nothing was decoded); `undecodable`: a damaged, cut or unsupported file.
FOUNDATION_NAMED_ENUM(ImageDecodingFailure, unrecognised, tooLarge, undecodable)

}  // namespace wayfern

#pragma once
// The identity of a referenced file when it was authorised: the upload must be this very file.
#include <cstdint>
#include <string>

namespace wayfern {

struct ImageGenerationReferencedFileAuthorization {
  std::string path;  // as the caller wrote it
  std::uint64_t deviceID = 0;  // Linux device numbers are 64-bit
  std::uint64_t fileID = 0;
  std::int64_t byteCount = 0;  // at least 1

  friend bool operator==(const ImageGenerationReferencedFileAuthorization&,
                         const ImageGenerationReferencedFileAuthorization&) = default;
};

}  // namespace wayfern

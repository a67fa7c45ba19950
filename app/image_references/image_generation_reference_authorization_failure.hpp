#pragma once
// Why a referenced image file could not be authorised: the path is not a normalised absolute path,
// the file is not a non-empty regular file the application can reach, or it is no longer the file
// that was authorised.
#include <string>
#include <string_view>

namespace wayfern {

struct ImageGenerationReferenceAuthorizationFailure {
  enum class Case { invalidPath, unavailable, identityChanged };
  Case kind = Case::invalidPath;
  std::string path;

  // "invalidPath", "unavailable" or "identityChanged".
  std::string_view code() const;

  friend bool operator==(const ImageGenerationReferenceAuthorizationFailure&,
                         const ImageGenerationReferenceAuthorizationFailure&) = default;
};

}  // namespace wayfern

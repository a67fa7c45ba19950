#pragma once
// A reference image file as admitted: its path together with the device, file number and size it had
// then. Only `admit` makes one, and the file is read only through `openAdmitted`, which refuses a file
// that is no longer the admitted one, so an executor cannot read a path that was not admitted.
#include <cstdint>
#include <expected>
#include <string>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ImageGenerationReferenceAuthorizationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, invalidPath, unavailable, identityChanged);

  ImageGenerationReferenceAuthorizationFailure(Case kind, std::string path) : kind_(kind), path_(std::move(path)) {}
  Case kind() const { return kind_; }
  const std::string& path() const { return path_; }
  friend bool operator==(const ImageGenerationReferenceAuthorizationFailure&,
                         const ImageGenerationReferenceAuthorizationFailure&) = default;

 private:
  Case kind_;
  std::string path_;
};

class ImageGenerationReferencedFileAuthorization {
 public:
  // Records the identity of the regular file at `path` (absolute, no NUL). A path that is not absolute
  // fails with `invalidPath`; a file that cannot be opened or is not a regular file with `unavailable`.
  static std::expected<ImageGenerationReferencedFileAuthorization, ImageGenerationReferenceAuthorizationFailure>
  admit(const std::string& path);

  const std::string& path() const { return path_; }
  std::uint64_t deviceID() const { return deviceID_; }
  std::uint64_t fileID() const { return fileID_; }
  std::int64_t byteCount() const { return byteCount_; }

  // The admitted file opened for reading; `identityChanged` when the path now names another file or
  // the file's size changed, `unavailable` when it cannot be opened.
  std::expected<foundation::UniqueDescriptor, ImageGenerationReferenceAuthorizationFailure> openAdmitted() const;

  friend bool operator==(const ImageGenerationReferencedFileAuthorization&,
                         const ImageGenerationReferencedFileAuthorization&) = default;

 private:
  ImageGenerationReferencedFileAuthorization(std::string path, std::uint64_t deviceID, std::uint64_t fileID,
                                             std::int64_t byteCount)
      : path_(std::move(path)), deviceID_(deviceID), fileID_(fileID), byteCount_(byteCount) {}
  std::string path_;
  std::uint64_t deviceID_;
  std::uint64_t fileID_;
  std::int64_t byteCount_;
};

}  // namespace wayfern

#include "app/account/tool_records/image_generation_referenced_file_authorization.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace wayfern {
namespace {

using ReferenceFailure = ImageGenerationReferenceAuthorizationFailure;

struct OpenedRegularFile {
  foundation::UniqueDescriptor descriptor;
  struct stat status;
};

std::expected<OpenedRegularFile, ReferenceFailure> openRegularFile(const std::string& path) {
  // Non-blocking, so a FIFO at the path cannot stall the open; regular files ignore the flag.
  foundation::UniqueDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  if (!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::unexpected(ReferenceFailure(ReferenceFailure::Case::unavailable, path));
  }
  return OpenedRegularFile{std::move(descriptor), status};
}

}  // namespace

std::expected<ImageGenerationReferencedFileAuthorization, ReferenceFailure> ImageGenerationReferencedFileAuthorization::admit(
    const std::string& path) {
  if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
    return std::unexpected(ReferenceFailure(ReferenceFailure::Case::invalidPath, path));
  }
  auto file = openRegularFile(path);
  if (!file) return std::unexpected(std::move(file).error());
  return ImageGenerationReferencedFileAuthorization(path, static_cast<std::uint64_t>(file->status.st_dev),
                                                    static_cast<std::uint64_t>(file->status.st_ino),
                                                    static_cast<std::int64_t>(file->status.st_size));
}

std::expected<foundation::UniqueDescriptor, ReferenceFailure> ImageGenerationReferencedFileAuthorization::openAdmitted() const {
  auto file = openRegularFile(path_);
  if (!file) return std::unexpected(std::move(file).error());
  if (static_cast<std::uint64_t>(file->status.st_dev) != deviceID_ ||
      static_cast<std::uint64_t>(file->status.st_ino) != fileID_ ||
      static_cast<std::int64_t>(file->status.st_size) != byteCount_) {
    return std::unexpected(ReferenceFailure(ReferenceFailure::Case::identityChanged, path_));
  }
  return std::move(file->descriptor);
}

}  // namespace wayfern

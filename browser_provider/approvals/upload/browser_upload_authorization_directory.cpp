#include "browser_provider/approvals/upload/browser_upload_authorization_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "browser_provider/approvals/upload/browser_upload_failure.hpp"

namespace browser_provider {

std::expected<BrowserUploadAuthorizationDirectory, BrowserProgramFailure> BrowserUploadAuthorizationDirectory::open(
    const std::expected<std::filesystem::path, platform::LocationFailure>& applicationSupport) {
  if (!applicationSupport) return authorizationInvalid("application-support-unavailable");
  const auto folder = *applicationSupport / kBrowserUploadAuthorizationsFolderName;
  foundation::UniqueDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::getuid() || (status.st_mode & 077) != 0) {
    return authorizationInvalid("authorization-directory-invalid");
  }
  return BrowserUploadAuthorizationDirectory(std::move(descriptor));
}

std::expected<std::string, BrowserProgramFailure> readAuthorizationRecordBytes(int descriptor, std::size_t expectedBytes) {
  std::string bytes(expectedBytes, '\0');
  std::size_t offset = 0;
  while (offset < expectedBytes) {
    const auto count = ::read(descriptor, bytes.data() + offset, expectedBytes - offset);
    if (count > 0) {
      offset += static_cast<std::size_t>(count);
    } else if (count == 0) {
      return authorizationInvalid("authorization-record-truncated");
    } else if (errno != EINTR) {
      return authorizationInvalid("authorization-record-read-failed-" + std::to_string(errno));
    }
  }
  return bytes;
}

}  // namespace browser_provider

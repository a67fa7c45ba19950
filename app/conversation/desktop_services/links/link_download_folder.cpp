#include "app/conversation/desktop_services/links/link_download_folder.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace wayfern {
namespace {

using FolderFailure = ConversationLinkDownloadFailure;

FolderFailure unavailable(int errorNumber) { return {FolderFailure::Case::downloadsDirectoryUnavailable, std::nullopt, errorNumber}; }
FolderFailure invalid() { return {FolderFailure::Case::downloadsDirectoryInvalid, std::nullopt, std::nullopt}; }

std::optional<std::filesystem::path> personsDownloadsFolder() {
  if (const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return std::filesystem::path(configured);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / "Downloads";
  }
  return std::nullopt;
}

}  // namespace

std::expected<LinkDownloadFolder, ConversationLinkDownloadFailure> openLinkDownloadFolder(
    const std::optional<std::filesystem::path>& override) {
  const auto located = override ? override : personsDownloadsFolder();
  if (!located) return std::unexpected(unavailable(ENOENT));
  char resolved[PATH_MAX];
  if (::realpath(located->c_str(), resolved) == nullptr) return std::unexpected(unavailable(errno));
  struct stat status {};
  if (::stat(resolved, &status) != 0) return std::unexpected(unavailable(errno));
  if (!S_ISDIR(status.st_mode)) return std::unexpected(invalid());
  if (::access(resolved, W_OK | X_OK) != 0) {
    if (errno == EACCES || errno == EROFS || errno == EPERM) return std::unexpected(invalid());
    return std::unexpected(unavailable(errno));
  }
  foundation::UniqueDescriptor directory(::open(resolved, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.isOpen()) return std::unexpected(unavailable(errno));
  return LinkDownloadFolder{resolved, std::move(directory)};
}

}  // namespace wayfern

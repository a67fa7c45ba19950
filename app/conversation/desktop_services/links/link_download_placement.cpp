#include "app/conversation/desktop_services/links/link_download_placement.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "app/conversation/desktop_services/links/macos_conversation_link_download_destination_policy.hpp"

namespace wayfern {
namespace {

using PlacementFailure = ConversationLinkDownloadFailure;
using DestinationPolicy = MacOSConversationLinkDownloadDestinationPolicy;

// 0 once moved; EEXIST when the name is taken; another error number otherwise.
int moveWithoutReplacing(int directory, const std::string& from, const std::string& to) {
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails on an existing name just the same.
  if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return errno;
  ::unlinkat(directory, from.c_str(), 0);
  return 0;
}

}  // namespace

std::expected<std::filesystem::path, ConversationLinkDownloadFailure> placeLinkDownload(const LinkDownloadFolder& folder,
                                                                                        const std::string& temporaryName,
                                                                                        const std::string& fileName) {
  for (int attempt = 0; attempt <= DestinationPolicy::kLastCandidate; ++attempt) {
    const std::string candidate = DestinationPolicy::candidateFileName(fileName, attempt);
    const int moved = moveWithoutReplacing(folder.directory.get(), temporaryName, candidate);
    if (moved == 0) return folder.path / candidate;
    if (moved == EEXIST) continue;
    ::unlinkat(folder.directory.get(), temporaryName.c_str(), 0);
    return std::unexpected(PlacementFailure{PlacementFailure::Case::fileWriteFailed, std::nullopt, moved});
  }
  ::unlinkat(folder.directory.get(), temporaryName.c_str(), 0);
  return std::unexpected(PlacementFailure{PlacementFailure::Case::destinationUnavailable, std::nullopt, std::nullopt});
}

}  // namespace wayfern

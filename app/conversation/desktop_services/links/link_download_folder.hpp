#pragma once
// The folder downloads are stored in: the given one, else the person's downloads folder (the desktop's
// user-dirs setting, else ~/Downloads), links resolved, open as a directory we can write into.
#include <expected>
#include <filesystem>
#include <optional>

#include "app/conversation/attachment_values/conversation_link_download_failure.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

struct LinkDownloadFolder {
  std::filesystem::path path;  // symbolic links resolved
  foundation::UniqueDescriptor directory;
};

std::expected<LinkDownloadFolder, ConversationLinkDownloadFailure> openLinkDownloadFolder(
    const std::optional<std::filesystem::path>& override);

}  // namespace wayfern

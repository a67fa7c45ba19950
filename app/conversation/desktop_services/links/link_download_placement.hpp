#pragma once
// Moves a finished download from its temporary name in the downloads folder to the first free name of
// the destination policy, never replacing a file (a rename that refuses an existing name).
#include <expected>
#include <filesystem>
#include <string>

#include "app/conversation/attachment_values/conversation_link_download_failure.hpp"
#include "app/conversation/desktop_services/links/link_download_folder.hpp"

namespace wayfern {

// The stored file; on failure the temporary file is removed.
std::expected<std::filesystem::path, ConversationLinkDownloadFailure> placeLinkDownload(const LinkDownloadFolder& folder,
                                                                                        const std::string& temporaryName,
                                                                                        const std::string& fileName);

}  // namespace wayfern

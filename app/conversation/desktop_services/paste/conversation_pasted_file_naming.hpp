#pragma once
// Names of pasted files: the page's declared name made safe for one folder entry, and a free name in
// the destination folder ("name (2).ext", "name (3).ext", ...), so nothing pasted ever replaces a file.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/conversation/attachment_values/conversation_attachment_paste_failure.hpp"

namespace wayfern {

inline constexpr std::size_t pastedFileNameLargestByteCount = 255;
inline constexpr int pastedFileNameLargestSuffix = 10'000;

// The last component of `name` without NUL characters ("Pasted File" for nothing, "." or ".."), with
// the media type's usual extension when it has none, cut to what one folder entry holds.
std::string sanitizedPastedFileName(std::string_view name, std::optional<std::string_view> mediaType = std::nullopt);

// The usual file-name extension of a media type ("image/png": "png"), when it has one.
std::optional<std::string> preferredExtensionOfMediaType(std::string_view mediaType);
// The media type that files with this extension usually have.
std::optional<std::string> mediaTypeOfExtension(std::string_view extension);

// A name in `folder` at which nothing exists (not even a dangling link); `workspaceWriteFailed` 17
// when all 10,000 are taken. Another program may take the name before it is used: a move must still
// refuse to replace.
std::expected<std::filesystem::path, ConversationAttachmentPasteFailure> uniqueDestinationURL(
    const std::filesystem::path& folder, std::string_view name);

}  // namespace wayfern

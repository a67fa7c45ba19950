#pragma once
// What a paste is, decided from a pasteboard's snapshot and the files the page declared: files already
// on disk become selections at once; pasted data, clipboard images and promised files become a pending
// materialisation; anything else fails or is not handled. Limits: 32 declared files, 32 file URLs and
// promises, 32 clipboard items, 256 MiB of pasted data.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_paste_outcome.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasteboard_snapshot.hpp"
#include "app/conversation/desktop_services/paste/macos_conversation_attachment_paste_materialization.hpp"

namespace wayfern {

inline constexpr std::size_t pasteLargestFileCount = 32;
inline constexpr std::uint64_t pasteLargestRawByteCount = 268'435'456;

// Makes the materialisation of a pending paste (the reader's own dependencies bound in).
using ConversationPasteMaterializationMaker = std::function<std::shared_ptr<ConversationAttachmentPasteMaterializing>(
    std::vector<ConversationAttachmentSelection> localSelections,
    std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> promiseReceivers,
    std::vector<MacOSConversationRawPasteboardFile> rawFiles)>;

ConversationAttachmentPasteOutcome readPasteFromSnapshot(const ConversationPasteboardSnapshot& snapshot,
                                                         ConversationAttachmentPasteSource source,
                                                         const std::vector<ConversationAttachmentPasteFile>& declaredFiles,
                                                         const ConversationPasteMaterializationMaker& makeMaterialization);

// The image files of a clipboard whose every item is an image: clipboard-image.png,
// clipboard-image-2.jpg, ...; empty when some item is none.
std::expected<std::vector<MacOSConversationRawPasteboardFile>, ConversationAttachmentPasteFailure> clipboardImageFiles(
    const ConversationPasteboardSnapshot& snapshot);

// An image's bytes re-encoded as PNG, when the image can be decoded.
std::optional<std::string> convertedToPNG(const std::string& mediaType, const std::string& bytes);

}  // namespace wayfern

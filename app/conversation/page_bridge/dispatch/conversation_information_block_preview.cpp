#include "app/conversation/page_bridge/dispatch/conversation_information_block_preview.hpp"

#include <array>
#include <string_view>

#include "foundation/text/base64.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kImageLimit = 64;
constexpr std::size_t kTitleByteLimit = 4'096;
constexpr std::size_t kMarkdownByteLimit = 1'048'576;
constexpr std::size_t kDataURLByteLimit = 25'165'824;
constexpr std::string_view kAttachmentImagePrefix = "corvane-talvo-attachment-image:";

bool isBase64TextCharacter(char character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
         (character >= '0' && character <= '9') || character == '+' || character == '/' || character == '=' ||
         character == '\r' || character == '\n';
}

// "data:image/(png|jpeg|webp|gif);base64," followed by one or more base64 characters or line ends.
bool isImageDataURL(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kPrefixes{
      "data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,", "data:image/gif;base64,"};
  for (const auto prefix : kPrefixes) {
    if (!text.starts_with(prefix)) continue;
    const auto payload = text.substr(prefix.size());
    if (payload.empty()) return false;
    for (const char character : payload) {
      if (!isBase64TextCharacter(character)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace

std::optional<ConversationInformationBlockPreview> readInformationBlockPreview(
    const VadedJSONValue& body, const std::optional<ConversationDocumentGeneration>& currentGeneration,
    const ConversationAttachmentImageReader& readAttachmentImage) {
  const auto* generationText = body.findString("generation");
  const auto generation = generationText ? foundation::Uuid::parse(*generationText) : std::nullopt;
  if (!generation || !currentGeneration || currentGeneration->rawValue != *generation) return std::nullopt;
  const auto* title = body.findString("title");
  const auto* markdown = body.findString("markdown");
  const auto* images = body.find("images") ? body.find("images")->ifArray() : nullptr;
  if (!title || !markdown || !images || images->size() > kImageLimit) return std::nullopt;
  for (const auto& image : *images) {
    if (!image.ifString()) return std::nullopt;
  }
  if (foundation::text::isBlank(*title)) return std::nullopt;
  if (foundation::text::isBlank(*markdown) && images->empty()) return std::nullopt;
  if (title->size() > kTitleByteLimit || markdown->size() > kMarkdownByteLimit) return std::nullopt;

  ConversationInformationBlockPreview preview{*title, *markdown, {}};
  for (const auto& image : *images) {
    const auto& text = *image.ifString();
    if (text.starts_with(kAttachmentImagePrefix)) {
      const auto read = readAttachmentImage(text);
      if (!read) return std::nullopt;
      preview.imageDataURLs.push_back("data:" + read->mediaType + ";base64," + foundation::base64Encode(read->bytes));
    } else if (text.size() <= kDataURLByteLimit && isImageDataURL(text)) {
      preview.imageDataURLs.push_back(text);
    } else {
      return std::nullopt;
    }
  }
  return preview;
}

}  // namespace wayfern

#include "app/conversation/desktop_services/pasted_text/conversation_pasted_text_record.hpp"

#include <fmt/format.h>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

std::string pastedTextPreview(std::string_view text) {
  std::string joined;
  bool pendingSpace = false;
  for (std::size_t position = 0; position < text.size();) {
    const auto decoded = foundation::text::decodeScalar(text, position);
    const auto piece = text.substr(position, decoded.length);
    position += decoded.length;
    if (foundation::text::isWhiteSpace(decoded.scalar)) {
      pendingSpace = !joined.empty();
      continue;
    }
    if (pendingSpace) joined.push_back(' ');
    pendingSpace = false;
    joined.append(piece);
  }
  return std::string(foundation::text::prefixOfGraphemes(joined, ConversationPastedTextRecord::longestPreview));
}

ConversationPastedTextRecord makePastedTextRecord(std::string_view text) {
  return {ConversationPastedTextRecord::currentVersion, static_cast<std::int64_t>(foundation::text::utf16Length(text)),
          pastedTextPreview(text), foundation::sha256Hex(text)};
}

std::string encodePastedTextRecord(const ConversationPastedTextRecord& record) {
  const auto text = [](const std::string& value) { return *foundation::writeJson(foundation::Json(value)); };
  return fmt::format(R"({{"version":{},"characterCount":{},"preview":{},"sha256":{}}})", record.version,
                     record.characterCount, text(record.preview), text(record.sha256));
}

std::expected<ConversationPastedTextRecord, std::string> decodePastedTextRecord(std::string_view text) {
  auto document = foundation::readJson(text, {.maximumDepth = 8, .allowScalarTopLevel = false});
  if (!document) return std::unexpected(fmt::format("the record is not JSON ({})", foundation::describe(document.error())));
  const auto* object = document->ifObject();
  if (object == nullptr) return std::unexpected(std::string("the record is not a JSON object"));
  const auto integer = [object](std::string_view key) -> const std::int64_t* {
    const auto* member = foundation::findMember(*object, key);
    return member == nullptr ? nullptr : member->ifInteger();
  };
  const auto* version = integer("version");
  const auto* characterCount = integer("characterCount");
  const auto* preview = foundation::findString(*object, "preview");
  const auto* sha256 = foundation::findString(*object, "sha256");
  if (version == nullptr || characterCount == nullptr || preview == nullptr || sha256 == nullptr) {
    return std::unexpected(std::string("the record lacks version, characterCount, preview or sha256 of their types"));
  }
  return ConversationPastedTextRecord{*version, *characterCount, *preview, *sha256};
}

}  // namespace wayfern

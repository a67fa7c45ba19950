#pragma once
// The record kept beside a pasted text ("metadata.json"): its length in UTF-16 code units, a one-line
// preview and the SHA-256 of its bytes.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace wayfern {

struct ConversationPastedTextRecord {
  static constexpr std::int64_t currentVersion = 1;
  static constexpr std::size_t longestPreview = 100;  // grapheme clusters

  std::int64_t version = currentVersion;
  std::int64_t characterCount = 0;
  std::string preview;
  std::string sha256;
  friend bool operator==(const ConversationPastedTextRecord&, const ConversationPastedTextRecord&) = default;
};

// The record of a text, as `create` writes it.
ConversationPastedTextRecord makePastedTextRecord(std::string_view text);
// Runs of white space as one space, none at either end, at most the first 100 grapheme clusters.
std::string pastedTextPreview(std::string_view text);

// One compact object, keys in the order version, characterCount, preview, sha256.
std::string encodePastedTextRecord(const ConversationPastedTextRecord& record);
// The four keys with their types (other keys ignored); otherwise what is wrong with the text.
std::expected<ConversationPastedTextRecord, std::string> decodePastedTextRecord(std::string_view text);

}  // namespace wayfern

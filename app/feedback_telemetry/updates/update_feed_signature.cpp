#include "app/feedback_telemetry/updates/update_feed_signature.hpp"

#include <charconv>
#include <map>
#include <optional>
#include <string>

#include "app/feedback_telemetry/updates/update_feed_format.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"
#include "libs/code_identity/code_signing_key.hpp"

namespace wayfern {
namespace {

using Case = MacOSUpdateFeedFailure::Case;

std::string_view trimmedOfBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The block's lines as keys and values; none when a line is malformed or a key repeats.
std::optional<std::map<std::string, std::string, std::less<>>> blockEntries(std::string_view block) {
  std::map<std::string, std::string, std::less<>> entries;
  while (!block.empty()) {
    const auto end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 1);
    if (line.empty()) continue;
    const auto keyStart = line.find_first_not_of(':');
    if (keyStart == std::string_view::npos) return std::nullopt;
    line.remove_prefix(keyStart);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size()) return std::nullopt;
    const std::string_view key = line.substr(0, colon);
    if (!entries.emplace(std::string(key), std::string(trimmedOfBlanks(line.substr(colon + 1)))).second)
      return std::nullopt;
  }
  return entries;
}

bool statesLength(std::string_view value, std::size_t length) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  long long parsed = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  return error == std::errc{} && end == value.data() + value.size() && !value.empty() && parsed >= 0 &&
         static_cast<unsigned long long>(parsed) == length;
}

}  // namespace

std::expected<std::string_view, UpdateFeedError> verifiedFeedContent(std::string_view feed,
                                                                     std::span<const std::uint8_t> publicKey) {
  const auto invalid = std::unexpected(UpdateFeedError::feed(Case::invalidSignature));
  const auto marker = feed.rfind(update_feed::kSignatureMarkerLine);
  if (marker == std::string_view::npos) return invalid;
  const auto blockStart = marker + update_feed::kSignatureMarkerLine.size();
  const auto blockEnd = feed.find(update_feed::kSignatureBlockEnd, blockStart);
  if (blockEnd == std::string_view::npos) return invalid;
  const std::string_view block = feed.substr(blockStart, blockEnd - blockStart);
  if (!foundation::text::isValidUTF8(block)) return invalid;
  const auto entries = blockEntries(block);
  if (!entries) return invalid;
  const std::string_view content = feed.substr(0, marker);
  const auto length = entries->find(update_feed::kLengthKey);
  if (length == entries->end() || !statesLength(length->second, content.size())) return invalid;
  const auto signatureText = entries->find(update_feed::kSignatureKey);
  if (signatureText == entries->end()) return invalid;
  const auto signature = foundation::base64Decode(signatureText->second);
  if (!signature) return invalid;
  const std::span<const std::uint8_t> signatureBytes(reinterpret_cast<const std::uint8_t*>(signature->data()),
                                                     signature->size());
  if (!isValidCodeSigningSignature(publicKey, content, signatureBytes)) return invalid;
  return content;
}

}  // namespace wayfern

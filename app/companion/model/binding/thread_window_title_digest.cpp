#include "app/companion/model/binding/thread_window_title_digest.hpp"

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

namespace {
constexpr std::string_view kDigestKey = "hexadecimalSHA256";
}

std::expected<ThreadWindowTitleDigest, ThreadWindowRecoveryDescriptorFailure> ThreadWindowTitleDigest::make(
    std::string text) {
  if (!foundation::isSha256Hex(text)) {
    return std::unexpected(ThreadWindowRecoveryDescriptorFailure{
        ThreadWindowRecoveryDescriptorFailure::Case::titleDigestInvalid, std::move(text)});
  }
  return ThreadWindowTitleDigest(std::move(text));
}

std::optional<ThreadWindowTitleDigest> ThreadWindowTitleDigest::ofTitle(std::string_view title) {
  if (title.empty()) return std::nullopt;
  return ThreadWindowTitleDigest(foundation::sha256Hex(title));
}

foundation::Json toJSON(const ThreadWindowTitleDigest& digest) {
  return foundation::JsonObjectWriter().set(std::string(kDigestKey), digest.hexadecimalSHA256()).done();
}

foundation::Decoded<ThreadWindowTitleDigest> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<ThreadWindowTitleDigest>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(text, reader.required<std::string>(kDigestKey));
  auto digest = ThreadWindowTitleDigest::make(std::move(text));
  if (!digest) {
    return std::unexpected(foundation::insideKey(foundation::dataCorrupted(digest.error().describe()), kDigestKey));
  }
  return std::move(*digest);
}

}  // namespace wayfern

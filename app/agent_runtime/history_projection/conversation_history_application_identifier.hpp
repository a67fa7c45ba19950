#pragma once
// The bundle identifier of the application a thread was started for. It also names that
// application's folder under the agent workspaces root, so only a safe character set is accepted.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace wayfern {

enum class ConversationHistoryApplicationIdentifierFailure {
  empty,
  invalidCharacter,  // outside [A-Za-z0-9.-], or the whole text is "." or ".."
};

class ConversationHistoryApplicationIdentifier {
 public:
  // Kept exactly as given: no case folding, no trimming, no length limit.
  static std::expected<ConversationHistoryApplicationIdentifier, ConversationHistoryApplicationIdentifierFailure> init(
      std::string_view text);

  const std::string& rawValue() const { return rawValue_; }
  friend bool operator==(const ConversationHistoryApplicationIdentifier&,
                         const ConversationHistoryApplicationIdentifier&) = default;

 private:
  explicit ConversationHistoryApplicationIdentifier(std::string text) : rawValue_(std::move(text)) {}
  std::string rawValue_;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ConversationHistoryApplicationIdentifier> {
  std::size_t operator()(const wayfern::ConversationHistoryApplicationIdentifier& identifier) const noexcept {
    return std::hash<std::string>{}(identifier.rawValue());
  }
};

#pragma once
// The bundle identifier of the application a thread was started for. It also names that
// application's folder under the agent workspaces root, so only a safe character set is accepted.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/values/typed_id.hpp"

namespace wayfern {

enum class ConversationHistoryApplicationIdentifierFailure {
  empty,
  invalidCharacter,  // outside [A-Za-z0-9.-], or the whole text is "." or ".."
};

class ConversationHistoryApplicationIdentifier : public foundation::CheckedID<ConversationHistoryApplicationIdentifier, std::string> {
 public:
  // Kept exactly as given: no case folding, no trimming, no length limit.
  static std::expected<ConversationHistoryApplicationIdentifier, ConversationHistoryApplicationIdentifierFailure> init(
      std::string_view text);

 private:
  using CheckedID::CheckedID;
};

}  // namespace wayfern

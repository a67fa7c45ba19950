#include "app/conversation/account_bridge/observations/localization_state_payload.hpp"

namespace wayfern {

foundation::Json localizationStatePayload(WayfernLanguage language) {
  return foundation::JsonObject{{"type", "localizationState"}, {"language", localeIdentifier(language)}};
}

ConversationLayoutDirection layoutDirectionOf(WayfernLanguage language) {
  const auto code = localeIdentifier(language);
  return code == "ar" || code == "he" ? ConversationLayoutDirection::rightToLeft : ConversationLayoutDirection::leftToRight;
}

}  // namespace wayfern

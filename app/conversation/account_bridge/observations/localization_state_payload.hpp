#pragma once
// The page's "localizationState": the interface language's locale code, and the layout direction the
// view takes with it (right to left for Arabic and Hebrew).
#include "app/conversation/account_bridge/item/conversation_account_bridge_item.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

foundation::Json localizationStatePayload(WayfernLanguage language);
ConversationLayoutDirection layoutDirectionOf(WayfernLanguage language);

}  // namespace wayfern

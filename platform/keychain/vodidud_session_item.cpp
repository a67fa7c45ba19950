#include "platform/keychain/vodidud_session_item.hpp"

namespace platform {

GenericPasswordItem vodidudSessionItem() {
  return {"ai.corvane.talvo.vodidud-session", "oauth-v1", CT_SIGNING_TEAM_ID ".ai.corvane.talvo"};
}

}  // namespace platform

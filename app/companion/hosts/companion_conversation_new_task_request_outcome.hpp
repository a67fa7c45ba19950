#pragma once
// What a request for a new task came to: a transition to a fresh page began, the companion already
// shows an unbound conversation (only its composer is focused), or the request was refused.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CompanionConversationNewTaskRequestOutcome, started, alreadyUnbound, blocked);

}  // namespace wayfern

#pragma once
// "threadResume": resumes the item's thread in the runtime with the permission settings remembered for
// it applied again, answers the page and tells the item's resume monitor how it went. A resume whose
// document was replaced meanwhile is neither answered nor reported.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/commands/dispatch/conversation_runtime_request.hpp"

namespace wayfern {

boost::asio::awaitable<void> runThreadResumeCommand(ConversationRuntimeRequest request);

// Adds "wayfernPermissionRecovery": {"status": "applied" or "missing"} to an object result.
VadedJSONValue annotatePermissionRecovery(VadedJSONValue result, bool snapshotApplied);

}  // namespace wayfern

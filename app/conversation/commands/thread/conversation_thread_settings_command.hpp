#pragma once
// "threadSettingsUpdate": applies the page's settings update to the item's thread and, once the runtime
// took it, stores the thread's permission configuration for later resumes.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/commands/dispatch/conversation_runtime_request.hpp"

namespace wayfern {

// The request's thread is set. Answers the page exactly once.
boost::asio::awaitable<void> runThreadSettingsUpdateCommand(ConversationRuntimeRequest request);

}  // namespace wayfern

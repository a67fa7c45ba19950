#pragma once
// Values the agent-runtime tests make again and again: identifiers from texts the test knows to be
// valid, a JSON document from its text, a text of one piece repeated, a permission configuration.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/shared_values/agent_mode_selection.hpp"
#include "app/shared_values/resolved_permission_configuration.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern::testing {

inline ThreadID thread(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }

inline AgentTurnID turn(std::string_view text) { return AgentTurnID::initValidatingAppServerValue(text).value(); }

inline foundation::Json json(std::string_view text) { return foundation::readJson(text).value(); }

inline std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += piece;
  return text;
}

// One runtime generation for the whole test program.
inline const AgentRuntimeGeneration kGeneration{foundation::Uuid::random()};

// Asks before acting, in the workspace's permission profile.
inline ResolvedPermissionConfiguration requestApproval() {
  return {AgentModeSelection::requestApproval(),
          AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":workspace"}),
          AgentApprovalPolicy::onRequest, AgentApprovalsReviewer::user};
}

}  // namespace wayfern::testing

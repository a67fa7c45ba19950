#pragma once
// The one routine through which the extension settings send a request to the agent runtime: the
// params the host owns are checked (and "cwds" of "skills/list" added) before anything is sent, then the
// bus sends the request to the calling handle's delivery channel with the caller's deadline and records
// "runtime_request" for every failure but a cancelled local wait. A refused request records nothing.
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

namespace wayfern {

// Where a request goes: the bus, the channel that receives its late answer or routing failure, and the
// agent home that "skills/list" and "plugin/list" name (none when the composition gave none).
struct AgentExtensionRequestTarget {
  std::shared_ptr<AgentRuntimeBusRequests> bus;
  AgentRuntimeDeliveryChannelID channelID;
  std::optional<std::string> workspacePath;
};

// The host-owned checks alone: the params as they would be sent, or the invalidPayload failure.
AgentRuntimeCommandResult checkHostOwnedParams(AgentRuntimeMethod method, VadedJSONValue params,
                                               const std::optional<std::string>& workspacePath);

// `deadline`: the caller's time-out added to the continuous clock just before the call. The target is
// taken by value: the coroutine keeps it, whatever the caller passed.
boost::asio::awaitable<AgentRuntimeCommandResult> sendRuntimeRequest(AgentExtensionRequestTarget target,
                                                                     AgentRuntimeMethod method, VadedJSONValue params,
                                                                     AgentRuntimeBusDeadline deadline);

// True for an absolute path that is its own standardised form as a file: no ".", ".." or empty
// component and no trailing "/".
bool isStandardizedAbsoluteFilePath(const std::string& path);

// A result of the routine as the settings' failure: a bus failure becomes `runtime`.
template <class T>
std::expected<T, AgentExtensionSettingsFailure> asSettingsResult(std::expected<T, AgentRuntimeBusFailure> result) {
  if (result) return std::move(*result);
  return std::unexpected(AgentExtensionSettingsFailure::runtime(std::move(result).error()));
}

}  // namespace wayfern

#pragma once
// AgentRuntimeSupervisor: owns the app-server process object for the life of the runtime bus and is the
// one path through which the bus sends requests. The bus starts and stops the process it reaches here.
//
// Besides forwarding, it keeps the responses relay's copy of the account credential in step with the
// runtime's own sign-in: an API-key "account/login/start" first prepares the same key in the relay,
// and commits it once the runtime accepted the sign-in (or aborts it when the runtime refused it); a
// successful "account/logout" clears the relay's credential. Without a relay it only forwards.
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/infrastructure/supervision/responses_relay_credential_control.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/protocol/vaded_encoded_params.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

// No state of its own beyond the process object and the relay's control, which protect themselves: a
// rotation lives only as long as one `request` call, so nothing here needs a strand.
class AgentRuntimeSupervisor {
 public:
  // A missing process object is a programming error and aborts. `relay` is the control of the relay
  // the process runs, present exactly when the runtime was composed with one.
  explicit AgentRuntimeSupervisor(std::shared_ptr<MacOSVadedAppServerProcess> sidecar,
                                  std::shared_ptr<ResponsesRelayCredentialControl> relay = nullptr);

  MacOSVadedAppServerProcess& sidecar() const { return *sidecar_; }

  // Sends the request under the method's wire name with `encoded`, the caller's one encoding of
  // `params`; the origin lets a response that comes after the caller stopped waiting be reported with it. Cancelling the caller cancels the request. Around an
  // API-key sign-in or a sign-out the relay's credential follows, and a relay step that fails gives
  // `relayControlFailed` telling whether the runtime already carried out the account request.
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> request(AgentRuntimeMethod method,
                                                                                   VadedJSONValue params,
                                                                                   VadedEncodedParams encoded,
                                                                                   VadedRequestOriginID originID) const;

 private:
  std::shared_ptr<MacOSVadedAppServerProcess> sidecar_;
  std::shared_ptr<ResponsesRelayCredentialControl> relay_;
};

}  // namespace wayfern

#pragma once
// The operations of the broker socket as a client's session runs them: one request at a time, on the
// client's own thread, with the record of what that client holds and its socket for progress frames.
#include "browser_provider/broker/broker_client_resources.hpp"
#include "browser_provider/transport/broker_protocol/broker_messages.hpp"
#include "browser_provider/values/json/browser_program_json_outline.hpp"

namespace browser_provider {

// A result as a value, or as the host's text passed on as it came.
using BrokerResultPayload = std::variant<BrowserProgramJSONValue, BrowserProgramJSONText>;

class BrokerRequestHandling {
 public:
  virtual ~BrokerRequestHandling() = default;
  // The response's outcome; a failure is answered, never ends the connection.
  virtual std::expected<BrokerResultPayload, BrowserProgramFailure> run(
      const BrokerRequest& request, BrowserConnectionBrokerClientResources& resources, int clientDescriptor) = 0;
};

}  // namespace browser_provider

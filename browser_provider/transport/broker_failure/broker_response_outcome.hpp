#pragma once
// The response a request's outcome becomes: a value is answered with "ok" true and the value, a provider
// failure with "ok" false and its failure object, each under the request's client and request ids.
#include <expected>

#include "browser_provider/transport/broker_protocol/broker_messages.hpp"

namespace browser_provider {

BrokerResponse brokerResponseFor(const BrokerRequest& request,
                                 const std::expected<BrowserProgramJSONValue, BrowserProgramFailure>& outcome);

// The response to a request whose handling ended in an error that is no provider failure.
BrokerResponse unknownFailureResponseFor(const BrokerRequest& request);

}  // namespace browser_provider

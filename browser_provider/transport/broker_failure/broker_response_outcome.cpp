#include "browser_provider/transport/broker_failure/broker_response_outcome.hpp"

#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"

namespace browser_provider {

BrokerResponse brokerResponseFor(const BrokerRequest& request,
                                 const std::expected<BrowserProgramJSONValue, BrowserProgramFailure>& outcome) {
  if (outcome) return BrokerResponse{request.clientID, request.requestID, BrokerResponse::Result{*outcome}};
  return BrokerResponse{request.clientID, request.requestID,
                        BrokerResponse::Failure{brokerFailureObject(outcome.error())}};
}

BrokerResponse unknownFailureResponseFor(const BrokerRequest& request) {
  return BrokerResponse{request.clientID, request.requestID, BrokerResponse::Failure{unknownBrokerFailureObject()}};
}

}  // namespace browser_provider

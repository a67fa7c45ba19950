#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"

namespace browser_provider {

using foundation::JsonObject;

namespace {

JsonObject contextObject(const BrowserProgramFailureContext& context) {
  if (const auto* broker = std::get_if<BrowserConnectionBrokerContext>(&context)) {
    return JsonObject{{"kind", "connectionBroker"},
                      {"operation", broker->operation},
                      {"requestFullyWritten", broker->requestFullyWritten}};
  }
  const auto& cleanup = std::get<BrowserCleanupContext>(context);
  return JsonObject{{"kind", "cleanup"}, {"stage", cleanup.stage}, {"failure", brokerFailureObject(*cleanup.failure)}};
}

}  // namespace

JsonObject brokerFailureObject(const BrowserProgramFailure& failure) {
  JsonObject object{{"diagnosticCode", failure.code()}, {"evidence", failure.detailsJSON()}};
  switch (failure.kind()) {
    case BrowserProgramFailure::Case::contextualFailure: {
      const auto& contextual = failure.payloadAs<ContextualFailurePayload>();
      object.emplace("cause", brokerFailureObject(*contextual.cause));
      object.emplace("context", contextObject(contextual.context));
      break;
    }
    case BrowserProgramFailure::Case::forwardedBrowserFailure:
      object.emplace("toolEvidence", failure.evidenceJSON());
      break;
    default:
      object.emplace("typedEvidence", failure.evidenceJSON());
      break;
  }
  return object;
}

JsonObject unknownBrokerFailureObject() { return JsonObject{{"diagnosticCode", "browserProgram.unknownFailure"}}; }

}  // namespace browser_provider

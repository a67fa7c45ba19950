// The host's three failures: their cases and their diagnostic texts.
#include <string>

#include "app/companion/host/companion_host_collection_error.hpp"
#include "app/companion/host/companion_host_composing.hpp"
#include "app/companion/host/companion_host_configuration_failure.hpp"
#include "app/companion/host/companion_host_failure.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionHostConfigurationFailure, COMPANION_HOST_CONFIGURATION_FAILURE_CASES);
FOUNDATION_DEFINE_FAILURE_CASES(CompanionHostFailure, COMPANION_HOST_FAILURE_CASES);
FOUNDATION_DEFINE_FAILURE_CASES(CompanionHostCollectionError, COMPANION_HOST_COLLECTION_ERROR_CASES);
FOUNDATION_DEFINE_FAILURE_CASES(CompanionHostCompositionFailure, COMPANION_HOST_COMPOSITION_FAILURE_CASES);

namespace {

std::string rendered(const CompanionActivationID& id) { return id.rawValue.lowercaseText(); }
std::string rendered(const CompanionConversationHostID& id) { return id.rawValue.lowercaseText(); }
std::string rendered(const SurfaceID& id) { return id.rawValue.lowercaseText(); }
std::string rendered(const std::optional<ThreadID>& id) { return id ? foundation::quotedText(id->rawValue()) : "none"; }
std::string rendered(const std::optional<CompanionActivationID>& id) { return id ? rendered(*id) : "none"; }
std::string rendered(const WindowIdentity& identity) {
  return foundation::FailureText("window")
      .unsignedInteger("windowID", identity.windowID)
      .integer("processID", identity.processID)
      .plain();
}
std::string rendered(CompanionHostLifecycle lifecycle) { return std::string(foundation::caseName(lifecycle)); }

template <class Kind, class T>
std::string expectationText(Kind kind, const CompanionHostExpectation<T>& expectation) {
  return foundation::FailureText(kind)
      .raw("expected", rendered(expectation.expected))
      .raw("actual", rendered(expectation.actual))
      .plain();
}

}  // namespace

std::string CompanionHostConfigurationFailure::text() const {
  return std::visit([this](const auto& expectation) { return expectationText(kind(), expectation); }, payload());
}

std::string CompanionHostFailure::text() const {
  foundation::FailureText text(kind());
  if (const auto* lifecycle = std::get_if<CompanionHostLifecycle>(&payload())) {
    text.raw("", rendered(*lifecycle));
  } else if (const auto* coordinatorLifecycle = std::get_if<CompanionPresentationCoordinatorLifecycle>(&payload())) {
    text.raw("actual", foundation::caseName(*coordinatorLifecycle));
  } else if (const auto* failure = std::get_if<CompanionPresentationCoordinatorFailure>(&payload())) {
    text.raw("", failure->code());
  }
  return text.plain();
}

std::string CompanionHostCollectionError::text() const {
  foundation::FailureText text(kind());
  std::visit(
      [&text](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, HostInLifecycle>) {
          text.raw("activationID", rendered(value.activationID)).raw("lifecycle", rendered(value.lifecycle));
        } else if constexpr (std::is_same_v<Value, CompanionActivationID>) {
          text.raw("", rendered(value));
        } else if constexpr (std::is_same_v<Value, ConversationHostOccupied>) {
          text.raw("hostID", rendered(value.hostID))
              .raw("incumbentActivationID", rendered(value.incumbentActivationID));
        } else if constexpr (std::is_same_v<Value, ConversationHostIndexCorrupted>) {
          text.raw("hostID", rendered(value.hostID))
              .raw("expected", rendered(value.expected))
              .raw("actual", rendered(value.actual));
        } else {
          text.raw("expected", rendered(value.expected)).raw("actual", rendered(value.actual));
        }
      },
      payload());
  return text.plain();
}

}  // namespace wayfern

// The companion preflight's answer, verified and stored as the preparation's result.
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <cstdint>
#include <utility>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;

const char* const kInterrupted = "companionPreparationInterrupted";

bool equalsInteger(const Json* value, std::int64_t expected) {
  if (value == nullptr) return false;
  if (const auto* integer = value->ifInteger()) return *integer == expected;
  return false;
}

// The accessibility registration of a valid receipt: the prepared window must be this source's window in
// this generation.
std::optional<foundation::Uuid> preparedRegistration(const Json& answer, const BrowserTurnSource& source,
                                                     const foundation::Uuid& generation) {
  const auto* window = answer.find("preparedBrowserWindow");
  if (window == nullptr || window->ifObject() == nullptr) return std::nullopt;
  const auto* activation = window->findString("activationId");
  if (activation == nullptr || *activation != source.activationID) return std::nullopt;
  const auto* runtimeGeneration = window->findString("runtimeGeneration");
  if (runtimeGeneration == nullptr || *runtimeGeneration != generation.lowercaseText()) return std::nullopt;
  if (!equalsInteger(window->find("nativeWindowId"), source.windowID)) return std::nullopt;
  if (!equalsInteger(window->find("processId"), source.processID)) return std::nullopt;
  const auto* registration = window->findString("registrationId");
  return registration ? foundation::Uuid::parse(*registration) : std::nullopt;
}

}  // namespace

boost::asio::awaitable<foundation::Json> MacOSBrowserTurnSourceService::prepareCompanionSource(
    Source source, foundation::Uuid nonce, foundation::Json preflightAnswer) {
  // A cancellation is answered with the interrupted diagnosis, not thrown at the next await.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  const auto cancelled = [&] { return foundation::isCancelled(cancellation); };
  const auto stillPending = [&] {
    const auto pending = pendingPreparation(source);
    return pending && pending->nonce == nonce;
  };
  if (cancelled() || !stillPending()) co_return needsDiagnosisResult(kInterrupted);

  auto candidate = std::move(preflightAnswer);
  const auto* status = candidate.findString("status");
  if (candidate.ifObject() && status && *status == "ready") {
    const auto registration = preparedRegistration(candidate, source, configuration_.generation);
    if (!registration) {
      Json invalid = foundation::JsonObject{
          {"status", "failed"}, {"reason", "preflightPreparedReceiptInvalid"}, {"decisionRequired", true}};
      completePreparation(source, nonce, *foundation::writeJson(invalid));
      co_return invalid;
    }
    bool retained = false;
    if (configuration_.retainedWindowMetadataReader && !cancelled()) {
      try {
        retained = co_await configuration_.retainedWindowMetadataReader->retentionCheck(
            WindowIdentity{source.windowID, source.processID}, *registration);  // co_await-temporary: trivial
      } catch (const boost::system::system_error& error) {
        // A cancelled check; the cancellation is seen below.
        if (error.code() != boost::asio::error::operation_aborted) throw;
      }
    }
    if (!retained) candidate = needsDiagnosisResult("preparedWindowObservationInvalidated");
  }

  if (cancelled() || !stillPending()) co_return needsDiagnosisResult(kInterrupted);
  if (auto encoded = foundation::writeJson(candidate)) completePreparation(source, nonce, std::move(*encoded));
  co_return candidate;
}

}  // namespace wayfern

// The source context of a companion turn: the source's identity, and for a Chrome window the evidence
// that ties it to that window and the state of the companion's connection preparation.
#include <boost/asio/this_coro.hpp>

#include <chrono>
#include <utility>

#include "app/browser_integration/turn_source/bounded_task_wait.hpp"
#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"
#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/preparation_diagnostic_compaction.hpp"
#include "app/browser_integration/turn_source/resolution_frame_budget.hpp"
#include "app/browser_integration/turn_source/turn_source_json.hpp"
#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::chrono::milliseconds kSourceContextTimeLimit{2000};
constexpr std::size_t kPreparationDiagnosticBudget = 8192;

Json preparedForm(JsonObject result) {
  result.erase("preparedBrowserWindow");
  return compactPreparationDiagnostic(result, kPreparationDiagnosticBudget, "preparationDiagnosticTooLarge", false);
}

JsonObject retainedObservationOf(const BrowserTurnSource& source, std::string_view status,
                                 const foundation::Uuid& registration) {
  return {{"status", std::string(status)},
          {"registrationId", registration.lowercaseText()},
          {"nativeWindowId", source.windowID},
          {"processId", source.processID}};
}

JsonObject unavailableObservation(std::string reason) { return {{"status", "unavailable"}, {"reason", std::move(reason)}}; }

// The live evidence amended by what the retained observation read: its title and URL win over the
// mapping's, and a mapping that does not agree with them loses its uniqueness claims.
void applyRetainedMetadata(JsonObject& evidence, const MacOSRetainedAXWindowMetadata& metadata) {
  const auto* title = metadata.title.observedValue();
  if (title == nullptr) return;
  const auto* observedURL = metadata.url.observedValue();
  const std::string url = observedURL ? *observedURL : std::string();
  const auto* status = foundation::findString(evidence, "status");
  const bool observed = !evidence.empty() && status && *status == "observed";
  const auto* mappedURL = foundation::findString(evidence, "url");
  const bool agrees = observed && mappedURL && *mappedURL == url;
  if (!observed) evidence.erase("mappingDiagnostic");
  evidence.insert_or_assign("status", "observed");
  evidence.insert_or_assign("title", *title);
  evidence.insert_or_assign("url", url);
  if (!agrees) {
    evidence.insert_or_assign("urlUniqueInProcess", false);
    evidence.erase("geometryGroup");
    evidence.erase("urlUniqueInGeometryGroup");
  }
}

}  // namespace

boost::asio::awaitable<std::expected<std::string, BrowserTurnSourceFailure>>
MacOSBrowserTurnSourceService::resolveSourceWindow(Source source, std::stop_token stop) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  const auto cancelled = [&] { return foundation::isCancelled(cancellation); };
  const WindowIdentity identity{source.windowID, source.processID};
  const auto& reader = configuration_.retainedWindowMetadataReader;

  const auto pending = pendingPreparation(source);
  std::optional<JsonObject> prepared;
  if (pending && pending->result) {
    auto parsed = foundation::readJson(*pending->result);
    if (!parsed) co_return turnSourceFailure(BrowserTurnSourceFailureCase::jsonInvalid);
    if (parsed->ifObject() == nullptr) co_return turnSourceFailure(BrowserTurnSourceFailureCase::invalidResolution);
    prepared = std::move(*parsed->ifObject());
  }

  auto context = baseSourceContext(source);
  const auto* window = prepared && !prepared->empty() ? foundation::findMember(*prepared, "preparedBrowserWindow") : nullptr;
  if (window && window->ifObject()) {
    const auto* registrationText = window->findString("registrationId");
    const auto registration = !window->ifObject()->empty() && registrationText
                                  ? foundation::Uuid::parse(*registrationText)
                                  : std::nullopt;
    bool retained = false;
    if (registration && reader && !cancelled()) {
      try {
        retained = co_await reader->retentionCheck(identity, *registration);
      } catch (const std::exception&) {
        // A cancelled check; the cancellation is seen below.
      }
    }
    const auto now = cancelled() ? std::nullopt : pendingPreparation(source);
    const bool unchanged = now && now->nonce == pending->nonce;
    if (retained && unchanged) {
      context.emplace("chromeWindowEvidence",
                      JsonObject{{"status", "sourceWindowMetadataUnavailable"},
                                 {"retainedObservation", retainedObservationOf(source, "retained", *registration)}});
      context.emplace("preparedBrowserWindow", *window);
      context.emplace("connectionPreparation", preparedForm(*prepared));
      co_return encodeSourceContext(std::move(context));
    }
    const char* reason = unchanged ? "preparedWindowObservationInvalidated" : "companionPreparationInterrupted";
    const auto diagnosis = needsDiagnosisResult(reason);
    context.emplace("chromeWindowEvidence", JsonObject{{"status", "sourceWindowMetadataUnavailable"},
                                                       {"retainedObservation", unavailableObservation(reason)}});
    context.emplace("connectionPreparation", preparedForm(*diagnosis.ifObject()));
    if (unchanged) {
      if (auto encoded = foundation::writeJson(diagnosis)) completePreparation(source, pending->nonce, std::move(*encoded));
    }
    co_return encodeSourceContext(std::move(context));
  }

  std::optional<MacOSRetainedAXWindowMetadataResolution> metadata;
  if (reader) metadata = co_await reader->read(identity, std::nullopt);
  const auto mapping = configuration_.chromeWindowMapping;
  JsonObject evidence{{"status", "sourceWindowMetadataUnavailable"}};  // without a desktop to map on
  if (mapping) {
    // Made apart from its await: g++ 12 destroys a lambda temporary inside a co_await expression twice.
    auto mappingCall = configuration_.blocking->run([mapping, source, stop] { return mapping->mapChromeWindow(source, stop); });
    evidence = co_await std::move(mappingCall);
  }
  if (!metadata) {
    evidence.insert_or_assign("retainedObservation", unavailableObservation("retainedObservationReaderUnavailable"));
  } else if (const auto* read = metadata->metadata()) {
    evidence.insert_or_assign("retainedObservation", retainedObservationOf(source, "observed", read->registrationID));
    applyRetainedMetadata(evidence, *read);
  } else {
    evidence.insert_or_assign("retainedObservation",
                              unavailableObservation(std::string(foundation::caseName(metadata->failure()->reason))));
  }
  context.emplace("chromeWindowEvidence", std::move(evidence));
  if (prepared) {
    context.emplace("connectionPreparation", preparedForm(std::move(*prepared)));
  } else if (pending) {
    context.emplace("connectionPreparation", JsonObject{{"status", "preparing"}, {"decisionRequired", false}});
  }
  co_return encodeSourceContext(std::move(context));
}

foundation::JsonObject baseSourceContext(const BrowserTurnSource& source) {
  return {{"kind", "companion"},
          {"activationId", source.activationID},
          {"windowId", source.windowID},
          {"processId", source.processID},
          {"applicationDisplayName", source.applicationDisplayName},
          {"bundleIdentifier", source.bundleIdentifier}};
}

std::expected<std::string, BrowserTurnSourceFailure> MacOSBrowserTurnSourceService::sourceContextPayload(
    const Source& source) {
  auto context = baseSourceContext(source);
  if (BrowserDistributionTable::distributionOf(source.bundleIdentifier)) {
    // The task keeps the service for as long as it runs, also after the wait gave up on it.
    auto resolving = [](std::shared_ptr<MacOSBrowserTurnSourceService> self, Source resolved,
                        std::stop_token stopping) -> boost::asio::awaitable<std::expected<std::string, Failure>> {
      co_return co_await self->resolveSourceWindow(std::move(resolved), std::move(stopping));
    };
    std::stop_source stop;
    auto outcome = waitForTaskWithin(configuration_.taskExecutor, resolving(shared_from_this(), source, stop.get_token()),
                                     kSourceContextTimeLimit);
    if (!outcome.timedOut) {
      if (!outcome.value) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidResolution);
      return std::move(*outcome.value);
    }
    stop.request_stop();
    context.emplace("chromeWindowEvidence", JsonObject{{"status", "windowObservationTimedOut"}});
    context.emplace("connectionPreparation", JsonObject{{"status", "needsDiagnosis"},
                                                        {"reason", "sourceMetadataObservationTimedOut"},
                                                        {"decisionRequired", true}});
  }
  auto text = turnSourceJsonText(Json(std::move(context)));
  if (!text) return turnSourceFailure(BrowserTurnSourceFailureCase::jsonInvalid);
  return std::move(*text);
}

}  // namespace wayfern

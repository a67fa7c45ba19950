#include "browser_provider/locator/click/click_object_release.hpp"

#include <exception>

#include "browser_provider/locator/click/click_stage_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

Failure cleanupFailure(std::string evidence, bool scrolled) {
  return Failure::pageClickFailed(BrowserPageClickFailureKind::objectCleanupFailed, std::move(evidence), scrolled,
                                  false);
}

}  // namespace

std::optional<Failure> releaseClickObject(CorvaneZurireviDebuggerPageSession& session, const std::string& objectID,
                                          bool scrolled, const std::optional<std::string>& flatSessionID) {
  try {
    auto answer = session.sendCommand("Runtime.releaseObject", foundation::JsonObject{{"objectId", objectID}},
                                      std::nullopt, {}, flatSessionID);
    if (!answer) {
      return replacingClickStageFailure(
          answer.error(), [&](const std::string& code) { return cleanupFailure(code, scrolled); },
          {Failure::Case::pageClickFailed});
    }
    if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
      return cleanupFailure("Runtime.releaseObject response invalid", scrolled);
    }
    return std::nullopt;
  } catch (const std::exception&) {
    return cleanupFailure("unexpected Runtime.releaseObject failure", scrolled);
  }
}

std::expected<BrowserPageClickPoint, Failure> combineClickPreparation(
    std::expected<BrowserPageClickPoint, Failure> preparation, std::optional<Failure> releaseFailure) {
  if (!preparation && releaseFailure) {
    return std::unexpected(Failure::withCleanupFailure(std::move(preparation.error()),
                                                       std::string(kClickObjectReleaseStage),
                                                       std::move(*releaseFailure)));
  }
  if (releaseFailure) return std::unexpected(std::move(*releaseFailure));
  return preparation;
}

}  // namespace browser_provider

#include "browser_provider/locator/click/click_object_release.hpp"

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"

namespace browser_provider {

std::optional<BrowserProgramFailure> releaseClickObject(CorvaneZurireviDebuggerPageSession& session,
                                                        const std::string& objectID, bool scrolled,
                                                        const std::optional<std::string>& flatSessionID) {
  return releaseElementObject(session, clickElementObjects(scrolled), ElementObject{objectID, flatSessionID, false});
}

std::expected<BrowserPageClickPoint, BrowserProgramFailure> combineClickPreparation(
    std::expected<BrowserPageClickPoint, BrowserProgramFailure> preparation,
    std::optional<BrowserProgramFailure> releaseFailure) {
  return mergeObservationRelease(std::move(preparation), releaseFailure);
}

}  // namespace browser_provider

#include "browser_provider/page_state/dom_state/dom_state_read.hpp"

#include "browser_provider/page_state/dom_state/dom_state_text.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readDOMState(const BrowserDOMElementCapture& capture,
                                                                           const BrowserPageTarget& target,
                                                                           const std::string& sessionID,
                                                                           BrowserDOMCUAReferenceStore& store) {
  store.forgetNodes(sessionID, target);
  auto captures = capture();
  if (!captures) return std::unexpected(std::move(captures.error()));
  if (captures->empty()) {
    return std::unexpected(
        BrowserProgramFailure::pageSnapshotInvalid("browser.page.domCUA", "main-frame-projection-missing"));
  }
  auto elements = store.registerCaptures(sessionID, target, *captures);
  if (!elements) return std::unexpected(std::move(elements.error()));
  const auto& first = captures->front().projection;
  foundation::JsonArray truncation;
  for (const auto reason : first.truncationReasons) truncation.emplace_back(std::string(foundation::caseName(reason)));
  auto state = domStateText(*elements);
  return BrowserProgramJSONValue(foundation::JsonObject{
      {"status", "succeeded"},
      {"target", target.jsonValue()},
      {"document", foundation::JsonObject{{"url", first.frame.url}, {"title", first.documentTitle}}},
      {"blocks", std::move(*elements)},
      {"state", std::move(state)},
      {"contentTrust", "untrustedBrowserContent"},
      {"truncation", std::move(truncation)},
      {"decisionRequired", false}});
}

}  // namespace browser_provider

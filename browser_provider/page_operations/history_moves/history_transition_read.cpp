#include "browser_provider/page_operations/history_moves/history_transition_read.hpp"

#include "browser_provider/page_operations/navigation/document_replacement.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/values/browser_url/browser_url.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

Failure observationInvalid(std::string evidence) { return Failure::pageHistoryObservationInvalid(std::move(evidence)); }

bool hasControlCharacter(std::string_view text) {
  for (const char32_t scalar : foundation::text::scalars(text)) {
    if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) return true;
  }
  return false;
}

}  // namespace

std::string_view historyDirectionWord(bool forward) { return forward ? "forward" : "back"; }

std::expected<BrowserPageHistoryEntry, Failure> decodeHistoryEntry(const foundation::Json& entry, std::int64_t index) {
  const std::int64_t* id = entry.ifObject() != nullptr && entry.find("id") != nullptr ? entry.find("id")->ifInteger()
                                                                                      : nullptr;
  const std::string* url = entry.findString("url");
  if (id == nullptr || *id < 0 || url == nullptr || url->empty() || url->size() > kHistoryEntryURLMaximumBytes ||
      !foundation::text::isValidUTF8(*url) || hasControlCharacter(*url)) {
    return std::unexpected(observationInvalid("navigation-history-entry-invalid"));
  }
  return BrowserPageHistoryEntry{index, *id, *url};
}

std::expected<BrowserPageHistoryTransition, Failure> readHistoryTransition(CorvaneZurireviDebuggerPageSession& session,
                                                                          const BrowserPageMainFrame& mainFrame,
                                                                          bool forward) {
  auto history = session.sendCommand("Page.getNavigationHistory", foundation::JsonObject{});
  if (!history) return std::unexpected(std::move(history.error()));
  const foundation::Json* current = history->find("currentIndex");
  const foundation::Json* entries = history->find("entries");
  const std::int64_t* index = current != nullptr ? current->ifInteger() : nullptr;
  const foundation::JsonArray* list = entries != nullptr ? entries->ifArray() : nullptr;
  if (index == nullptr || list == nullptr || *index < 0 || static_cast<std::uint64_t>(*index) >= list->size()) {
    return std::unexpected(observationInvalid("Page.getNavigationHistory-response-invalid"));
  }
  const auto count = static_cast<std::int64_t>(list->size());
  const std::int64_t destination = forward ? *index + 1 : *index - 1;
  if (destination < 0 || destination >= count) {
    return std::unexpected(Failure::pageHistoryUnavailable(std::string(historyDirectionWord(forward)), *index, count));
  }
  auto currentEntry = decodeHistoryEntry((*list)[static_cast<std::size_t>(*index)], *index);
  if (!currentEntry) return std::unexpected(std::move(currentEntry.error()));
  auto destinationEntry = decodeHistoryEntry((*list)[static_cast<std::size_t>(destination)], destination);
  if (!destinationEntry) return std::unexpected(std::move(destinationEntry.error()));
  if (!isSameBrowserURL(currentEntry->url, mainFrame.url)) {
    return std::unexpected(observationInvalid("history-current-entry-does-not-match-main-frame"));
  }
  if (!isWebDocumentURL(destinationEntry->url)) {
    return std::unexpected(
        Failure::pageHistoryDestinationUnsupported(std::string(historyDirectionWord(forward)), destinationEntry->url));
  }
  return BrowserPageHistoryTransition{mainFrame, *index, count, std::move(*currentEntry), std::move(*destinationEntry)};
}

std::expected<BrowserPageHistoryTransition, Failure> prepareHistoryTransition(PageSessionConnection& connection,
                                                                             const foundation::Clock& clock,
                                                                             const BrowserPageTarget& target,
                                                                             bool forward) {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::history,
                                             clock.now() + kDocumentReplacementDeadline);
  using Read = std::expected<BrowserPageHistoryTransition, Failure>;
  return runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) -> Read {
    auto mainFrame = fetchFrameTree(prepared);
    if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
    return readHistoryTransition(prepared, *mainFrame, forward);
  });
}

}  // namespace browser_provider

#include "app/shared_values/agent_browser_turn_source.hpp"

#include <string_view>

#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

// Window-system names are bytes on this platform; only well-formed UTF-8 can travel to browser
// programs as text.
bool isUsableName(std::string_view text) {
  return !text.empty() && text.size() <= AgentBrowserTurnSource::kTextByteLimit &&
         foundation::text::isValidUTF8(text);
}

}  // namespace

std::optional<AgentBrowserTurnSource> AgentBrowserTurnSource::fromCompanionSource(
    const AgentCompanionSubmissionSource& source) {
  const WindowIdentity& window = source.windowIdentity;
  if (window.windowID == 0 || window.processID < 1) return std::nullopt;
  if (!isUsableName(source.applicationDisplayName) || !isUsableName(source.bundleIdentifier)) return std::nullopt;
  return AgentBrowserTurnSource{
      .activationID = source.activationID.rawValue,
      .windowID = window.windowID,
      .processID = window.processID,
      .applicationDisplayName = source.applicationDisplayName,
      .bundleIdentifier = source.bundleIdentifier,
  };
}

}  // namespace wayfern

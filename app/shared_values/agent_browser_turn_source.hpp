#pragma once
// The source of a turn as browser programs receive it, and the answer to "which window did this
// turn come from?".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/shared_values/agent_submission_source.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct AgentBrowserTurnSource {
  static constexpr std::size_t kTextByteLimit = 1024;

  foundation::Uuid activationID;
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  std::string applicationDisplayName;
  // The application as the desktop names it (desktop-file id, WM_CLASS or executable); the turn-source
  // service gives a Chrome distribution to the provider by its application identifier.
  std::string bundleIdentifier;

  // The companion source as browser programs see it, or nothing when it does not identify a window
  // well enough: window number 0, process ID below 1, or a text that is empty, longer than
  // kTextByteLimit bytes or not UTF-8.
  static std::optional<AgentBrowserTurnSource> fromCompanionSource(const AgentCompanionSubmissionSource& source);

  friend bool operator==(const AgentBrowserTurnSource&, const AgentBrowserTurnSource&) = default;
};

class AgentBrowserTurnSourceResolution {
 public:
  static AgentBrowserTurnSourceResolution available(AgentBrowserTurnSource source) {
    return AgentBrowserTurnSourceResolution(std::move(source));
  }
  // `reason` is a lower camel case code chosen by the resolver ("turnNotActive", ...).
  static AgentBrowserTurnSourceResolution unavailable(std::string reason) {
    return AgentBrowserTurnSourceResolution(std::move(reason));
  }

  // The source of an `available` answer, else nullptr.
  const AgentBrowserTurnSource* availableSource() const { return std::get_if<AgentBrowserTurnSource>(&value_); }
  // The reason of an `unavailable` answer, else nullptr.
  const std::string* unavailableReason() const { return std::get_if<std::string>(&value_); }

  friend bool operator==(const AgentBrowserTurnSourceResolution&, const AgentBrowserTurnSourceResolution&) = default;

 private:
  explicit AgentBrowserTurnSourceResolution(std::variant<AgentBrowserTurnSource, std::string> value)
      : value_(std::move(value)) {}
  std::variant<AgentBrowserTurnSource, std::string> value_;
};

}  // namespace wayfern

#pragma once
// What the executor needs to bring the exact target window to the foreground before a menu-bar press,
// which the application ignores while it is in the background. MacOSComputerNoForegroundPreparation
// answers until the input code's exact-window preparer (input/foreground) is composed behind it: it
// fails with a description of why.
#include <cstdint>
#include <expected>
#include <string>

namespace wayfern {

class MacOSComputerForegroundPreparing {
 public:
  virtual ~MacOSComputerForegroundPreparing() = default;
  // The failure is a description for the model.
  virtual std::expected<void, std::string> prepare(std::int32_t processID, std::uint32_t windowID) const = 0;
};

class MacOSComputerNoForegroundPreparation final : public MacOSComputerForegroundPreparing {
 public:
  std::expected<void, std::string> prepare(std::int32_t processID, std::uint32_t windowID) const override;
};

}  // namespace wayfern

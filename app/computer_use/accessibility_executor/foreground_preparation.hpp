#pragma once
// Brings the exact target window to the foreground before a menu-bar press, which the application
// ignores while it is in the background. MacOSComputerNoForegroundPreparation is this desktop's: no
// foreground preparation of one exact window exists here, so it fails with a description of why.
#include <cstdint>
#include <expected>
#include <string>

namespace wayfern {

class MacOSComputerExactWindowForegroundPreparer {
 public:
  virtual ~MacOSComputerExactWindowForegroundPreparer() = default;
  // The failure is a description for the model.
  virtual std::expected<void, std::string> prepare(std::int32_t processID, std::uint32_t windowID) const = 0;
};

class MacOSComputerNoForegroundPreparation final : public MacOSComputerExactWindowForegroundPreparer {
 public:
  std::expected<void, std::string> prepare(std::int32_t processID, std::uint32_t windowID) const override;
};

}  // namespace wayfern

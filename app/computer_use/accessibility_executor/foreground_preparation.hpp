#pragma once
// What the executor needs to bring the exact target window to the foreground before a press that opens a
// menu: a menu-bar press, which the application ignores while it is in the background, and a combo box's
// or menu button's, whose menu would hold the person's input behind their window. MacOSComputerExactWindowForegroundPreparation
// does it through the input code's exact-window preparer; MacOSComputerNoForegroundPreparation, for a
// desktop without one, fails with a description of why.
#include <cstdint>
#include <expected>
#include <string>

#include "app/computer_use/input/foreground/exact_window_foreground_preparer.hpp"

namespace wayfern {

class MacOSComputerForegroundPreparing {
 public:
  virtual ~MacOSComputerForegroundPreparing() = default;
  // The failure is a description for the model.
  virtual std::expected<void, std::string> prepare(std::int32_t processID, std::uint32_t windowID) const = 0;
};

class MacOSComputerExactWindowForegroundPreparation final : public MacOSComputerForegroundPreparing {
 public:
  // `preparer` must outlive this. Blocks like the preparer: call it on the blocking executor.
  explicit MacOSComputerExactWindowForegroundPreparation(const MacOSComputerExactWindowForegroundPreparer& preparer)
      : preparer_(preparer) {}
  std::expected<void, std::string> prepare(std::int32_t processID, std::uint32_t windowID) const override;

 private:
  const MacOSComputerExactWindowForegroundPreparer& preparer_;
};

class MacOSComputerNoForegroundPreparation final : public MacOSComputerForegroundPreparing {
 public:
  std::expected<void, std::string> prepare(std::int32_t processID, std::uint32_t windowID) const override;
};

}  // namespace wayfern

#pragma once
// The focused window of one application process, as the binding of application handles and the window
// selection read it. On an X11 desktop only the active window has the focus, so a process has a focused
// window exactly when it owns the active window. Blocking: the desktop is asked.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

struct ComputerProgramFocusedWindow {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  friend bool operator==(const ComputerProgramFocusedWindow&, const ComputerProgramFocusedWindow&) = default;
};

class ComputerProgramProcessFocus {
 public:
  virtual ~ComputerProgramProcessFocus() = default;
  // Nothing when the process has no focused window; the failure's description when it cannot be read.
  virtual std::expected<std::optional<ComputerProgramFocusedWindow>, std::string> focusedWindow(std::int32_t processID) = 0;
};

class DesktopProcessFocus final : public ComputerProgramProcessFocus {
 public:
  DesktopProcessFocus(platform::WindowActivation& activation, platform::WindowListQueries& windows)
      : activation_(activation), windows_(windows) {}
  std::expected<std::optional<ComputerProgramFocusedWindow>, std::string> focusedWindow(std::int32_t processID) override;

 private:
  platform::WindowActivation& activation_;
  platform::WindowListQueries& windows_;
};

}  // namespace wayfern

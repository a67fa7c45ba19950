#pragma once
// The target main-window reader as the presentation coordinator holds it. It uses no gate; its
// implementation answers `cancelled` when its task is cancelled.
#include <cstdint>
#include <expected>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/companion/model/target_work/companion_target_main_window.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

class CompanionTargetMainWindowReading {
 public:
  virtual ~CompanionTargetMainWindowReading() = default;
  virtual boost::asio::awaitable<std::expected<CompanionTargetMainWindowEvidence, CompanionTargetMainWindowReadingFailure>>
  readMainWindow(WindowIdentity identity) = 0;
  // The window the window manager holds active (`_NET_ACTIVE_WINDOW`); none when none is or it cannot say.
  virtual boost::asio::awaitable<std::optional<std::uint32_t>> readActiveWindow() = 0;
};

}  // namespace wayfern

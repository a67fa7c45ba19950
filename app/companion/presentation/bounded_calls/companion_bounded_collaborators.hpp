#pragma once
// The coordinator's calls of collaborators that wait on another application or on the window manager,
// each within a deadline, so that a hung target can never hold `stop` or the application's shutdown. A
// call that runs past its deadline is cancelled and answers with the failure its collaborator would give
// for a request that could not complete.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/companion/model/presentation/companion_presenting.hpp"
#include "app/companion/model/target_work/companion_target_activating.hpp"
#include "app/companion/model/target_work/companion_target_main_window_reading.hpp"
#include "app/companion/model/target_work/companion_target_window_operating.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

struct CompanionCollaboratorDeadlines {
  // The operator waits for the window manager's answer to its write (up to a quarter second) and reads back.
  static constexpr std::chrono::milliseconds kTargetOperation{2000};
  static constexpr std::chrono::milliseconds kMainWindowRead{1000};
  static constexpr std::chrono::milliseconds kTargetActivation{2000};
  // Entering, leaving and closing a full-screen tile wait for the window manager several times.
  static constexpr std::chrono::milliseconds kFullscreenTile{3000};
};

using CompanionGeometryOperationResult =
    std::expected<CompanionTargetWindowGeometryAcknowledgement, CompanionTargetWindowGeometryOperationFailure>;
using CompanionMainWindowReadResult =
    std::expected<CompanionTargetMainWindowEvidence, CompanionTargetMainWindowReadingFailure>;
using CompanionTargetActivationResult = std::expected<void, CompanionTargetActivationFailure>;
using CompanionTileExitResult = std::expected<CompanionFullscreenTileExitEvidence, CompanionPresentationFailure>;

// Past the deadline: `attributeWrite` of the component the intent changes, code `cannotComplete`.
boost::asio::awaitable<CompanionGeometryOperationResult> performGeometryOperationWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionTargetWindowOperating> zurirevi,
    CompanionTargetWindowGeometryOperation operation);

// Past the deadline: `mainWindowReadFailed` for the identity's process, code `cannotComplete`.
boost::asio::awaitable<CompanionMainWindowReadResult> readMainWindowWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionTargetMainWindowReading> reader, WindowIdentity identity);

// Past the deadline: `applicationFrontmostWriteFailed` for the snapshot's process, code `cannotComplete`.
boost::asio::awaitable<CompanionTargetActivationResult> activateTargetWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionTargetActivating> activator,
    CompanionTargetActivationRequest request);

// Past the deadline each tile call fails `fullscreenTile` with the time-out of its own step: entering
// (with the directive's command), the system's exit, or the tile's destruction.
boost::asio::awaitable<CompanionPresentationStep> applyFullscreenTileDirectiveWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionPresenting> presenter, CompanionSurfaceDirective directive);
boost::asio::awaitable<CompanionTileExitResult> awaitFullscreenTileExitWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionPresenting> presenter);
boost::asio::awaitable<CompanionPresentationStep> closeFullscreenTileWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionPresenting> presenter);

}  // namespace wayfern

#pragma once
// This application's own windows are classified from the toolkit's description of them, read on the
// main executor, never through the accessibility bus (a call to ourselves from there would block).
#include <cstdint>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_model/pointer_and_classification_records.hpp"
#include "platform/desktop/own_windows.hpp"

namespace wayfern {

// The description of our window with that number, read on `mainExecutor`; nullopt when it is none of
// ours. Resumes on the caller's executor. `ownWindows` outlives the call.
boost::asio::awaitable<std::optional<platform::OwnWindowDescription>> describeOwnWindow(
    boost::asio::any_io_executor mainExecutor, platform::OwnWindows& ownWindows, std::uint32_t windowID);

// A sheet, else a modal panel is a dialog, else a window that can become the main one is ordinary.
WindowOcclusionClassification ownWindowOcclusion(const std::optional<platform::OwnWindowDescription>& window,
                                                 WindowIdentity identity);
// A window that cannot become the main one has no standard controls of a top-level window; otherwise
// each button that exists and is not hidden.
WindowStandardControlClassificationOutcome ownWindowControls(const std::optional<platform::OwnWindowDescription>& window,
                                                             WindowIdentity identity);

}  // namespace wayfern

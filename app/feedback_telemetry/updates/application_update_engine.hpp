#pragma once
// What the updater asks of the engine that does the heavy work once the signed feed has confirmed a
// release: whether this install tree may be replaced at all, staging the release in the background
// (download over HTTPS, length and archive signature, unpacking beside the tree), and on the user's
// request swapping it in and relaunching. The engine takes the release from the verified feed; it never
// fetches the feed itself.
#include <boost/asio/awaitable.hpp>

#include <expected>

#include "app/feedback_telemetry/updates/update_engine_error.hpp"
#include "app/feedback_telemetry/updates/update_feed_document.hpp"

namespace wayfern {

class ApplicationUpdateEngine {
 public:
  virtual ~ApplicationUpdateEngine() = default;
  // 1003 or 1005 with a recovery suggestion when the tree is not this user's to replace.
  virtual std::expected<void, UpdateEngineError> checkReplaceable() = 0;
  // Runs on the caller's executor and suspends while the archive downloads.
  virtual boost::asio::awaitable<std::expected<void, UpdateEngineError>> stage(const UpdateFeedRelease& release) = 0;
  // Drops what was staged for the release, if anything.
  virtual void discardStaged(const UpdateFeedRelease& release) = 0;
  // Swaps the staged release in and starts the step that relaunches it once this process has ended.
  virtual std::expected<void, UpdateEngineError> installAndRelaunch(const UpdateFeedRelease& release) = 0;
};

}  // namespace wayfern

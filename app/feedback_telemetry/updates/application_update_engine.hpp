#pragma once
// What the update session asks of the engine that does the heavy work once the signed feed has confirmed
// a release: whether this install tree may be replaced at all, the archive's download over HTTPS, its
// check (length and archive signature) and unpacking beside the tree, and on the person's request the
// swap and the relaunch. The engine takes the release from the verified feed; it never fetches the feed.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <string>

#include "app/feedback_telemetry/updates/update_engine_error.hpp"
#include "app/feedback_telemetry/updates/update_feed_document.hpp"

namespace wayfern {

class ApplicationUpdateEngine {
 public:
  virtual ~ApplicationUpdateEngine() = default;
  // 1003 or 1005 with a recovery suggestion when the tree is not this user's to replace.
  virtual std::expected<void, UpdateEngineError> checkReplaceable() = 0;
  // Runs on the caller's executor and suspends while the archive downloads; cancelling the awaiting
  // coroutine ends the transfer. The archive's bytes, not yet trusted.
  virtual boost::asio::awaitable<std::expected<std::string, UpdateEngineError>> download(
      const UpdateFeedRelease& release) = 0;
  // Checks the archive against the release and unpacks it beside the tree; resumes on the caller's executor.
  virtual boost::asio::awaitable<std::expected<void, UpdateEngineError>> unpack(const UpdateFeedRelease& release,
                                                                                std::string archive) = 0;
  // The release was unpacked before (by an earlier cycle or process) and waits to be swapped in.
  virtual bool isStaged(const UpdateFeedRelease& release) = 0;
  // Drops what was staged for the release, if anything.
  virtual void discardStaged(const UpdateFeedRelease& release) = 0;
  // Swaps the staged release in and starts the step that relaunches it once this process has ended.
  virtual std::expected<void, UpdateEngineError> installAndRelaunch(const UpdateFeedRelease& release) = 0;
};

}  // namespace wayfern

#pragma once
// What the runtime bus asks of the image reference authoriser: pin down the identity of the local images
// a user attaches to a turn when the turn is submitted or steered, so that the image tool, asking for
// the files one call names (ImageGenerationReferencedFileAuthorizing), uploads exactly those files.
#include <expected>
#include <string>
#include <vector>

#include "app/agent_ids/thread_id.hpp"
#include "app/image_references/image_generation_reference_authorization_failure.hpp"

namespace wayfern {

class ImageGenerationReferenceAuthorizing {
 public:
  virtual ~ImageGenerationReferenceAuthorizing() = default;

  // The images of a turn about to be started on `threadID`; replaces the thread's earlier pending
  // ones. On the first path that cannot be authorised nothing changes.
  virtual std::expected<void, ImageGenerationReferenceAuthorizationFailure> stagePendingReferences(
      const ThreadID& threadID, const std::vector<std::string>& paths) = 0;
  // The turn start failed: its pending images are dropped.
  virtual void discardPendingReferences(const ThreadID& threadID) = 0;
  // The images of a steer into the running turn; added to that turn's. On the first path that cannot
  // be authorised nothing changes.
  virtual std::expected<void, ImageGenerationReferenceAuthorizationFailure> authorizeTurnReferences(
      const ThreadID& threadID, const AgentTurnID& turnID, const std::vector<std::string>& paths) = 0;
  // The turn started: the thread's pending images become the turn's (none: an empty set).
  virtual void activatePendingReferences(const ThreadID& threadID, const AgentTurnID& turnID) = 0;
  // The turn completed: its images are no longer authorised.
  virtual void dropTurnReferences(const ThreadID& threadID, const AgentTurnID& turnID) = 0;
  // The runtime is gone: nothing stays authorised.
  virtual void revokeAll() = 0;
};

}  // namespace wayfern

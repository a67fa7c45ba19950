#pragma once
// What the runtime bus and the image tool ask of the image reference authoriser: pin down the identity
// of the local images a user attaches to a turn when the turn is submitted or steered, and hand the tool
// the identities of the files one call names, so that image generation uploads exactly those files.
#include <expected>
#include <string>
#include <vector>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_tools/image_generation/image_generation_reference_authorization_failure.hpp"
#include "app/agent_tools/image_generation/image_generation_referenced_file_authorization.hpp"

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

  // One authorisation per path of an image tool call, in order (a path named twice is listed twice):
  // the identity the turn pinned for it, else that of the file as it is now. The first path that
  // cannot be authorised ends it.
  virtual std::expected<std::vector<ImageGenerationReferencedFileAuthorization>,
                        ImageGenerationReferenceAuthorizationFailure>
  referencedFileAuthorizations(const ThreadID& threadID, const AgentTurnID& turnID,
                               const std::vector<std::string>& paths) const = 0;
};

}  // namespace wayfern

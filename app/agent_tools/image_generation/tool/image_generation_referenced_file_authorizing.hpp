#pragma once
// What the image tool asks of the image reference authoriser: the identities of the files one call
// names, as the calling turn pinned them, so that image generation uploads exactly those files.
#include <expected>
#include <string>
#include <vector>

#include "app/agent_tools/image_generation/image_generation_referenced_file_authorization.hpp"
#include "app/image_references/image_generation_reference_authorization_failure.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class ImageGenerationReferencedFileAuthorizing {
 public:
  virtual ~ImageGenerationReferencedFileAuthorizing() = default;

  // One authorisation per path of an image tool call, in order (a path named twice is listed twice):
  // the identity the turn pinned for it, else that of the file as it is now. The first path that
  // cannot be authorised ends it.
  virtual std::expected<std::vector<ImageGenerationReferencedFileAuthorization>,
                        ImageGenerationReferenceAuthorizationFailure>
  referencedFileAuthorizations(const ThreadID& threadID, const AgentTurnID& turnID,
                               const std::vector<std::string>& paths) const = 0;
};

}  // namespace wayfern

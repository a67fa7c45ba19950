#pragma once
// The image reference authoriser: keeps, per thread, the identities of the images attached to a turn
// that was submitted and has not started, and, per running turn, those of the turn and its steers.
// An authorisation is an identity record (device, file number, size) of a non-empty regular file
// named by a normalised absolute path; it grants nothing beyond "this very file". A PNG directly in the
// runtime home's "generated_images" is read relative to that directory opened without following a
// link, so a directory replaced by a link authorises nothing in it.
//
// Thread-safe: the bus and the image tool call it from their own executors.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/agent_tools/image_generation/tool/image_generation_referenced_file_authorizing.hpp"
#include "app/image_references/image_generation_reference_authorizing.hpp"

namespace wayfern {

using ImageGenerationReferenceAuthorizations = std::map<std::string, ImageGenerationReferencedFileAuthorization>;

// The path with "." and ".." resolved and repeated and trailing separators dropped, links left alone;
// nothing unless the text is absolute and holds no NUL.
std::optional<std::string> normalizedReferencePath(std::string_view path);

// Authorises each path in order; the first path that is not normalised (invalidPath) or not a
// non-empty regular file, read without following a final link (unavailable), ends it. A path named
// twice keeps its later entry.
std::expected<ImageGenerationReferenceAuthorizations, ImageGenerationReferenceAuthorizationFailure>
buildReferenceAuthorizations(const std::vector<std::string>& paths);

class MacOSImageGenerationReferenceAuthorizationStore final : public ImageGenerationReferenceAuthorizing,
                                                             public ImageGenerationReferencedFileAuthorizing {
 public:
  explicit MacOSImageGenerationReferenceAuthorizationStore(const std::filesystem::path& agentRuntimeHome);

  std::expected<void, ImageGenerationReferenceAuthorizationFailure> stagePendingReferences(
      const ThreadID& threadID, const std::vector<std::string>& paths) override;
  void discardPendingReferences(const ThreadID& threadID) override;
  std::expected<void, ImageGenerationReferenceAuthorizationFailure> authorizeTurnReferences(
      const ThreadID& threadID, const AgentTurnID& turnID, const std::vector<std::string>& paths) override;
  void activatePendingReferences(const ThreadID& threadID, const AgentTurnID& turnID) override;
  void dropTurnReferences(const ThreadID& threadID, const AgentTurnID& turnID) override;
  void revokeAll() override;
  std::expected<std::vector<ImageGenerationReferencedFileAuthorization>, ImageGenerationReferenceAuthorizationFailure>
  referencedFileAuthorizations(const ThreadID& threadID, const AgentTurnID& turnID,
                               const std::vector<std::string>& paths) const override;

  std::optional<ImageGenerationReferenceAuthorizations> pendingReferences(const ThreadID& threadID) const;
  std::optional<ImageGenerationReferenceAuthorizations> turnReferences(const ThreadID& threadID,
                                                                       const AgentTurnID& turnID) const;

 private:
  using TurnScope = std::pair<std::string, std::string>;  // thread and turn texts

  std::expected<ImageGenerationReferencedFileAuthorization, ImageGenerationReferenceAuthorizationFailure>
  authorizeGeneratedImage(const std::string& path) const;

  const std::filesystem::path generatedImagesDirectory_;
  mutable std::mutex lock_;
  std::unordered_map<ThreadID, ImageGenerationReferenceAuthorizations> pending_;
  std::map<TurnScope, ImageGenerationReferenceAuthorizations> active_;
};

}  // namespace wayfern

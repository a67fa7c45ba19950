#include "app/agent_tools/image_generation/tool/macos_image_generation_reference_authorization_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>

#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

std::optional<std::string> normalizedReferencePath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  auto normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

namespace {

ImageGenerationReferencedFileAuthorization authorizationOf(const std::string& path, const struct stat& status) {
  return {path, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::int64_t>(status.st_size)};
}

bool isAuthorizableFile(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_size >= 1; }

}  // namespace

std::expected<ImageGenerationReferenceAuthorizations, ImageGenerationReferenceAuthorizationFailure>
buildReferenceAuthorizations(const std::vector<std::string>& paths) {
  using Failure = ImageGenerationReferenceAuthorizationFailure;
  ImageGenerationReferenceAuthorizations authorizations;
  for (const auto& path : paths) {
    if (normalizedReferencePath(path) != path) return std::unexpected(Failure{Failure::Case::invalidPath, path});
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !isAuthorizableFile(status)) {
      return std::unexpected(Failure{Failure::Case::unavailable, path});
    }
    authorizations.insert_or_assign(path, authorizationOf(path, status));
  }
  return authorizations;
}

MacOSImageGenerationReferenceAuthorizationStore::MacOSImageGenerationReferenceAuthorizationStore(
    const std::filesystem::path& agentRuntimeHome)
    : generatedImagesDirectory_((agentRuntimeHome / "generated_images").lexically_normal()) {}

std::expected<void, ImageGenerationReferenceAuthorizationFailure>
MacOSImageGenerationReferenceAuthorizationStore::stagePendingReferences(const ThreadID& threadID,
                                                                        const std::vector<std::string>& paths) {
  auto authorizations = buildReferenceAuthorizations(paths);
  if (!authorizations) return std::unexpected(std::move(authorizations.error()));
  const std::lock_guard guard(lock_);
  pending_.insert_or_assign(threadID, std::move(*authorizations));
  return {};
}

void MacOSImageGenerationReferenceAuthorizationStore::discardPendingReferences(const ThreadID& threadID) {
  const std::lock_guard guard(lock_);
  pending_.erase(threadID);
}

std::expected<void, ImageGenerationReferenceAuthorizationFailure>
MacOSImageGenerationReferenceAuthorizationStore::authorizeTurnReferences(const ThreadID& threadID,
                                                                         const AgentTurnID& turnID,
                                                                         const std::vector<std::string>& paths) {
  auto authorizations = buildReferenceAuthorizations(paths);
  if (!authorizations) return std::unexpected(std::move(authorizations.error()));
  const std::lock_guard guard(lock_);
  auto& turn = active_[{threadID.rawValue(), turnID.rawValue()}];
  for (auto& [path, authorization] : *authorizations) turn.insert_or_assign(path, std::move(authorization));
  return {};
}

void MacOSImageGenerationReferenceAuthorizationStore::activatePendingReferences(const ThreadID& threadID,
                                                                                const AgentTurnID& turnID) {
  const std::lock_guard guard(lock_);
  ImageGenerationReferenceAuthorizations moved;
  if (const auto found = pending_.find(threadID); found != pending_.end()) {
    moved = std::move(found->second);
    pending_.erase(found);
  }
  active_.insert_or_assign({threadID.rawValue(), turnID.rawValue()}, std::move(moved));
}

void MacOSImageGenerationReferenceAuthorizationStore::dropTurnReferences(const ThreadID& threadID,
                                                                         const AgentTurnID& turnID) {
  const std::lock_guard guard(lock_);
  active_.erase({threadID.rawValue(), turnID.rawValue()});
}

void MacOSImageGenerationReferenceAuthorizationStore::revokeAll() {
  const std::lock_guard guard(lock_);
  pending_.clear();
  active_.clear();
}

std::expected<std::vector<ImageGenerationReferencedFileAuthorization>, ImageGenerationReferenceAuthorizationFailure>
MacOSImageGenerationReferenceAuthorizationStore::referencedFileAuthorizations(const ThreadID& threadID,
                                                                              const AgentTurnID& turnID,
                                                                              const std::vector<std::string>& paths) const {
  ImageGenerationReferenceAuthorizations pinned;
  {
    const std::lock_guard guard(lock_);
    if (const auto found = active_.find({threadID.rawValue(), turnID.rawValue()}); found != active_.end()) {
      pinned = found->second;
    }
  }
  std::vector<ImageGenerationReferencedFileAuthorization> authorizations;
  for (const auto& path : paths) {
    if (const auto found = pinned.find(path); found != pinned.end()) {
      authorizations.push_back(found->second);
      continue;
    }
    const std::filesystem::path file(path);
    auto extension = file.extension().string();
    for (auto& character : extension) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    const bool generated = normalizedReferencePath(path) == path && file.parent_path() == generatedImagesDirectory_ &&
                           extension == ".png";
    if (generated) {
      auto authorization = authorizeGeneratedImage(path);
      if (!authorization) return std::unexpected(std::move(authorization.error()));
      authorizations.push_back(std::move(*authorization));
      continue;
    }
    auto live = buildReferenceAuthorizations({path});
    if (!live) return std::unexpected(std::move(live.error()));
    authorizations.push_back(live->begin()->second);
  }
  return authorizations;
}

std::expected<ImageGenerationReferencedFileAuthorization, ImageGenerationReferenceAuthorizationFailure>
MacOSImageGenerationReferenceAuthorizationStore::authorizeGeneratedImage(const std::string& path) const {
  using Failure = ImageGenerationReferenceAuthorizationFailure;
  const foundation::UniqueDescriptor directory(
      ::open(generatedImagesDirectory_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!directory.isOpen() ||
      ::fstatat(directory.get(), std::filesystem::path(path).filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !isAuthorizableFile(status)) {
    return std::unexpected(Failure{Failure::Case::unavailable, path});
  }
  return authorizationOf(path, status);
}

std::optional<ImageGenerationReferenceAuthorizations> MacOSImageGenerationReferenceAuthorizationStore::pendingReferences(
    const ThreadID& threadID) const {
  const std::lock_guard guard(lock_);
  const auto found = pending_.find(threadID);
  if (found == pending_.end()) return std::nullopt;
  return found->second;
}

std::optional<ImageGenerationReferenceAuthorizations> MacOSImageGenerationReferenceAuthorizationStore::turnReferences(
    const ThreadID& threadID, const AgentTurnID& turnID) const {
  const std::lock_guard guard(lock_);
  const auto found = active_.find({threadID.rawValue(), turnID.rawValue()});
  if (found == active_.end()) return std::nullopt;
  return found->second;
}

}  // namespace wayfern

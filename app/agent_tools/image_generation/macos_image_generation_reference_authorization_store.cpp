#include "app/agent_tools/image_generation/macos_image_generation_reference_authorization_store.hpp"

#include <sys/stat.h>

#include <filesystem>

namespace wayfern {

std::string_view ImageGenerationReferenceAuthorizationFailure::code() const {
  switch (kind) {
    case Case::invalidPath:
      return "invalidPath";
    case Case::unavailable:
      return "unavailable";
    case Case::identityChanged:
      break;
  }
  return "identityChanged";
}

std::optional<std::string> normalizedReferencePath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  auto normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::expected<ImageGenerationReferenceAuthorizations, ImageGenerationReferenceAuthorizationFailure>
buildReferenceAuthorizations(const std::vector<std::string>& paths) {
  using Failure = ImageGenerationReferenceAuthorizationFailure;
  ImageGenerationReferenceAuthorizations authorizations;
  for (const auto& path : paths) {
    if (normalizedReferencePath(path) != path) return std::unexpected(Failure{Failure::Case::invalidPath, path});
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1) {
      return std::unexpected(Failure{Failure::Case::unavailable, path});
    }
    authorizations.insert_or_assign(path, ImageGenerationReferencedFileAuthorization{
                                              path, static_cast<std::uint64_t>(status.st_dev),
                                              static_cast<std::uint64_t>(status.st_ino),
                                              static_cast<std::int64_t>(status.st_size)});
  }
  return authorizations;
}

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

#include "relay/recovery/recovery_image_archive.hpp"

#include <cerrno>
#include <utility>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/errno_text.hpp"
#include "relay/recovery/recovery_thread_folder.hpp"

namespace relay {
namespace {

constexpr std::pair<std::string_view, std::string_view> kArchivedImageEncodings[] = {
    {"data:image/jpeg;base64", ".jpg"},
    {"data:image/png;base64", ".png"},
    {"data:image/webp;base64", ".webp"},
    {"data:image/gif;base64", ".gif"},
};

}  // namespace

std::expected<std::string, std::string> archiveRecoveryImage(const std::string& directory, const std::string& thread,
                                                             std::string_view imageURL) {
  if (directory.empty() || directory.front() != '/' || !isUUIDShaped(thread)) {
    return std::unexpected(std::string("invalid recovery media scope"));
  }
  const auto comma = imageURL.find(',');
  std::string_view extension;
  if (comma != std::string_view::npos) {
    for (const auto& [prefix, suffix] : kArchivedImageEncodings) {
      if (imageURL.substr(0, comma) == prefix) extension = suffix;
    }
  }
  if (extension.empty() || comma + 1 == imageURL.size()) {
    return std::unexpected(std::string("unsupported recovery image encoding"));
  }
  const auto bytes = foundation::base64Decode(imageURL.substr(comma + 1));
  if (!bytes || bytes->empty()) return std::unexpected(std::string("invalid recovery image data"));

  auto folder = RecoveryThreadFolder::open(directory, thread);
  if (!folder) return std::unexpected(folder.error());
  const std::string name = foundation::sha256Hex(*bytes) + std::string(extension);
  const std::string path = recoveryArchivePath(directory, thread, name);
  int missing = 0;
  auto existing = folder->verifySavedImage(name, *bytes, &missing);
  if (existing) return path;
  if (missing != ENOENT) return std::unexpected(existing.error());

  auto temporary = folder->writeTemporary(".saving-", *bytes);
  if (!temporary) return std::unexpected(temporary.error());
  const auto linked = folder->link(*temporary, name);
  folder->remove(*temporary);
  if (linked) return path;
  // Another writer was faster: its file decides.
  if (linked.error() == EEXIST) {
    if (auto verified = folder->verifySavedImage(name, *bytes, nullptr); !verified) {
      return std::unexpected(verified.error());
    }
    return path;
  }
  return std::unexpected("link archived image: " + foundation::errnoText(linked.error()));
}

std::expected<void, std::string> saveRecoveryIndex(const std::string& directory, const std::string& thread,
                                                   const std::string& failedTurn,
                                                   const std::vector<RecoveryImageReference>& references) {
  if (!isUUIDShaped(failedTurn) || !isUUIDShaped(thread)) return std::unexpected(std::string("invalid recovery scope"));
  auto folder = RecoveryThreadFolder::open(directory, thread);
  if (!folder) return std::unexpected(folder.error());
  auto temporary = folder->writeTemporary(".index-", encodeRecoveryIndex(references));
  if (!temporary) return std::unexpected(temporary.error());
  auto renamed = folder->rename(*temporary, "index-" + failedTurn + ".json");
  if (!renamed) folder->remove(*temporary);
  return renamed;
}

std::string recoveryIndexPath(const std::string& directory, const std::string& thread, const std::string& failedTurn) {
  return recoveryArchivePath(directory, thread, "index-" + failedTurn + ".json");
}

}  // namespace relay

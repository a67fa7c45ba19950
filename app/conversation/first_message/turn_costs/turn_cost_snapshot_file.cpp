#include "app/conversation/first_message/turn_costs/turn_cost_snapshot_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "app/shared_values/conversation_turn_cost_snapshot_policy.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using TurnCostFailure = ConversationTurnCostSnapshotStoreFailure;
using TurnCostCheck = std::expected<void, TurnCostFailure>;

// Group and other permission bits.
constexpr ::mode_t kTurnCostForeignAccessBits = 0077;

TurnCostFailure turnCostFailure(TurnCostFailure::Case value) { return TurnCostFailure{std::move(value)}; }

// Only this user's own item, reached without a symbolic link, and private to the user.
TurnCostCheck checkTurnCostStatus(const struct stat& status) {
  const auto mode = static_cast<std::uint16_t>(status.st_mode & 07777);
  if (S_ISLNK(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & kTurnCostForeignAccessBits) != 0) {
    return std::unexpected(turnCostFailure(TurnCostFailure::InsecurePermissions{S_ISLNK(status.st_mode) ? std::uint16_t{0777} : mode}));
  }
  return {};
}

TurnCostCheck checkTurnCostPermissions(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return std::unexpected(turnCostFailure(TurnCostFailure::MetadataReadFailed{errno}));
  }
  return checkTurnCostStatus(status);
}

// Every missing directory of the path is made private; existing ones are left as they are.
TurnCostCheck ensureTurnCostDirectory(const std::filesystem::path& directory) {
  std::filesystem::path prefix;
  for (const auto& component : directory) {
    prefix /= component;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(turnCostFailure(TurnCostFailure::DirectoryCreationFailed{errno}));
    }
  }
  return checkTurnCostPermissions(directory);
}

std::expected<TurnCostSnapshotPayload, TurnCostFailure> decodeTurnCostPayload(std::string_view bytes) {
  const auto decodingFailed = std::unexpected(turnCostFailure(TurnCostFailure::PayloadDecodingFailed{}));
  auto json = foundation::readJson(bytes);
  if (!json || !json->ifObject()) return decodingFailed;
  const auto* version = json->find("schemaVersion");
  const auto* snapshots = json->find("snapshots");
  if (!version || !version->ifInteger() || !snapshots) return decodingFailed;
  auto decoded = foundation::decodeJSON<std::vector<ConversationTurnCostSnapshot>>(*snapshots);
  if (!decoded) return decodingFailed;
  if (*version->ifInteger() != TurnCostSnapshotPayload::kSchemaVersion) {
    return std::unexpected(turnCostFailure(TurnCostFailure::UnsupportedSchemaVersion{*version->ifInteger()}));
  }
  if (auto valid = ConversationTurnCostSnapshotPolicy::validateSnapshots(*decoded); !valid) {
    return std::unexpected(turnCostFailure(TurnCostFailure::Validation{valid.error()}));
  }
  return TurnCostSnapshotPayload{*version->ifInteger(), std::move(*decoded)};
}

TurnCostFailure turnCostWriteFailure(const foundation::AtomicWriteFailure& failure) {
  using Stage = foundation::AtomicWriteFailure::Stage;
  switch (failure.stage) {
    case Stage::temporaryFileCreationFailed:
      return turnCostFailure(TurnCostFailure::TemporaryFileCreationFailed{failure.errorNumber});
    case Stage::temporaryFileWriteFailed:
    case Stage::temporaryFileSyncFailed:
      return turnCostFailure(TurnCostFailure::TemporaryFileWriteFailed{failure.errorNumber});
    case Stage::atomicReplaceFailed:
    case Stage::destinationExists:
      return turnCostFailure(TurnCostFailure::AtomicReplaceFailed{failure.errorNumber});
    case Stage::directorySyncFailed:
      return turnCostFailure(TurnCostFailure::DirectorySynchronizationFailed{failure.errorNumber});
  }
  return turnCostFailure(TurnCostFailure::AtomicReplaceFailed{failure.errorNumber});
}

}  // namespace

std::expected<TurnCostSnapshotPayload, ConversationTurnCostSnapshotStoreFailure> loadTurnCostSnapshotFile(
    const std::filesystem::path& file) {
  if (auto directory = ensureTurnCostDirectory(file.parent_path()); !directory) return std::unexpected(directory.error());
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return TurnCostSnapshotPayload{};
    return std::unexpected(turnCostFailure(TurnCostFailure::MetadataReadFailed{errno}));
  }
  if (auto permitted = checkTurnCostStatus(status); !permitted) return std::unexpected(permitted.error());
  if (status.st_size < 0) return std::unexpected(turnCostFailure(TurnCostFailure::MetadataReadFailed{EINVAL}));
  if (status.st_size > TurnCostSnapshotPayload::kByteLimit) {
    return std::unexpected(
        turnCostFailure(TurnCostFailure::FileTooLarge{TurnCostSnapshotPayload::kByteLimit, status.st_size}));
  }
  auto contents = foundation::readRegularFile(file, TurnCostSnapshotPayload::kByteLimit, foundation::SymbolicLinks::refuse);
  if (!contents) {
    if (contents.error().kind == foundation::FileReadFailure::Kind::tooLarge) {
      return std::unexpected(turnCostFailure(
          TurnCostFailure::FileTooLarge{TurnCostSnapshotPayload::kByteLimit, TurnCostSnapshotPayload::kByteLimit + 1}));
    }
    return std::unexpected(turnCostFailure(TurnCostFailure::FileReadFailed{contents.error().errorNumber}));
  }
  // The file that was read, not only the one looked at before: it may have been swapped in between.
  if (auto permitted = checkTurnCostStatus(contents->status); !permitted) return std::unexpected(permitted.error());
  return decodeTurnCostPayload(contents->bytes);
}

std::expected<void, ConversationTurnCostSnapshotStoreFailure> writeTurnCostSnapshotFile(
    const std::filesystem::path& file, const TurnCostSnapshotPayload& payload,
    const foundation::AtomicFileWriter& writer) {
  const foundation::Json json(foundation::JsonObject{{"schemaVersion", payload.schemaVersion},
                                                     {"snapshots", foundation::toJSON(payload.snapshots)}});
  auto bytes = foundation::writeJson(json);
  if (!bytes) return std::unexpected(turnCostFailure(TurnCostFailure::PayloadEncodingFailed{}));
  const auto length = static_cast<std::int64_t>(bytes->size());
  if (length > TurnCostSnapshotPayload::kByteLimit) {
    return std::unexpected(turnCostFailure(TurnCostFailure::FileTooLarge{TurnCostSnapshotPayload::kByteLimit, length}));
  }
  if (auto directory = ensureTurnCostDirectory(file.parent_path()); !directory) return std::unexpected(directory.error());
  if (auto written = writer(file, *bytes, foundation::AtomicWriteOptions{.mode = 0600}); !written) {
    return std::unexpected(turnCostWriteFailure(written.error()));
  }
  return checkTurnCostPermissions(file);
}

}  // namespace wayfern

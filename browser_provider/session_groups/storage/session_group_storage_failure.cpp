#include "browser_provider/session_groups/storage/session_group_storage_failure.hpp"

#include <cerrno>
#include <utility>

namespace browser_provider {

std::string_view sessionGroupErrnoName(int errorNumber) {
  switch (errorNumber) {
    case EPERM:
      return "EPERM";
    case ENOENT:
      return "ENOENT";
    case EIO:
      return "EIO";
    case EACCES:
      return "EACCES";
    case EEXIST:
      return "EEXIST";
    case ENOTDIR:
      return "ENOTDIR";
    case ENFILE:
      return "ENFILE";
    case EMFILE:
      return "EMFILE";
    case ENOSPC:
      return "ENOSPC";
    case EROFS:
      return "EROFS";
    case ELOOP:
      return "ELOOP";
    case EDQUOT:
      return "EDQUOT";
    default:
      return "UNKNOWN";
  }
}

BrowserSessionGroupStorageFailure BrowserSessionGroupStorageFailure::fromErrno(std::string stage, int errorNumber) {
  return {std::move(stage), std::string(sessionGroupErrnoName(errorNumber)), {}};
}

BrowserProgramJSONValue BrowserSessionGroupStorageFailure::evidenceJSON() const {
  foundation::JsonObject evidence{{"reason", "session-group-storage-failed"}, {"stage", stage}, {"errorCode", code}};
  if (!cleanup.empty()) evidence.emplace("cleanupFailures", foundation::JsonArray(cleanup.begin(), cleanup.end()));
  return evidence;
}

}  // namespace browser_provider

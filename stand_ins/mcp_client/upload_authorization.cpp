#include "stand_ins/mcp_client/upload_authorization.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"

namespace mcp_client {

namespace {

using Refusal = std::unexpected<std::string>;

constexpr std::int64_t kMaximumFileCount = 32;
constexpr double kValiditySeconds = 300;
constexpr std::size_t kMaximumPathBytes = 4'096;
constexpr std::size_t kMaximumNameBytes = 1'024;

struct FileForm {
  std::string resolutionID;
  std::string operationDigest;
  std::int64_t maximumFileCount = 1;
};

bool isDigest(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The request the form's "_meta" carries, held to what the application accepts.
std::expected<FileForm, std::string> fileForm(const foundation::Json& params) {
  const foundation::Json* meta = params.find("_meta");
  const std::string* kind = meta != nullptr ? meta->findString("corvane_talvo_interaction_kind") : nullptr;
  if (kind == nullptr || *kind != "browser_file_upload") return Refusal("not-a-file-form");
  const std::string* resolution = meta->findString("file_resolution_id");
  const std::string* digest = meta->findString("operation_digest");
  const foundation::Json* multiple = meta->find("allows_multiple");
  const foundation::Json* maximum = meta->find("maximum_file_count");
  if (resolution == nullptr || digest == nullptr || multiple == nullptr || multiple->ifBool() == nullptr ||
      maximum == nullptr || maximum->ifInteger() == nullptr) {
    return Refusal("form-request-invalid");
  }
  const std::int64_t count = *maximum->ifInteger();
  if (!foundation::Uuid::isLowercaseText(*resolution) || !isDigest(*digest) || count < 1 ||
      count > kMaximumFileCount || (!*multiple->ifBool() && count != 1)) {
    return Refusal("form-request-invalid");
  }
  return FileForm{*resolution, *digest, count};
}

// The canonical path of a file the user may pick: an absolute path that is no link itself, to a readable
// regular file with a name.
std::optional<std::string> canonicalSelection(const std::string& path) {
  if (!path.starts_with('/') || path.size() > kMaximumPathBytes || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0 || S_ISLNK(own.st_mode)) return std::nullopt;
  char canonical[PATH_MAX];
  if (::realpath(path.c_str(), canonical) == nullptr) return std::nullopt;
  struct stat status {};
  if (::stat(canonical, &status) != 0 || !S_ISREG(status.st_mode) || ::access(canonical, R_OK) != 0) {
    return std::nullopt;
  }
  const std::string name = std::filesystem::path(canonical).filename().string();
  if (name.empty() || name.size() > kMaximumNameBytes) return std::nullopt;
  return std::string(canonical);
}

bool isPrivateDirectory(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
         (status.st_mode & 077) == 0;
}

// The records' folder, made when missing (its missing parents too) and closed to group and others; a
// link in its place is refused, never followed.
std::expected<std::filesystem::path, std::string> recordsFolder(const std::filesystem::path& applicationSupport) {
  const auto folder = applicationSupport / kUploadAuthorizationsFolderName;
  std::filesystem::path partial;
  for (const auto& component : folder) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return Refusal("directory-invalid");
  }
  const foundation::UniqueDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.isOpen() || ::fchmod(directory.get(), 0700) != 0 || !isPrivateDirectory(folder)) {
    return Refusal("directory-invalid");
  }
  return folder;
}

// A new file of mode 0600 holding `bytes`, flushed; nothing is left behind when a step fails.
std::expected<void, std::string> writeRecord(const std::filesystem::path& path, const std::string& bytes) {
  foundation::UniqueDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return Refusal("record-write-failed-" + std::to_string(errno));
  int error = 0;
  if (auto written = foundation::writeAll(file.get(), bytes); !written) {
    error = written.error();
  } else if (::fsync(file.get()) != 0) {
    error = errno;
  }
  if (file.close() != 0 && error == 0) error = errno;
  if (error == 0) return {};
  ::unlink(path.c_str());
  return Refusal("record-write-failed-" + std::to_string(error));
}

}  // namespace

std::expected<std::string, std::string> issueUploadAuthorization(const foundation::Json& formParams,
                                                                 const std::vector<std::string>& files,
                                                                 const std::filesystem::path& applicationSupport,
                                                                 double nowSeconds) {
  const auto form = fileForm(formParams);
  if (!form) return Refusal(form.error());
  if (files.empty() || static_cast<std::int64_t>(files.size()) > form->maximumFileCount) {
    return Refusal("selection-invalid");
  }
  foundation::JsonArray canonicalFiles;
  std::set<std::string> seen;
  for (const auto& file : files) {
    auto canonical = canonicalSelection(file);
    if (!canonical || !seen.insert(*canonical).second) return Refusal("selection-invalid");
    canonicalFiles.emplace_back(std::move(*canonical));
  }
  const std::string token = foundation::Uuid::random().lowercaseText();
  const foundation::Json record = foundation::JsonObject{{"schemaVersion", 1},
                                                         {"token", token},
                                                         {"resolutionID", form->resolutionID},
                                                         {"operationDigest", form->operationDigest},
                                                         {"issuedAt", nowSeconds},
                                                         {"expiresAt", nowSeconds + kValiditySeconds},
                                                         {"files", std::move(canonicalFiles)}};
  const auto folder = recordsFolder(applicationSupport);
  if (!folder) return Refusal(folder.error());
  if (auto written = writeRecord(*folder / (token + ".json"), foundation::writeJson(record).value()); !written) {
    return Refusal(written.error());
  }
  return token;
}

}  // namespace mcp_client

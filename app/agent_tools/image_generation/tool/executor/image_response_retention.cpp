#include "app/agent_tools/image_generation/tool/executor/image_response_retention.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <system_error>

#include "foundation/text/uuid.hpp"
#include "platform/private_directory.hpp"

namespace wayfern {
namespace {

std::error_code retentionError(int number) { return {number, std::generic_category()}; }

// A real directory of this user that group and others cannot use; inspected without following a link.
std::expected<void, std::error_code> checkEvidenceDirectory(const std::filesystem::path& directory) {
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 077) != 0) {
    return std::unexpected(retentionError(EACCES));
  }
  return {};
}

// The copy of the captured answer in a new folder of its own, or why it could not be made (the folder
// is then gone again).
std::expected<std::filesystem::path, std::error_code> keepCopy(const std::filesystem::path& responseFile,
                                                               const std::filesystem::path& evidenceDirectory) {
  if (auto created = platform::createMissingDirectories(evidenceDirectory); !created) {
    // A file where a folder of the path belongs is named as such, not as a refused permission.
    const bool blocked = created.error().kind == platform::LocationFailure::Kind::notADirectory;
    return std::unexpected(retentionError(blocked ? ENOTDIR : created.error().errorNumber));
  }
  if (auto checked = checkEvidenceDirectory(evidenceDirectory); !checked) return std::unexpected(checked.error());
  const auto folder = evidenceDirectory / foundation::Uuid::random().text();
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(retentionError(errno));
  const auto copy = folder / "response.body";
  std::error_code failure;
  std::filesystem::copy_file(responseFile, copy, failure);
  if (failure) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return std::unexpected(failure);
  }
  return copy;
}

}  // namespace

ImageGenerationExecution retainImageResponse(const std::filesystem::path& responseFile, const ImageAnswerHead& head,
                                             std::string_view localInterpretation,
                                             const std::filesystem::path& evidenceDirectory) {
  foundation::JsonObject evidence{
      {"status", "responseAvailable"},
      {"requestSent", true},
      {"responseReceived", true},
      {"responseComplete", true},
      {"httpStatus", static_cast<std::int64_t>(head.status)},
      {"httpSuccessful", head.status >= 200 && head.status <= 299},
      {"localInterpretation", localInterpretation},
      {"imageDecodedByApp", false},
      {"description",
       "The complete response was received but local image parsing could not handle it. Read the saved "
       "responseFilePath to interpret or extract the existing result. No new generation request is needed."}};
  if (head.contentType) evidence["contentType"] = *head.contentType;
  if (head.requestID) evidence["requestID"] = *head.requestID;
  auto kept = keepCopy(responseFile, evidenceDirectory);
  if (!kept) {
    evidence["status"] = "responseRetentionFailed";
    evidence["error"] = "responseRetentionFailed";
    evidence["responseRetained"] = false;
    evidence["retentionError"] = kept.error().message();
    evidence["nextSteps"] =
        "The HTTP response was received but local retention failed. Do not infer API failure or automatically "
        "regenerate.";
    return std::unexpected(ImageGenerationFailure::responseRetentionFailed({std::move(evidence)}));
  }
  std::error_code unreadable;
  const auto byteCount = std::filesystem::file_size(*kept, unreadable);
  evidence["responseFilePath"] = kept->string();
  evidence["responseByteCount"] = unreadable ? std::int64_t{0} : static_cast<std::int64_t>(byteCount);
  evidence["responseRetained"] = true;
  return ImageGenerationOutcome{ImageGenerationResponseEvidence{std::move(evidence)}};
}

}  // namespace wayfern

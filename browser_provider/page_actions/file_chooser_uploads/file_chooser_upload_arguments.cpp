#include "browser_provider/page_actions/file_chooser_uploads/file_chooser_upload_arguments.hpp"

#include <limits>

#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

constexpr std::size_t kDevelopmentFilesMaximum = 32;
constexpr std::int64_t kDevelopmentTimeoutMaximum = std::numeric_limits<std::int32_t>::max();

bool isLowercaseUUID(const std::string& text) {
  const auto parsed = foundation::Uuid::parse(text);
  return parsed && parsed->lowercaseText() == text;
}

}  // namespace

std::expected<BrowserFileChooserSetFilesRequest, BrowserProgramFailure> decodeSetFilesArguments(
    const BrowserProgramJSONValue& arguments) {
  const auto invalid = [] {
    return std::unexpected(Failure::workerProtocolViolation("fileChooser.setFiles arguments invalid"));
  };
  const auto* object = arguments.ifObject();
  if (object == nullptr || object->size() != 2 || arguments.find("target") == nullptr) return invalid();
  const auto* id = arguments.findString("fileChooserId");
  if (id == nullptr || !isLowercaseUUID(*id)) return invalid();
  auto target = decodePageTarget(*arguments.find("target"), "fileChooser.setFiles");
  if (!target) return std::unexpected(std::move(target.error()));
  return BrowserFileChooserSetFilesRequest{std::move(*target), *id};
}

std::expected<BrowserDevelopmentFilesRequest, BrowserProgramFailure> decodeDevelopmentFilesArguments(
    const BrowserProgramJSONValue& arguments) {
  const auto invalid = [] {
    return std::unexpected(Failure::workerProtocolViolation("development-file-upload-arguments-invalid"));
  };
  const auto* object = arguments.ifObject();
  if (object == nullptr) return invalid();
  for (const auto& [key, value] : *object) {
    if (key != "target" && key != "token" && key != "files" && key != "timeoutMs") return invalid();
  }
  const auto* token = arguments.findString("token");
  const auto* files = arguments.find("files");
  const auto* list = files != nullptr ? files->ifArray() : nullptr;
  if (arguments.find("target") == nullptr || token == nullptr || list == nullptr || list->empty() ||
      list->size() > kDevelopmentFilesMaximum) {
    return invalid();
  }
  BrowserDevelopmentFilesRequest request;
  for (const auto& file : *list) {
    if (file.ifString() == nullptr) return invalid();
    request.files.push_back(*file.ifString());
  }
  auto target = decodePageTarget(*arguments.find("target"), "fileChooser.setFiles");
  if (!target) return std::unexpected(std::move(target.error()));
  request.target = std::move(*target);
  request.token = *token;
  return request;
}

std::expected<std::chrono::milliseconds, BrowserProgramFailure> decodeDevelopmentUploadTimeout(
    const BrowserProgramJSONValue& arguments) {
  const auto* timeout = arguments.find("timeoutMs");
  if (timeout == nullptr) return std::chrono::milliseconds(10'000);
  const bool integral = timeout->ifInteger() != nullptr || timeout->ifUnsignedInteger() != nullptr;
  const auto milliseconds = integral ? integerValue(*timeout) : std::nullopt;
  if (!milliseconds || *milliseconds < 1 || *milliseconds > kDevelopmentTimeoutMaximum) {
    return std::unexpected(Failure::workerProtocolViolation("development-file-upload-timeout-invalid"));
  }
  return std::chrono::milliseconds(*milliseconds);
}

}  // namespace browser_provider

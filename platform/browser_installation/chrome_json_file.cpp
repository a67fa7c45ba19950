#include "platform/browser_installation/chrome_json_file.hpp"

#include <cerrno>
#include <memory>
#include <string>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace platform {
namespace {

// Chrome nests its preferences a few levels deep; the bound keeps a hostile file from the stack's end.
constexpr std::size_t kMaximumDepth = 512;
constexpr std::string_view kJSONReadErrorDomain = "CorvaneTalvo.JSONRead";

InstallationError readFailure(const foundation::FileReadFailure& failure, const std::string& path) {
  using Kind = foundation::FileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::notFound:
      return installationErrorFromErrno(ENOENT, path);
    case Kind::tooLarge:
      return withFilePath(installationError(installation_error_code::fileReadTooLarge), path);
    default:
      return installationErrorFromErrno(failure.errorNumber == 0 ? EIO : failure.errorNumber, path);
  }
}

}  // namespace

std::expected<foundation::JsonObject, InstallationError> readChromeJSONDictionary(const std::filesystem::path& path) {
  const std::string name = path.string();
  const auto contents = foundation::readRegularFile(path, kChromeJSONFileMaximumBytes);
  if (!contents) return std::unexpected(readFailure(contents.error(), name));
  // Chrome's own reader keeps the last of repeated names.
  const foundation::JsonReadOptions options{kMaximumDepth, foundation::DuplicateMemberPolicy::keepLast, false};
  auto parsed = foundation::readJson(contents->bytes, options);
  if (!parsed) {
    auto error = withFilePath(installationError(installation_error_code::fileReadCorruptFile), name);
    // A lone string or number at the top is a parse error too, as Chrome's own reader sees it.
    error.underlying = std::make_shared<const InstallationError>(
        InstallationError{std::string(kJSONReadErrorDomain), static_cast<std::int64_t>(parsed.error()) + 1,
                          std::string(foundation::describe(parsed.error())), std::nullopt, nullptr});
    return std::unexpected(std::move(error));
  }
  auto* object = parsed->ifObject();
  if (object == nullptr) {
    return std::unexpected(withFilePath(installationError(installation_error_code::fileReadCorruptFile), name));
  }
  return std::move(*object);
}

std::expected<std::optional<foundation::JsonObject>, InstallationError> readOptionalChromeJSONDictionary(
    const std::filesystem::path& path) {
  auto read = readChromeJSONDictionary(path);
  if (read) return std::optional<foundation::JsonObject>(std::move(*read));
  const auto code = read.error().code;
  if (read.error().domain == kInstallationErrorDomain &&
      (code == installation_error_code::fileReadNoSuchFile || code == installation_error_code::fileNoSuchFile)) {
    return std::optional<foundation::JsonObject>();
  }
  return std::unexpected(std::move(read.error()));
}

}  // namespace platform

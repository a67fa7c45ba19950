#pragma once
// For the upload tests: a private Application Support folder in a temporary home, records written into
// it as the main application would (or deliberately not), and a pending request to consume them for.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider::upload_testing {

inline constexpr double kNow = 1'800'000'000;

class UploadFolder {
 public:
  UploadFolder() {
    std::filesystem::create_directories(folder());
    ::chmod(support().c_str(), 0700);
    ::chmod(folder().c_str(), 0700);
  }

  std::filesystem::path support() const { return home_.path() / "Corvane Talvo"; }
  std::filesystem::path folder() const { return support() / "Browser Upload Authorizations"; }
  std::filesystem::path home() const { return home_.path(); }
  std::filesystem::path recordPath(const std::string& token) const { return folder() / (token + ".json"); }

  BrowserFileAuthorizations authorizations(double now = kNow) const {
    return BrowserFileAuthorizations(support(), [now] { return now; });
  }

  // A file of the home with `bytes`, by its path.
  std::string file(const std::string& name, const std::string& bytes = "contents") const {
    const auto path = home_.path() / name;
    foundation::testing::writeTestFile(path, bytes);
    return path.string();
  }

  void writeRecord(const std::string& token, const std::string& bytes, ::mode_t mode = 0600) const {
    foundation::testing::writeTestFile(recordPath(token), bytes);
    ::chmod(recordPath(token).c_str(), mode);
  }

 private:
  foundation::testing::TemporaryDirectory home_;
};

inline BrowserFileChooserBinding chooserBinding(bool isMultiple, std::string url = "https://forms.example/upload") {
  return BrowserFileChooserBinding{.identifier = "chooser-1",
                                   .invocationID = "invocation-1",
                                   .target = {"instance-1", "connection-1", 7},
                                   .sourceDocument = {"frame-1", "loader-1", std::move(url)},
                                   .backendDOMNodeID = 42,
                                   .isMultiple = isMultiple};
}

inline BrowserProgramFileResolutionRequest resolutionRequest(bool isMultiple) {
  return BrowserProgramFileResolutionRequest::make(chooserBinding(isMultiple),
                                                   foundation::JsonObject{{"fileChooserId", "chooser-1"}}, "subcall-1")
      .value();
}

// The record the main application writes for `request`, with the members a test changes.
struct RecordFields {
  foundation::Json schemaVersion = 1;
  std::string token;
  std::string resolutionID;
  std::string operationDigest;
  double issuedAt = kNow;
  double expiresAt = kNow + 300;
  std::vector<std::string> files;
};

inline std::string recordText(const RecordFields& fields) {
  foundation::JsonArray files;
  for (const auto& file : fields.files) files.emplace_back(file);
  return foundation::writeJson(foundation::JsonObject{{"schemaVersion", fields.schemaVersion},
                                                      {"token", fields.token},
                                                      {"resolutionID", fields.resolutionID},
                                                      {"operationDigest", fields.operationDigest},
                                                      {"issuedAt", fields.issuedAt},
                                                      {"expiresAt", fields.expiresAt},
                                                      {"files", std::move(files)}})
      .value();
}

inline RecordFields recordFor(const BrowserProgramFileResolutionRequest& request, std::string token,
                              std::vector<std::string> files) {
  return RecordFields{.token = std::move(token),
                      .resolutionID = request.resolutionID,
                      .operationDigest = request.operationDigest,
                      .files = std::move(files)};
}

}  // namespace browser_provider::upload_testing

#pragma once
// The folder of browser-upload authorisation records and what the application does with it: issue a
// record for the files a person picked, remove one by its token, prune the expired ones. The browser
// program provider finds the same folder and only reads (and consumes) records.
//
// The folder is <application support>/Browser Upload Authorizations, a directory of this user with no
// access for group and others; a record is <token>.json, created exclusively with mode 0600, written
// whole and flushed before its token is handed on. Issuing and pruning run on the main thread; removing
// may run beside them and touches only its own record.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "app/conversation/attachment_values/conversation_browser_upload_authorization_failure.hpp"

namespace wayfern {

struct ConversationBrowserUploadAuthorizationIssue {
  std::string token;
  std::vector<ConversationBrowserUploadAuthorizedFile> files;  // in selection order
};

// One selection as a record names it.
struct ConversationBrowserUploadValidatedSelection {
  std::string canonicalPath;
  std::string name;
  std::int64_t byteCount = 0;
};

class ConversationBrowserUploadAuthorizations {
 public:
  static constexpr const char* kFolderName = "Browser Upload Authorizations";
  static constexpr int kMaximumFileCount = 32;

  // `applicationSupport`: the application's folder in the user's data, none when the system names no
  // such folder. `wallSeconds`: the time in seconds since 1970, the clock the reader compares with.
  ConversationBrowserUploadAuthorizations(std::optional<std::filesystem::path> applicationSupport,
                                          std::function<double()> wallSeconds);

  std::expected<ConversationBrowserUploadAuthorizationIssue, ConversationBrowserUploadAuthorizationFailure> issue(
      const std::string& resolutionID, const std::string& operationDigest,
      const std::vector<ConversationAttachmentSelection>& selections, int maximumFileCount) const;
  // Deletes the token's record when it is still there; never fails.
  void remove(const std::string& token) const;

  // The folder when it exists and is this user's, closed to others; never creates it.
  std::optional<std::filesystem::path> directory() const;
  std::expected<std::filesystem::path, ConversationBrowserUploadAuthorizationFailure> createDirectory() const;

  // Deletes the well-formed records of `folder` that expired before `nowSeconds`; leaves anything else.
  static void pruneExpired(const std::filesystem::path& folder, double nowSeconds);
  static std::expected<ConversationBrowserUploadValidatedSelection, ConversationBrowserUploadAuthorizationFailure>
  validateSelection(const ConversationAttachmentSelection& selection);

 private:
  std::optional<std::filesystem::path> folder() const;

  std::optional<std::filesystem::path> applicationSupport_;
  std::function<double()> wallSeconds_;
};

// What the page's digest of an upload operation is: 64 lower-case hexadecimal digits.
bool isBrowserUploadOperationDigest(std::string_view text);

}  // namespace wayfern

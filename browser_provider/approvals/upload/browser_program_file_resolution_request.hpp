#pragma once
// One request for files the user picks for a page's file input, put to the user as a form whose answer
// carries only a one-time authorization token. Its digest ties the later upload to this chooser, this
// call and these arguments.
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "browser_provider/approvals/upload/browser_file_chooser_binding.hpp"
#include "browser_provider/approvals/upload/browser_program_resolved_upload_file.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

class BrowserFileAuthorizations;

struct BrowserProgramFileResolutionOutcome {
  struct Accepted {
    std::vector<BrowserProgramResolvedUploadFile> files;
    friend bool operator==(const Accepted&, const Accepted&) = default;
  };
  struct Declined {
    friend bool operator==(const Declined&, const Declined&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  std::variant<Accepted, Declined, Cancelled> value;
  friend bool operator==(const BrowserProgramFileResolutionOutcome&, const BrowserProgramFileResolutionOutcome&) = default;
};

struct BrowserProgramFileResolutionRequest {
  static constexpr std::string_view kMethod = "browser.fileChooser.setFiles";
  static constexpr std::int64_t kMaximumMultipleFileCount = 32;

  std::string resolutionID;  // fresh lowercase UUID
  std::string method;
  std::string programSubcallID;
  BrowserFileChooserBinding binding;
  std::string operationDigest;  // 64 lowercase hexadecimal digits
  std::string message;

  // `arguments` are the program's arguments of the call, unchanged. Fails only when they cannot be encoded.
  static std::expected<BrowserProgramFileResolutionRequest, BrowserProgramFailure> make(
      BrowserFileChooserBinding binding, const foundation::Json& arguments, std::string programSubcallID);

  // The params of the "elicitation/create" request.
  foundation::Json elicitationParams() const;
  // Reads the client's result; an accept consumes the token's authorization record.
  std::expected<BrowserProgramFileResolutionOutcome, BrowserProgramFailure> decodeElicitationResult(
      const foundation::Json& result, const BrowserFileAuthorizations& authorizations) const;

  friend bool operator==(const BrowserProgramFileResolutionRequest&, const BrowserProgramFileResolutionRequest&) = default;
};

}  // namespace browser_provider

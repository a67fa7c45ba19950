#pragma once
// The application's side of an upload form: once the user picked files for the page's file input, the
// application leaves a one-time record naming them in its "Browser Upload Authorizations" folder and
// answers the form with the record's token only. The client plays that part: the record carries the
// form's own resolution id and digest, the files' canonical paths and five minutes of life, and is
// written as the application writes it (a private folder, a new 0600 file written whole and flushed).
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace mcp_client {

inline constexpr std::string_view kUploadAuthorizationsFolderName = "Browser Upload Authorizations";

// The token of the record written for `files` (in the user's order) under `applicationSupport`, for the
// "elicitation/create" params `formParams` of a file form; `nowSeconds` is the wall clock's time since
// 1970. A refusal names its reason and writes nothing: "not-a-file-form", "form-request-invalid" (an id,
// digest or file count the application would refuse), "selection-invalid" (a file that is no readable
// regular file reached without a link, or one picked twice, or more files than the form allows),
// "directory-invalid" or "record-write-failed-<errno>".
std::expected<std::string, std::string> issueUploadAuthorization(const foundation::Json& formParams,
                                                                 const std::vector<std::string>& files,
                                                                 const std::filesystem::path& applicationSupport,
                                                                 double nowSeconds);

}  // namespace mcp_client

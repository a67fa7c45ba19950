#include "browser_provider/export/workspace/workspace_export_content.hpp"

#include <re2/re2.h>

#include "browser_provider/export/workspace/browser_workspace_document.hpp"
#include "browser_provider/export/workspace/workspace_export_script.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace browser_provider {

namespace {

// A reference-style definition whose target is a data URL in angle brackets, with the white space around
// it, at a line start. White space is Unicode's (U+0085 included); a line starts after a line feed only,
// so CR LF lines match and lines ended by a lone CR, a form feed or U+2028 do not begin a new one.
constexpr std::string_view kDataImageDefinition =
    R"((?m)^[\t-\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}]*)"
    R"(\[[^\]]+\]:[\t-\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}]*)"
    R"(<data:[^>]+>[\t-\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}]*\n?)";

const RE2& dataImageDefinition() {
  static const RE2 pattern{kDataImageDefinition};
  return pattern;
}

}  // namespace

std::expected<std::string, BrowserProgramFailure> workspaceExportExpression(std::string_view exportURL) {
  const auto json = encodedData(foundation::Json(std::string(exportURL)));
  if (!json || !foundation::text::isValidUTF8(*json)) {
    return std::unexpected(workspaceExportFailure("GSuite export URL serialization failed"));
  }
  return std::string(workspaceExportScript()) + "({exportUrl: " + *json +
         ", maximumBytes: " + std::to_string(kWorkspaceExportMaximumBytes) + "})";
}

std::expected<std::string, BrowserProgramFailure> parseWorkspaceExportResult(const foundation::Json& response) {
  if (response.ifObject() == nullptr) {
    return std::unexpected(workspaceExportFailure("GSuite export evaluation result invalid"));
  }
  const auto* result = response.find("result");
  const auto* type = result != nullptr ? result->findString("type") : nullptr;
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  const auto* members = value != nullptr ? value->ifObject() : nullptr;
  const auto* base64 = members != nullptr && members->size() == 1 ? value->findString("base64") : nullptr;
  if (response.find("exceptionDetails") != nullptr || type == nullptr || *type != "object" || base64 == nullptr) {
    return std::unexpected(workspaceExportFailure("Unable to export GSuite content for this tab"));
  }
  return *base64;
}

std::expected<std::string, BrowserProgramFailure> decodeWorkspaceExport(std::string_view base64,
                                                                        BrowserGSuiteExportFormat format) {
  const auto invalid = std::unexpected(workspaceExportFailure("GSuite export response Base64 invalid"));
  if (base64.empty() || base64.size() > kWorkspaceExportMaximumBase64 || base64.size() % 4 != 0) return invalid;
  auto bytes = foundation::base64Decode(base64);
  if (!bytes || bytes->size() > kWorkspaceExportMaximumBytes || foundation::base64Encode(*bytes) != base64) {
    return invalid;
  }
  if (format != BrowserGSuiteExportFormat::markdown) return std::move(*bytes);
  return withoutDataImageDefinitions(foundation::text::replacingInvalidUTF8(*bytes));
}

std::string withoutDataImageDefinitions(std::string_view markdown) {
  std::string text(markdown);
  RE2::GlobalReplace(&text, dataImageDefinition(), "");
  return std::string(foundation::text::trimmedWhiteSpace(text));
}

}  // namespace browser_provider

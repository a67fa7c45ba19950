// The browser provider's JSON value and failure evidence: any bytes either decode to a value that writes
// back to text decoding to the same value and the same bytes, or are refused; and a failure carrying the
// bytes as a text, or the value as forwarded evidence and target, always has evidence that writes as
// valid JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/json/json_text.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Evidence embeds a value a few levels down, so it is read back with room above the value's own bound.
void requireReadableEvidence(const browser_provider::BrowserProgramFailure& failure) {
  const auto text = browser_provider::encodedData(failure.evidenceJSON());
  require(text.has_value());
  require(foundation::readJson(*text, {.maximumDepth = 2 * browser_provider::kBrowserProgramJSONMaximumDepth})
              .has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using browser_provider::BrowserProgramFailure;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  requireReadableEvidence(BrowserProgramFailure::workerEvaluationFailed(std::string(bytes)));
  requireReadableEvidence(
      BrowserProgramFailure::withCleanupFailure(BrowserProgramFailure::mcpProtocolViolation(std::string(bytes)),
                                                std::string(bytes), BrowserProgramFailure::bridgeDisconnected()));
  const auto value = browser_provider::decodeBrowserProgramJSON(bytes);
  if (!value) return 0;
  const auto text = browser_provider::encodedData(*value);
  require(text.has_value());
  const auto again = browser_provider::decodeBrowserProgramJSON(*text);
  require(again.has_value() && *again == *value && browser_provider::encodedData(*again) == text);
  requireReadableEvidence(BrowserProgramFailure::forwardedBrowserFailure("browserProgram.unknownFailure", *value));
  requireReadableEvidence(BrowserProgramFailure::withCleanupFailure(
      BrowserProgramFailure::forwardedBrowserFailure("browserProgram.unknownFailure", *value), "stage",
      BrowserProgramFailure::actionApprovalStale("browser.page.click", "digest", "reason", *value)));
  return 0;
}

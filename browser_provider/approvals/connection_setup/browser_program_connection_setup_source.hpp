#pragma once
// The source window a connection setup is about, the page the user was on before preparation, and the
// invocation the setup belongs to.
#include <cstdint>
#include <optional>
#include <string>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserCompanionTurnSource;

struct BrowserProgramConnectionSetupSource {
  std::string activationID;
  std::string bundleIdentifier;
  std::uint32_t nativeWindowID = 0;
  std::int32_t processIdentifier = 0;
  friend bool operator==(const BrowserProgramConnectionSetupSource&, const BrowserProgramConnectionSetupSource&) = default;
};

struct BrowserProgramConnectionSetupPageEvidence {
  static constexpr std::size_t kMaximumTextBytes = 4'096;

  BrowserProgramConnectionSetupSource source;
  std::string title;  // at most 4,096 UTF-8 bytes
  std::string url;    // 1 to 4,096 UTF-8 bytes

  // From the source's Chrome window evidence when it is an "observed" object with a bounded string
  // "title" and "url"; nothing otherwise.
  static std::optional<BrowserProgramConnectionSetupPageEvidence> fromTurnSource(const BrowserCompanionTurnSource& source);
  // The evidence when it still belongs to `source` and its texts are within their bounds.
  static std::optional<BrowserProgramConnectionSetupPageEvidence> matchingSource(
      const std::optional<BrowserProgramConnectionSetupPageEvidence>& evidence,
      const std::optional<BrowserProgramConnectionSetupSource>& source);

  // {"status": "observed", "observationSource": "nativeWindowMetadata", "nativeWindowId", "windowTitle",
  // "url", "tabIdentityVerified": false}.
  BrowserProgramJSONValue jsonValue() const;

  friend bool operator==(const BrowserProgramConnectionSetupPageEvidence&,
                         const BrowserProgramConnectionSetupPageEvidence&) = default;
};

struct BrowserProgramConnectionSetupInvocationBinding {
  std::string runtimeGeneration;
  std::string threadID;
  std::string turnID;
  friend bool operator==(const BrowserProgramConnectionSetupInvocationBinding&,
                         const BrowserProgramConnectionSetupInvocationBinding&) = default;
};

}  // namespace browser_provider

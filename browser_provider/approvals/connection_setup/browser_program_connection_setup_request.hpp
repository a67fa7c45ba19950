#pragma once
// A connection setup the user is asked to let the main application perform (install, update or enable
// the extension in the target Chrome profile, or prepare the connection automatically), the form that
// asks, its answer, and the preparation context that travels with the prepared call's results and failures.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_source.hpp"
#include "browser_provider/targeting/installation/browser_chrome_installation_evidence.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

struct BrowserTurnSourceContextResolution;

struct BrowserProgramConnectionSetupOutcome {
  struct Completed {
    friend bool operator==(const Completed&, const Completed&) = default;
  };
  struct Declined {
    friend bool operator==(const Declined&, const Declined&) = default;
  };
  // The client declined because the setup failed, and said why.
  struct DeclinedWithFailure {
    std::string code;
    std::optional<std::string> details;
    friend bool operator==(const DeclinedWithFailure&, const DeclinedWithFailure&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  std::variant<Completed, Declined, DeclinedWithFailure, Cancelled> value;
  friend bool operator==(const BrowserProgramConnectionSetupOutcome&, const BrowserProgramConnectionSetupOutcome&) = default;
};

class BrowserProgramConnectionSetupRequest {
 public:
  static constexpr std::size_t kMaximumFailureCodeBytes = 256;
  static constexpr std::size_t kMaximumFailureDetailsBytes = 16'384;

  std::string setupID;  // lowercase UUID
  std::string method;
  std::string programSubcallID;
  BrowserProgramConnectionSetupTargetScope targetScope = BrowserProgramConnectionSetupTargetScope::general;
  std::optional<BrowserProgramConnectionSetupSource> source;  // present for sourceChrome
  BrowserProgramConnectionSetupInvocationBinding invocationBinding;
  std::string connectionInventoryDigest;
  std::string operationDigest;
  BrowserChromeInstallationEvidence installation;
  bool userInteraction = false;
  std::optional<BrowserProgramConnectionSetupPageEvidence> sourcePageBeforePreparation;

  // The object whose SHA-256 is the operation digest (schema 2, the source only for sourceChrome).
  BrowserProgramJSONValue operationBinding() const;
  // With the identifier rules checked (the setup id a UUID in lower case, the program sub-call id and the
  // runtime generation UUIDs, the inventory digest a lowercase SHA-256, a source exactly for sourceChrome),
  // `operationDigest` set from the binding; else workerProtocolViolation "browser setup request binding invalid".
  std::expected<void, BrowserProgramFailure> bindOperation();

  // The params of the "elicitation/create" request.
  BrowserProgramJSONValue elicitationParams() const;
  // Every refusal is browserSetupResponseInvalid with its evidence and no RPC code or message.
  std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure> decodeElicitationResult(
      const BrowserProgramJSONValue& result) const;

  // Whether this request belongs to the turn: the same invocation, and for sourceChrome the same source
  // window available, for general no source available.
  bool matches(const BrowserTurnSourceContextResolution& resolution, std::string_view runtimeGeneration,
               std::string_view threadID, std::string_view turnID) const;

  // What the prepared call's results and failures say about the setup before it.
  BrowserProgramJSONValue preparationContext() const;
  // `result` with "preparationContext" added when it is an object; any other value unchanged.
  BrowserProgramJSONValue attachPreparationContext(BrowserProgramJSONValue result) const;
  // The failure with the same code, its details carrying "preparationContext"; a cancellation unchanged.
  BrowserProgramFailure decoratePreparationFailure(const BrowserProgramFailure& failure) const;
  // "browserProgram.connectionPreparationFailed" for a setup the client reported failed.
  BrowserProgramFailure connectionPreparationFailure(std::string_view nativeFailureCode,
                                                     const std::optional<std::string>& nativeFailureDetails) const;

  friend bool operator==(const BrowserProgramConnectionSetupRequest&, const BrowserProgramConnectionSetupRequest&) = default;
};

// True as soon as one byte is not an ASCII letter, digit, "-", "." or "_"; false for the empty text.
bool containsNonCodeCharacter(std::string_view text);

}  // namespace browser_provider

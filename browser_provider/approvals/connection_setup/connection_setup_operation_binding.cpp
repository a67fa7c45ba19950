// What a setup request's operation digest names: the request's invocation, scope, source, installation
// evidence and the connections visible when it was made.
#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using Scope = BrowserProgramConnectionSetupTargetScope;

bool isUUID(std::string_view text) { return foundation::Uuid::parse(text).has_value(); }

}  // namespace

BrowserProgramJSONValue BrowserProgramConnectionSetupRequest::operationBinding() const {
  foundation::JsonObject binding{
      {"installation", installation.jsonValue()},
      {"userInteraction", userInteraction},
      {"schemaVersion", 2},
      {"setupId", setupID},
      {"method", method},
      {"programSubcallId", programSubcallID},
      {"targetScope", wireForm(targetScope)},
      {"connectionInventoryDigest", connectionInventoryDigest},
      {"invocation", foundation::JsonObject{{"runtimeGeneration", invocationBinding.runtimeGeneration},
                                            {"threadId", invocationBinding.threadID},
                                            {"turnId", invocationBinding.turnID}}}};
  if (source) {
    binding.emplace("source", foundation::JsonObject{{"activationId", source->activationID},
                                                     {"bundleIdentifier", source->bundleIdentifier},
                                                     {"nativeWindowId", static_cast<std::uint64_t>(source->nativeWindowID)},
                                                     {"processId", source->processIdentifier}});
  }
  return binding;
}

std::expected<void, BrowserProgramFailure> BrowserProgramConnectionSetupRequest::bindOperation() {
  const auto invalid = [] {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("browser setup request binding invalid"));
  };
  if (!foundation::Uuid::isLowercaseText(setupID) || !isUUID(programSubcallID) ||
      !isUUID(invocationBinding.runtimeGeneration) || !foundation::isSha256Hex(connectionInventoryDigest) ||
      source.has_value() != (targetScope == Scope::sourceChrome)) {
    return invalid();
  }
  const auto encoded = encodedData(operationBinding());
  if (!encoded) return invalid();
  operationDigest = foundation::sha256Hex(*encoded);
  return {};
}

}  // namespace browser_provider

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

#include "foundation/text/failure_text.hpp"

#include <utility>

namespace wayfern {
namespace {

using Failure = VadedAppServerFailure;

// Adds the evidence of one payload shape, labelled by its field names.
struct EvidenceWriter {
  foundation::FailureText& text;

  void operator()(const std::monostate&) const {}
  void operator()(const Failure::FailureCode& e) const { text.text("code", e.code); }
  void operator()(const Failure::Path& e) const { text.text("path", e.path); }
  void operator()(const Failure::Reason& e) const { text.text("reason", e.reason); }
  void operator()(const Failure::RelativePath& e) const { text.text("relativePath", e.relativePath); }
  void operator()(const Failure::RelativePathReason& e) const {
    text.text("relativePath", e.relativePath).text("reason", e.reason);
  }
  void operator()(const Failure::Mismatch& e) const { text.text("expected", e.expected).text("actual", e.actual); }
  void operator()(const Failure::FileDigestMismatch& e) const {
    text.text("relativePath", e.relativePath).text("expected", e.expected).text("actual", e.actual);
  }
  void operator()(const Failure::FieldMismatch& e) const {
    text.text("field", e.field).text("expected", e.expected).text("actual", e.actual);
  }
  void operator()(const Failure::PathReason& e) const { text.text("path", e.path).text("reason", e.reason); }
  void operator()(const Failure::ExitStatus& e) const { text.integer("status", e.status); }
  void operator()(const Failure::ProcessIdentifier& e) const { text.integer("processIdentifier", e.processIdentifier); }
  void operator()(const Failure::VersionProbeTimeout& e) const {
    text.integer("processIdentifier", e.processIdentifier).boolean("exited", e.exited);
  }
  void operator()(const Failure::PathErrorCode& e) const { text.text("path", e.path).integer("code", e.code); }
  void operator()(const Failure::PathSystemError& e) const { text.text("path", e.path).integer("code", e.code); }
  void operator()(const Failure::SystemError& e) const { text.integer("code", e.code); }
  void operator()(const VadedProtocolFailure& e) const { text.raw("", e.qualifiedText()); }
  void operator()(const VadedClientFailure& e) const { text.raw("", e.qualifiedText()); }
  void operator()(const Failure::InvalidField& e) const { text.text("field", e.field).text("actual", e.actual); }
};

}  // namespace

VadedAppServerFailure::VadedAppServerFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(VadedAppServerFailure, Payload);

VadedAppServerFailure VadedAppServerFailure::ownedBrowserRuntimeFailed(std::string code) {
  return {Case::ownedBrowserRuntimeFailed, FailureCode{std::move(code)}};
}
VadedAppServerFailure VadedAppServerFailure::runtimeResourceRootMissing(std::string path) {
  return {Case::runtimeResourceRootMissing, Path{std::move(path)}};
}
VadedAppServerFailure VadedAppServerFailure::runtimeLockMissing(std::string path) {
  return {Case::runtimeLockMissing, Path{std::move(path)}};
}
VadedAppServerFailure VadedAppServerFailure::runtimeLockDigestMismatch(std::string expected, std::string actual) {
  return {Case::runtimeLockDigestMismatch, Mismatch{std::move(expected), std::move(actual)}};
}
VadedAppServerFailure VadedAppServerFailure::packageRootMissing(std::string path) {
  return {Case::packageRootMissing, Path{std::move(path)}};
}
VadedAppServerFailure VadedAppServerFailure::packageEnumerationFailed(std::string reason) {
  return {Case::packageEnumerationFailed, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::packageFileMissing(std::string relativePath) {
  return {Case::packageFileMissing, RelativePath{std::move(relativePath)}};
}
VadedAppServerFailure VadedAppServerFailure::unexpectedPackageEntry(std::string relativePath) {
  return {Case::unexpectedPackageEntry, RelativePath{std::move(relativePath)}};
}
VadedAppServerFailure VadedAppServerFailure::packageEntryInvalid(std::string relativePath) {
  return {Case::packageEntryInvalid, RelativePath{std::move(relativePath)}};
}
VadedAppServerFailure VadedAppServerFailure::packageFileReadFailed(std::string relativePath, std::string reason) {
  return {Case::packageFileReadFailed, RelativePathReason{std::move(relativePath), std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::packageFileDigestMismatch(std::string relativePath, std::string expected, std::string actual) {
  return {Case::packageFileDigestMismatch, FileDigestMismatch{std::move(relativePath), std::move(expected), std::move(actual)}};
}
VadedAppServerFailure VadedAppServerFailure::packageMetadataMismatch(std::string field, std::string expected, std::string actual) {
  return {Case::packageMetadataMismatch, FieldMismatch{std::move(field), std::move(expected), std::move(actual)}};
}
VadedAppServerFailure VadedAppServerFailure::codeSignatureInvalid(std::string relativePath, std::string reason) {
  return {Case::codeSignatureInvalid, RelativePathReason{std::move(relativePath), std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::hardenedRuntimeMissing(std::string relativePath) {
  return {Case::hardenedRuntimeMissing, RelativePath{std::move(relativePath)}};
}
VadedAppServerFailure VadedAppServerFailure::versionProbeLaunchFailed(std::string reason) {
  return {Case::versionProbeLaunchFailed, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::versionProbeExited(std::int32_t status) {
  return {Case::versionProbeExited, ExitStatus{status}};
}
VadedAppServerFailure VadedAppServerFailure::versionProbeTimedOut(std::int32_t processIdentifier, bool exited) {
  return {Case::versionProbeTimedOut, VersionProbeTimeout{processIdentifier, exited}};
}
VadedAppServerFailure VadedAppServerFailure::versionMismatch(std::string expected, std::string actual) {
  return {Case::versionMismatch, Mismatch{std::move(expected), std::move(actual)}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayExecutableInvalid(std::string path, std::string reason) {
  return {Case::responsesRelayExecutableInvalid, PathReason{std::move(path), std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayVersionProbeFailed(std::string reason) {
  return {Case::responsesRelayVersionProbeFailed, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayVersionProbeExited(std::int32_t status) {
  return {Case::responsesRelayVersionProbeExited, ExitStatus{status}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayVersionProbeTimedOut(std::int32_t processIdentifier) {
  return {Case::responsesRelayVersionProbeTimedOut, ProcessIdentifier{processIdentifier}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayLaunchFailed(std::string reason) {
  return {Case::responsesRelayLaunchFailed, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayReadinessInvalid(std::string reason) {
  return {Case::responsesRelayReadinessInvalid, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayExited(std::int32_t status) {
  return {Case::responsesRelayExited, ExitStatus{status}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayTerminationTimedOut(std::int32_t processIdentifier) {
  return {Case::responsesRelayTerminationTimedOut, ProcessIdentifier{processIdentifier}};
}
VadedAppServerFailure VadedAppServerFailure::productCredentialSynchronizationFailed(std::string code) {
  return {Case::productCredentialSynchronizationFailed, FailureCode{std::move(code)}};
}
VadedAppServerFailure VadedAppServerFailure::vadedHomePreparationFailed(std::string path, std::string reason) {
  return {Case::vadedHomePreparationFailed, PathReason{std::move(path), std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::agentModelCatalogSourceMissing(std::string path) {
  return {Case::agentModelCatalogSourceMissing, Path{std::move(path)}};
}
VadedAppServerFailure VadedAppServerFailure::agentModelCatalogReadFailed(std::string path, std::int64_t code) {
  return {Case::agentModelCatalogReadFailed, PathErrorCode{std::move(path), code}};
}
VadedAppServerFailure VadedAppServerFailure::agentModelCatalogDecodingFailed(std::string path) {
  return {Case::agentModelCatalogDecodingFailed, Path{std::move(path)}};
}
VadedAppServerFailure VadedAppServerFailure::agentModelCatalogWriteFailed(std::string path, std::int64_t code) {
  return {Case::agentModelCatalogWriteFailed, PathErrorCode{std::move(path), code}};
}
VadedAppServerFailure VadedAppServerFailure::ownershipLockOpenFailed(std::string path, std::int32_t code) {
  return {Case::ownershipLockOpenFailed, PathSystemError{std::move(path), code}};
}
VadedAppServerFailure VadedAppServerFailure::ownershipLockFailed(std::string path, std::int32_t code) {
  return {Case::ownershipLockFailed, PathSystemError{std::move(path), code}};
}
VadedAppServerFailure VadedAppServerFailure::ownershipProcessListFailed(std::int32_t code) {
  return {Case::ownershipProcessListFailed, SystemError{code}};
}
VadedAppServerFailure VadedAppServerFailure::processLaunchFailed(std::string reason) {
  return {Case::processLaunchFailed, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::processExited(std::int32_t status) {
  return {Case::processExited, ExitStatus{status}};
}
VadedAppServerFailure VadedAppServerFailure::standardInputWriteFailed(std::string reason) {
  return {Case::standardInputWriteFailed, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::standardOutputReadFailed(std::int32_t code) {
  return {Case::standardOutputReadFailed, SystemError{code}};
}
VadedAppServerFailure VadedAppServerFailure::unexpectedFailure(std::string reason) {
  return {Case::unexpectedFailure, Reason{std::move(reason)}};
}
VadedAppServerFailure VadedAppServerFailure::protocolFailure(VadedProtocolFailure failure) {
  return {Case::protocolFailure, std::move(failure)};
}
VadedAppServerFailure VadedAppServerFailure::clientFailure(VadedClientFailure failure) {
  return {Case::clientFailure, std::move(failure)};
}
VadedAppServerFailure VadedAppServerFailure::initializeResponseInvalid(std::string field, std::string actual) {
  return {Case::initializeResponseInvalid, InvalidField{std::move(field), std::move(actual)}};
}
VadedAppServerFailure VadedAppServerFailure::unsupportedArchitecture() {
  return {Case::unsupportedArchitecture, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::packageMetadataUnreadable() {
  return {Case::packageMetadataUnreadable, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayVersionMismatch() {
  return {Case::responsesRelayVersionMismatch, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayAlreadyRunning() {
  return {Case::responsesRelayAlreadyRunning, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::responsesRelayReadinessTimedOut() {
  return {Case::responsesRelayReadinessTimedOut, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::agentModelCatalogInvalid() {
  return {Case::agentModelCatalogInvalid, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::ownershipAlreadyHeld() {
  return {Case::ownershipAlreadyHeld, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::ownershipHeldByActiveApplication() {
  return {Case::ownershipHeldByActiveApplication, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::existingEngineUsingHome() {
  return {Case::existingEngineUsingHome, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::alreadyRunning() {
  return {Case::alreadyRunning, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::notRunning() {
  return {Case::notRunning, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::standardOutputClosed() {
  return {Case::standardOutputClosed, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::handshakeTimedOut() {
  return {Case::handshakeTimedOut, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::terminationTimedOut() {
  return {Case::terminationTimedOut, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::operationCancelled() {
  return {Case::operationCancelled, std::monostate{}};
}
VadedAppServerFailure VadedAppServerFailure::previousCleanupTimedOut() {
  return {Case::previousCleanupTimedOut, std::monostate{}};
}

static_assert(VadedAppServerFailure::kCaseCount == foundation::caseCount<VadedAppServerFailure::Case>);

std::string_view VadedAppServerFailure::code() const { return foundation::caseName(kind_); }

std::string VadedAppServerFailure::plainText() const {
  foundation::FailureText text(code());
  std::visit(EvidenceWriter{text}, payload_);
  return text.plain();
}

std::string VadedAppServerFailure::qualifiedText() const {
  return foundation::qualifiedText("VadedAppServerFailure", plainText());
}

}  // namespace wayfern

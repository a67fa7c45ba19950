#pragma once
// What the cases of BrowserProgramFailure carry, one record per shape; cases of one shape share it.
// Targets, created tabs and the values of a debugger preparation failure are JSON values. The records
// of page operations are in page_failure_payloads.hpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "browser_provider/values/failure/browser_program_resource.hpp"
#include "browser_provider/values/failure/failure_kinds.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

class BrowserProgramFailure;

// A failure held by another: shared and immutable, so a chain of any depth has a fixed-size outer
// value; compared by the failure it holds.
class BoxedBrowserProgramFailure {
 public:
  explicit BoxedBrowserProgramFailure(BrowserProgramFailure failure);
  const BrowserProgramFailure& operator*() const { return *failure_; }
  const BrowserProgramFailure* operator->() const { return failure_.get(); }
  friend bool operator==(const BoxedBrowserProgramFailure& a, const BoxedBrowserProgramFailure& b);

 private:
  std::shared_ptr<const BrowserProgramFailure> failure_;
};

// Where a wrapped failure happened: in an exchange with the connection broker (whether the request had
// been written completely before it), or in a cleanup step that failed after it.
struct BrowserConnectionBrokerContext {
  std::string operation;
  bool requestFullyWritten = false;
  friend bool operator==(const BrowserConnectionBrokerContext&, const BrowserConnectionBrokerContext&) = default;
};
struct BrowserCleanupContext {
  std::string stage;
  BoxedBrowserProgramFailure failure;
  friend bool operator==(const BrowserCleanupContext&, const BrowserCleanupContext&) = default;
};
using BrowserProgramFailureContext = std::variant<BrowserConnectionBrokerContext, BrowserCleanupContext>;

struct ContextualFailurePayload {
  BoxedBrowserProgramFailure cause;
  BrowserProgramFailureContext context;
  friend bool operator==(const ContextualFailurePayload&, const ContextualFailurePayload&) = default;
};

struct ResourceLimitPayload {
  BrowserProgramResource resource;
  std::uint64_t maximum = 0;
  friend bool operator==(const ResourceLimitPayload&, const ResourceLimitPayload&) = default;
};
struct ForwardedFailurePayload {
  std::string code;
  BrowserProgramJSONValue evidence;
  friend bool operator==(const ForwardedFailurePayload&, const ForwardedFailurePayload&) = default;
};
struct ZurireviErrorPayload {
  std::string code;
  std::string message;
  friend bool operator==(const ZurireviErrorPayload&, const ZurireviErrorPayload&) = default;
};
struct MethodEvidencePayload {
  std::string method;
  std::string evidence;
  friend bool operator==(const MethodEvidencePayload&, const MethodEvidencePayload&) = default;
};
struct TabNewFailurePayload {
  BrowserTabNewFailureKind kind;
  std::string evidence;
  bool createDispatched = false;
  std::optional<BrowserProgramJSONValue> createdTarget;
  friend bool operator==(const TabNewFailurePayload&, const TabNewFailurePayload&) = default;
};
struct TabCloseFailurePayload {
  BrowserTabCloseFailureKind kind;
  std::string evidence;
  bool closeDispatched = false;
  friend bool operator==(const TabCloseFailurePayload&, const TabCloseFailurePayload&) = default;
};
struct DownloadFailurePayload {
  BrowserDownloadFailureKind kind;
  std::string evidence;
  BrowserProgramJSONValue target;
  bool downloadStarted = false;
  std::optional<std::int64_t> downloadID;
  friend bool operator==(const DownloadFailurePayload&, const DownloadFailurePayload&) = default;
};
struct FileUploadFailurePayload {
  BrowserFileUploadFailureKind kind;
  std::string evidence;
  BrowserProgramJSONValue target;
  bool fileInputDispatched = false;
  friend bool operator==(const FileUploadFailurePayload&, const FileUploadFailurePayload&) = default;
};
struct DialogFailurePayload {
  BrowserDialogFailureKind kind;
  std::string evidence;
  BrowserProgramJSONValue target;
  bool responseDispatched = false;
  friend bool operator==(const DialogFailurePayload&, const DialogFailurePayload&) = default;
};
struct CommandInterruptedPayload {
  std::string operation;
  std::string event;
  friend bool operator==(const CommandInterruptedPayload&, const CommandInterruptedPayload&) = default;
};
struct DebuggerPreparationCleanupPayload {
  BrowserProgramJSONValue primary;
  BrowserProgramJSONValue cleanup;
  friend bool operator==(const DebuggerPreparationCleanupPayload&, const DebuggerPreparationCleanupPayload&) = default;
};
struct DebuggerCommandFailurePayload {
  std::string command;
  std::string code;
  std::string message;
  friend bool operator==(const DebuggerCommandFailurePayload&, const DebuggerCommandFailurePayload&) = default;
};
struct ByteCountLimitPayload {
  std::uint64_t observedBytes = 0;
  std::uint64_t maximumBytes = 0;
  friend bool operator==(const ByteCountLimitPayload&, const ByteCountLimitPayload&) = default;
};
struct SetupResponseInvalidPayload {
  std::string evidence;
  std::optional<std::int64_t> rpcCode;
  std::optional<std::string> rpcMessage;
  friend bool operator==(const SetupResponseInvalidPayload&, const SetupResponseInvalidPayload&) = default;
};
struct SetupDecisionPayload {
  BrowserProgramConnectionSetupTargetScope targetScope;
  std::string operationDigest;
  friend bool operator==(const SetupDecisionPayload&, const SetupDecisionPayload&) = default;
};
struct SetupNotObservedPayload {
  BrowserProgramConnectionSetupTargetScope targetScope;
  std::string operationDigest;
  std::string connectionInventoryDigest;
  friend bool operator==(const SetupNotObservedPayload&, const SetupNotObservedPayload&) = default;
};
struct RefusedOperationPayload {
  std::string method;
  std::string operationDigest;
  BrowserProgramJSONValue target;
  friend bool operator==(const RefusedOperationPayload&, const RefusedOperationPayload&) = default;
};
struct OperationReasonPayload {
  std::string method;
  std::string operationDigest;
  std::string reason;
  BrowserProgramJSONValue target;
  friend bool operator==(const OperationReasonPayload&, const OperationReasonPayload&) = default;
};
struct DiscoveryFailurePayload {
  std::string path;
  std::string reason;
  friend bool operator==(const DiscoveryFailurePayload&, const DiscoveryFailurePayload&) = default;
};
struct SocketOperationPayload {
  std::string operation;
  std::int32_t code = 0;
  friend bool operator==(const SocketOperationPayload&, const SocketOperationPayload&) = default;
};
}  // namespace browser_provider

#pragma once
// Why resolving a thread's application, or an application's workspace folders, failed.
#include <cstdint>
#include <string>
#include <variant>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/location_failure.hpp"

namespace wayfern {

class ConversationHistoryWorkspaceResolutionFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    storageUnavailable,                    // the workspaces root could not be located at start-up
    directoryReadFailed,                   // errno of a failed listing or entry read
    nonDirectoryEntry,                     // the entry's last path component
    workspaceEscapesApplicationDirectory,  // the entry's last path component
    workspaceLayoutInvalid,                // the path relative to the root
    applicationIdentifierInvalid           // the component and why it is no identifier
  );
  struct InvalidIdentifier {
    std::string component;
    ConversationHistoryApplicationIdentifierFailure failure;
    friend bool operator==(const InvalidIdentifier&, const InvalidIdentifier&) = default;
  };
  using Payload = std::variant<platform::LocationFailure, std::int64_t, std::string, InvalidIdentifier>;

  static ConversationHistoryWorkspaceResolutionFailure storageUnavailable(platform::LocationFailure failure) {
    return {Case::storageUnavailable, std::move(failure)};
  }
  static ConversationHistoryWorkspaceResolutionFailure directoryReadFailed(std::int64_t code) {
    return {Case::directoryReadFailed, code};
  }
  static ConversationHistoryWorkspaceResolutionFailure nonDirectoryEntry(std::string name) {
    return {Case::nonDirectoryEntry, std::move(name)};
  }
  static ConversationHistoryWorkspaceResolutionFailure workspaceEscapesApplicationDirectory(std::string name) {
    return {Case::workspaceEscapesApplicationDirectory, std::move(name)};
  }
  static ConversationHistoryWorkspaceResolutionFailure workspaceLayoutInvalid(std::string relativePath) {
    return {Case::workspaceLayoutInvalid, std::move(relativePath)};
  }
  static ConversationHistoryWorkspaceResolutionFailure applicationIdentifierInvalid(
      std::string component, ConversationHistoryApplicationIdentifierFailure failure) {
    return {Case::applicationIdentifierInvalid, InvalidIdentifier{std::move(component), failure}};
  }

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const ConversationHistoryWorkspaceResolutionFailure&,
                         const ConversationHistoryWorkspaceResolutionFailure&) = default;

 private:
  ConversationHistoryWorkspaceResolutionFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern

#pragma once
// Why a pasted-text record could not be stored, described or restored: one of the store's own checks,
// or a file-system or decoding error passed on as the system described it.
#include <optional>
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationPastedTextStoreFailure,
  invalidRequest,
  invalidFile,
  tooLargeToRestore,
  contentChanged
);

struct ConversationPastedTextStoreError {
  std::optional<ConversationPastedTextStoreFailure> failure;  // none: `description` is a system error's
  std::string description;

  static ConversationPastedTextStoreError of(ConversationPastedTextStoreFailure failure) {
    return {failure, std::string(foundation::caseName(failure))};
  }
  static ConversationPastedTextStoreError system(std::string description) { return {std::nullopt, std::move(description)}; }
  // What the page is told: the case name of a store failure, else the error's description.
  const std::string& reason() const { return description; }
  friend bool operator==(const ConversationPastedTextStoreError&, const ConversationPastedTextStoreError&) = default;
};

}  // namespace wayfern

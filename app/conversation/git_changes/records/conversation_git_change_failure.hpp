#pragma once
// The failures of the git changes of a turn, and the code each one shows the page. Only a code reaches
// the page; git's own error text stays here for logs.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationGitChangeFailureKind, patchConflict, gitFailed, invalidRequest, invalidHistory,
                      turnNotFound, activeTurn, noChanges, notGitRepository, outsideRepository, unsupportedFile,
                      resourceLimit, filesChanged, expiredPreparation, operationInProgress, outcomeUnknown)

struct ConversationGitChangeFailure {
  ConversationGitChangeFailureKind kind;
  std::string gitErrorOutput;  // patchConflict and gitFailed only

  ConversationGitChangeFailure(ConversationGitChangeFailureKind failureKind) : kind(failureKind) {}  // NOLINT: a case reads as its failure
  ConversationGitChangeFailure(ConversationGitChangeFailureKind failureKind, std::string errorOutput)
      : kind(failureKind), gitErrorOutput(std::move(errorOutput)) {}

  std::string_view code() const;
  std::string describe() const;
  friend bool operator==(const ConversationGitChangeFailure&, const ConversationGitChangeFailure&) = default;
};

// Any error of the feature: one of ours, or another layer's (a git run that could not be made, a file
// operation, a runtime request, a decoding failure) carried as its description.
class ConversationGitChangeError {
 public:
  ConversationGitChangeError(ConversationGitChangeFailure failure) : failure_(std::move(failure)) {}  // NOLINT
  ConversationGitChangeError(ConversationGitChangeFailureKind kind) : failure_(ConversationGitChangeFailure(kind)) {}  // NOLINT
  static ConversationGitChangeError other(std::string description) {
    return ConversationGitChangeError(std::nullopt, std::move(description));
  }

  const std::optional<ConversationGitChangeFailure>& failure() const { return failure_; }
  bool is(ConversationGitChangeFailureKind kind) const { return failure_ && failure_->kind == kind; }
  std::string describe() const;
  friend bool operator==(const ConversationGitChangeError&, const ConversationGitChangeError&) = default;

 private:
  ConversationGitChangeError(std::optional<ConversationGitChangeFailure> failure, std::string description)
      : failure_(std::move(failure)), description_(std::move(description)) {}

  std::optional<ConversationGitChangeFailure> failure_;
  std::string description_;
};

// The code the page receives: the case name of the page-visible failures, "unavailable" for the rest
// and for every error of another layer.
std::string conversationGitChangeFailureCode(const ConversationGitChangeError& error);

}  // namespace wayfern

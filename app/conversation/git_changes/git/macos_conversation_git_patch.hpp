#pragma once
// Turns the agent runtime's report of one file change into a patch in git's extended unified-diff form,
// for one repository: paths become repository-relative (never leaving the repository or touching git's
// own data) and are always written quoted. Pure computation: no program, no file.
#include <expected>
#include <string>
#include <string_view>

#include "app/conversation/git_changes/records/conversation_git_change_failure.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"

namespace wayfern {

struct MacOSConversationGitPatch {
  std::string repository;  // the top folder, absolute and standardised
  std::string cwd;         // relative change paths are resolved against it

  // A change's path as a path inside the repository: outsideRepository or unsupportedFile otherwise.
  std::expected<std::string, ConversationGitChangeFailure> relativePath(std::string_view path) const;
  // The patch of one change; fails as relativePath does, or with invalidHistory.
  std::expected<std::string, ConversationGitChangeFailure> text(const ConversationRuntimeFileChange& change) const;
  // Double quotes around the bytes: '"' and '\' escaped, printable ASCII as is, every other byte in octal.
  static std::string quotedPath(std::string_view path);
};

// A change path resolved against `cwd` when relative, then standardised lexically (links are not
// followed); the rule the whole git-change feature uses for the runtime's paths.
std::string resolvedConversationChangePath(std::string_view path, std::string_view cwd);

}  // namespace wayfern

#pragma once
// The application's owner of the agent's personal instructions: "AGENTS.md" in the agent home, which a
// present "AGENTS.override.md" beside it overrides. It writes the built-in default once, reads the
// effective instructions by one rule for every caller, and saves the user's edits without losing a
// change someone else made meanwhile: saves are serialised with every other coordinating writer by an
// open-file-description lock on a lock file in the home, and the text the editor started from is
// compared before the write and the new text after it, for writers that do not coordinate.
//
// Every call blocks on the file system: callers run it on the blocking executor.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/agent_tools/personalization/agent_personalization_failure.hpp"

namespace wayfern {

// The built-in "AGENTS.md" (1,408 UTF-8 bytes).
std::string_view defaultGlobalInstructions();

class MacOSAgentPersonalizationStore {
 public:
  static constexpr std::size_t kGlobalInstructionsByteLimit = 32'768;
  static constexpr std::string_view kGlobalInstructionsFileName = "AGENTS.md";
  static constexpr std::string_view kOverrideFileName = "AGENTS.override.md";
  // The lock every coordinating writer of "AGENTS.md" takes.
  static constexpr std::string_view kLockFileName = ".AGENTS.md.lock";
  // A save holds the lock for a few milliseconds; a holder that keeps it longer fails the save.
  static constexpr std::chrono::milliseconds kDefaultLockWait{2'000};

  explicit MacOSAgentPersonalizationStore(std::filesystem::path vadedHomeURL,
                                          std::chrono::milliseconds lockWait = kDefaultLockWait);

  const std::filesystem::path& vadedHomeURL() const { return vadedHomeURL_; }
  std::filesystem::path globalInstructionsFile() const { return vadedHomeURL_ / kGlobalInstructionsFileName; }
  std::filesystem::path overrideFile() const { return vadedHomeURL_ / kOverrideFileName; }

  // Creates the home (missing directories 0700) and, when no "AGENTS.md" exists, the default one (0600),
  // never replacing a file made meanwhile. An existing "AGENTS.md" is never touched.
  std::expected<void, AgentPersonalizationError> ensureDefaultGlobalInstructions() const;

  // The effective instructions: `overridden` while the override exists, else the text of "AGENTS.md";
  // a missing or unreadable file is `io`, one over `maximumBytes` `tooLarge`, bytes not UTF-8 `invalidText`.
  std::expected<std::string, AgentPersonalizationError> readEffectiveGlobalInstructions(std::size_t maximumBytes) const;

  // Replaces "AGENTS.md" by `text` when it still holds `expected`: `tooLarge` before any file access,
  // `overridden` when the override exists before or after the write, `conflict` when the file holds
  // another text before the write or right after it, `invalidText` when it is not UTF-8, `io` otherwise.
  std::expected<void, AgentPersonalizationError> saveGlobalInstructions(std::string_view text, std::string_view expected) const;

 private:
  std::filesystem::path vadedHomeURL_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace wayfern

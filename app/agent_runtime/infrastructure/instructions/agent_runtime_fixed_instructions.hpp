#pragma once
// The application's skill documents: each is loaded from the resource root, checked against the
// identity it must declare in its front matter and fingerprinted, so that the developer
// instructions can point the model at the exact revision it has to read before using a tool.
#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions_failure.hpp"
#include "app/agent_runtime/infrastructure/instructions/skill_document_reader.hpp"

namespace wayfern {

class AgentRuntimeFixedInstructions {
 public:
  // In load order.
  enum class Kind { presentation, computer, watch, browser };
  static constexpr std::array<Kind, 4> kAllKinds = {Kind::presentation, Kind::computer, Kind::watch,
                                                    Kind::browser};

  // "corvane-talvo-presentation-v1", "corvane-talvo-computer-v1", ...
  static std::string_view rawValue(Kind kind);
  // Only an exact raw value gives a kind.
  static std::optional<Kind> kindFromRawValue(std::string_view rawValue);
  // The file in the resource root: "PresentationSkill.md", "SKILL.md", "WatchSkill.md", "BrowserSkill.md".
  static std::string_view resourceFileName(Kind kind);
  // When the model must have read the skill, as the required-skill block words it.
  static std::string_view usagePhrase(Kind kind);

  using Loaded = std::expected<AgentRuntimeFixedInstructions, AgentRuntimeFixedInstructionsFailure>;

  // Loads `fileName` under `resourceRoot` as the skill named `rawValue`.
  static Loaded load(std::string_view rawValue, std::string_view fileName, const std::filesystem::path& resourceRoot,
                     const SkillDocumentReader& reader = SkillDocumentReader::system());
  // The four kinds in load order; the first failure wins and nothing loaded before it is kept.
  static std::expected<std::vector<AgentRuntimeFixedInstructions>, AgentRuntimeFixedInstructionsFailure> loadAll(
      const std::filesystem::path& resourceRoot, const SkillDocumentReader& reader = SkillDocumentReader::system());

  Kind kind() const { return kind_; }
  // The body after the front matter, trimmed of white space at both ends; never empty.
  const std::string& text() const { return text_; }
  // SHA-256 of the file's bytes, 64 lowercase hexadecimal digits.
  const std::string& revision() const { return revision_; }
  // The absolute, lexically standardized path of the file.
  const std::filesystem::path& resourceURL() const { return resourceURL_; }
  // That path as one JSON string, quotes included, every "/" written "\/".
  const std::string& resourcePathJSON() const { return resourcePathJSON_; }

  // The block of the developer instructions that names this skill's revision and path and tells the
  // model to read all of it before the first relevant operation.
  std::string requiredSkillInstructions() const;

  friend bool operator==(const AgentRuntimeFixedInstructions&, const AgentRuntimeFixedInstructions&) = default;

 private:
  AgentRuntimeFixedInstructions(Kind kind, std::string text, std::string revision, std::filesystem::path resourceURL,
                                std::string resourcePathJSON)
      : kind_(kind),
        text_(std::move(text)),
        revision_(std::move(revision)),
        resourceURL_(std::move(resourceURL)),
        resourcePathJSON_(std::move(resourcePathJSON)) {}

  Kind kind_;
  std::string text_;
  std::string revision_;
  std::filesystem::path resourceURL_;
  std::string resourcePathJSON_;
};

// One loader per kind, each loading the kind's file under `resourceRoot`.
AgentRuntimeFixedInstructions::Loaded loadPresentation(
    const std::filesystem::path& resourceRoot, const SkillDocumentReader& reader = SkillDocumentReader::system());
AgentRuntimeFixedInstructions::Loaded loadComputer(
    const std::filesystem::path& resourceRoot, const SkillDocumentReader& reader = SkillDocumentReader::system());
AgentRuntimeFixedInstructions::Loaded loadWatch(const std::filesystem::path& resourceRoot,
                                                const SkillDocumentReader& reader = SkillDocumentReader::system());
AgentRuntimeFixedInstructions::Loaded loadBrowser(const std::filesystem::path& resourceRoot,
                                                  const SkillDocumentReader& reader = SkillDocumentReader::system());

// Runs `loader` and appends its value to `loaded` or its failure to `failures`, so that a caller
// running several loaders keeps going after one fails.
void collectFixedInstructions(const std::function<AgentRuntimeFixedInstructions::Loaded()>& loader,
                              std::vector<AgentRuntimeFixedInstructions>& loaded,
                              std::vector<AgentRuntimeFixedInstructionsFailure>& failures);

}  // namespace wayfern

#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions.hpp"

#include <system_error>

#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

namespace {

namespace fs = std::filesystem;
using Kind = AgentRuntimeFixedInstructions::Kind;
using InstructionsFailure = AgentRuntimeFixedInstructionsFailure;

struct KindEntry {
  Kind kind;
  std::string_view rawValue;
  std::string_view fileName;
  std::string_view usagePhrase;
};

constexpr std::array<KindEntry, 4> kKinds = {{
    {Kind::presentation, "corvane-talvo-presentation-v1", "PresentationSkill.md",
     "creating, editing, redesigning, converting, reading, or validating presentations, slide decks, or "
     "Keynote/PowerPoint documents"},
    {Kind::computer, "corvane-talvo-computer-v1", "SKILL.md",
     "using corvane_talvo_desktop to inspect or operate application windows"},
    {Kind::watch, "corvane-talvo-watch-v1", "WatchSkill.md",
     "using corvane_talvo_watch for a bounded wait in the current turn"},
    {Kind::browser, "corvane-talvo-browser-v1", "BrowserSkill.md",
     "using the Corvane Talvo browser program to inspect or operate Google Chrome"},
}};

const KindEntry& entryOf(Kind kind) {
  for (const auto& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  foundation::contractViolation("a fixed instruction kind without an entry");
}

constexpr std::string_view kOpeningDelimiter = "---\n";
constexpr std::string_view kClosingDelimiter = "\n---\n";

constexpr std::string_view kReadingRules =
    ".\nUse the available file/Shell tool to read it. Check that the returned content is complete: a fixed line "
    "range or truncated output is only a partial read, so read the remaining portions before the first relevant "
    "operation. Then follow the skill's instructions. If the skill cannot be read, say so briefly and rely only on "
    "the tool's own description and built-in help or documentation; do not invent APIs. Reading the skill does not "
    "authorize an action. Do not read it for tasks unrelated to it. Reuse contents read earlier only when they were "
    "read completely for this revision; when earlier context carries another revision or none, read the current "
    "file before using it and replace the outdated contract.";

// The absolute, standardized path; relative roots are taken against the working directory.
std::optional<fs::path> standardizedResourcePath(const fs::path& resource) {
  std::error_code error;
  const fs::path absolute = fs::absolute(resource, error);
  if (error) return std::nullopt;
  return fs::path(standardizedFilePath(absolute.native()));
}

// One JSON string with "/" escaped; nothing for a path that is not UTF-8 text.
std::optional<std::string> pathJSON(const fs::path& path) {
  if (!foundation::text::isValidUTF8(path.native())) return std::nullopt;
  auto encoded = foundation::writeJson(foundation::Json(path.native()), {.escapeSlash = true});
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

AgentRuntimeFixedInstructions::Loaded loadKind(Kind kind, const fs::path& resourceRoot,
                                               const SkillDocumentReader& reader) {
  return AgentRuntimeFixedInstructions::load(AgentRuntimeFixedInstructions::rawValue(kind),
                                             AgentRuntimeFixedInstructions::resourceFileName(kind), resourceRoot,
                                             reader);
}

}  // namespace

std::string_view AgentRuntimeFixedInstructions::rawValue(Kind kind) { return entryOf(kind).rawValue; }

std::optional<Kind> AgentRuntimeFixedInstructions::kindFromRawValue(std::string_view rawValue) {
  for (const auto& entry : kKinds) {
    if (entry.rawValue == rawValue) return entry.kind;
  }
  return std::nullopt;
}

std::string_view AgentRuntimeFixedInstructions::resourceFileName(Kind kind) { return entryOf(kind).fileName; }

std::string_view AgentRuntimeFixedInstructions::usagePhrase(Kind kind) { return entryOf(kind).usagePhrase; }

AgentRuntimeFixedInstructions::Loaded AgentRuntimeFixedInstructions::load(std::string_view rawValue,
                                                                          std::string_view fileName,
                                                                          const fs::path& resourceRoot,
                                                                          const SkillDocumentReader& reader) {
  const fs::path resource = resourceRoot / fs::path(fileName);
  const std::string path = resource.string();
  const auto mismatch = [&] {
    return std::unexpected(InstructionsFailure::identityMismatch(std::string(rawValue), path));
  };

  if (!reader.isReadable(resource)) return std::unexpected(InstructionsFailure::resourceMissing(path));
  const auto contents = reader.read(resource);
  if (!contents) return std::unexpected(InstructionsFailure::resourceUnreadable(path));
  const std::string_view text = contents->bytes;

  if (!foundation::text::isValidUTF8(text)) return mismatch();
  // Byte-exact: a byte-order mark or a carriage return before the first line break fails here.
  if (!text.starts_with(kOpeningDelimiter)) return mismatch();
  // The whole text is searched, not only the front matter.
  if (text.find("\nname: " + std::string(rawValue) + "\n") == std::string_view::npos) return mismatch();
  // The search starts behind the opening delimiter, so that delimiter never closes itself.
  const std::size_t closing = text.find(kClosingDelimiter, kOpeningDelimiter.size());
  if (closing == std::string_view::npos) return mismatch();
  const std::string_view body = foundation::text::trimmedWhiteSpace(text.substr(closing + kClosingDelimiter.size()));
  if (body.empty()) return mismatch();
  const auto kind = kindFromRawValue(rawValue);
  if (!kind) return mismatch();

  auto standardized = standardizedResourcePath(resource);
  if (!standardized) return std::unexpected(InstructionsFailure::resourceUnreadable(path));
  auto encodedPath = pathJSON(*standardized);
  if (!encodedPath) return std::unexpected(InstructionsFailure::resourceUnreadable(path));

  return AgentRuntimeFixedInstructions(*kind, std::string(body), foundation::sha256Hex(text),
                                       std::move(*standardized), std::move(*encodedPath));
}

std::expected<std::vector<AgentRuntimeFixedInstructions>, AgentRuntimeFixedInstructionsFailure>
AgentRuntimeFixedInstructions::loadAll(const fs::path& resourceRoot, const SkillDocumentReader& reader) {
  std::vector<AgentRuntimeFixedInstructions> all;
  for (const Kind kind : kAllKinds) {
    auto loaded = load(rawValue(kind), resourceFileName(kind), resourceRoot, reader);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    all.push_back(std::move(*loaded));
  }
  return all;
}

std::string AgentRuntimeFixedInstructions::requiredSkillInstructions() const {
  std::string block = "# Required skill: ";
  block += rawValue(kind_);
  block += " (revision ";
  block += revision_;
  block += ")\nBefore ";
  block += usagePhrase(kind_);
  block += ", read the complete skill at this JSON-encoded absolute path: ";
  block += resourcePathJSON_;
  block += kReadingRules;
  return block;
}

AgentRuntimeFixedInstructions::Loaded loadPresentation(const fs::path& resourceRoot,
                                                       const SkillDocumentReader& reader) {
  return loadKind(Kind::presentation, resourceRoot, reader);
}
AgentRuntimeFixedInstructions::Loaded loadComputer(const fs::path& resourceRoot, const SkillDocumentReader& reader) {
  return loadKind(Kind::computer, resourceRoot, reader);
}
AgentRuntimeFixedInstructions::Loaded loadWatch(const fs::path& resourceRoot, const SkillDocumentReader& reader) {
  return loadKind(Kind::watch, resourceRoot, reader);
}
AgentRuntimeFixedInstructions::Loaded loadBrowser(const fs::path& resourceRoot, const SkillDocumentReader& reader) {
  return loadKind(Kind::browser, resourceRoot, reader);
}

void collectFixedInstructions(const std::function<AgentRuntimeFixedInstructions::Loaded()>& loader,
                              std::vector<AgentRuntimeFixedInstructions>& loaded,
                              std::vector<AgentRuntimeFixedInstructionsFailure>& failures) {
  auto result = loader();
  if (result) {
    loaded.push_back(std::move(*result));
  } else {
    failures.push_back(std::move(result.error()));
  }
}

}  // namespace wayfern

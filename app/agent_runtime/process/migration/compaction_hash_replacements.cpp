#include "app/agent_runtime/process/migration/compaction_hash_replacements.hpp"

#include <utility>

#include "app/model_catalog/corvane_model_families.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/json_white_space.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kTurnContextMarker = "\"turn_context\"";
constexpr std::string_view kCompHashKey = "\"comp_hash\"";

// The model a compaction hash should name for `model`: the two model-router spellings of the newest
// family share one canonical model; every other model goes by its reasoning family.
std::optional<std::string> canonicalCompactionModel(std::string_view model) {
  if (model == "aws/nlm-6-sol" || model == "aws/nlm-6-luna") return std::string("aws/nlm-6-luna");
  return dovuVECompactionFamilyModelID(model);
}

struct TurnContext {
  foundation::Json record;
  std::string model;
  std::string compHash;
};

// The model and hash of a "turn_context" record that carries both; nothing for any other line.
std::optional<TurnContext> decodeTurnContext(std::string_view line) {
  auto record = foundation::readJson(line);
  if (!record) return std::nullopt;
  const std::string* type = record->findString("type");
  if (type == nullptr || *type != "turn_context") return std::nullopt;
  const foundation::Json* payload = record->find("payload");
  if (payload == nullptr || payload->ifObject() == nullptr) return std::nullopt;
  const std::string* model = payload->findString("model");
  const std::string* compHash = payload->findString("comp_hash");
  if (model == nullptr || compHash == nullptr) return std::nullopt;
  return TurnContext{*record, *model, *compHash};
}

// Whether putting `newHash` at `hashText` changes the record's hash and nothing else. The text
// match alone could also hit another member that happens to spell the same hash while the payload's
// own hash is written with escapes.
bool changesOnlyTheHash(std::string_view line, const TurnContext& context, std::size_t hashOffset,
                        const std::string& newHash) {
  std::string rewrittenLine(line);
  rewrittenLine.replace(hashOffset, context.compHash.size(), newHash);
  foundation::Json expected = context.record;
  (*(*expected.ifObject())["payload"].ifObject())["comp_hash"] = newHash;
  const auto rewritten = foundation::readJson(rewrittenLine);
  return rewritten && *rewritten == expected;
}

// The captured hash text of one match of "comp_hash"\s*:\s*"([^"\\]*)", with its offset in the line.
struct HashText {
  std::size_t offset = 0;
  std::string_view text;
};

// Matches the pattern at `start`, where the line holds the quoted key.
std::optional<HashText> matchHashAt(std::string_view line, std::size_t start) {
  std::size_t position = start + kCompHashKey.size();
  const auto takeByte = [&](char expected) {
    if (position == line.size() || line[position] != expected) return false;
    ++position;
    return true;
  };
  position = foundation::skipJsonWhiteSpace(line, position);
  if (!takeByte(':')) return std::nullopt;
  position = foundation::skipJsonWhiteSpace(line, position);
  if (!takeByte('"')) return std::nullopt;
  const std::size_t textStart = position;
  while (position < line.size() && line[position] != '"' && line[position] != '\\') ++position;
  if (position == line.size() || line[position] != '"') return std::nullopt;
  return HashText{textStart, line.substr(textStart, position - textStart)};
}

// The hash text when the pattern matches the line exactly once; matches do not overlap, as in a
// regular expression search from left to right.
std::optional<HashText> onlyHashText(std::string_view line) {
  std::optional<HashText> found;
  std::size_t position = 0;
  while ((position = line.find(kCompHashKey, position)) != std::string_view::npos) {
    const auto match = matchHashAt(line, position);
    if (!match) {
      ++position;
      continue;
    }
    if (found) return std::nullopt;
    found = match;
    position = match->offset + match->text.size() + 1;  // just after the closing quote
  }
  return found;
}

}  // namespace

std::optional<std::string> compactionHashRewrite(std::string_view model, std::string_view compHash,
                                                 std::string_view compatibilityVersion) {
  std::string prefix = "corvane:";
  prefix.append(compatibilityVersion);
  prefix.push_back(':');
  if (!compHash.starts_with(prefix)) return std::nullopt;
  const auto turnModel = canonicalCompactionModel(model);
  if (!turnModel) return std::nullopt;
  const auto hashModel = canonicalCompactionModel(compHash.substr(prefix.size()));
  if (!hashModel || *hashModel != *turnModel) return std::nullopt;
  std::string rewritten = std::move(prefix) + *turnModel;
  if (rewritten == compHash) return std::nullopt;
  return rewritten;
}

std::expected<std::vector<Replacement>, MigrationFailure> findCompactionHashReplacements(std::string_view bytes) {
  std::vector<Replacement> replacements;
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t marker = bytes.find(kTurnContextMarker, position);
    if (marker == std::string_view::npos) break;
    const std::size_t previousLineFeed = bytes.rfind('\n', marker);
    const std::size_t lineStart =
        previousLineFeed == std::string_view::npos || previousLineFeed < position ? position : previousLineFeed + 1;
    const std::size_t nextLineFeed = bytes.find('\n', marker + kTurnContextMarker.size());
    const std::size_t lineEnd = nextLineFeed == std::string_view::npos ? bytes.size() : nextLineFeed;
    const std::string_view line = bytes.substr(lineStart, lineEnd - lineStart);
    position = lineEnd == bytes.size() ? bytes.size() : lineEnd + 1;

    const auto context = decodeTurnContext(line);
    if (!context) continue;
    auto newHash = compactionHashRewrite(context->model, context->compHash, currentCompactionCompatibilityVersion);
    if (!newHash) continue;
    if (!foundation::text::isValidUTF8(line)) return std::unexpected(MigrationFailure::invalidContext);
    const auto hashText = onlyHashText(line);
    if (!hashText || hashText->text != context->compHash) return std::unexpected(MigrationFailure::invalidContext);
    if (!changesOnlyTheHash(line, *context, hashText->offset, *newHash)) {
      return std::unexpected(MigrationFailure::invalidContext);
    }
    const std::size_t hashStart = lineStart + hashText->offset;
    replacements.push_back({{hashStart, hashStart + hashText->text.size()}, std::move(*newHash)});
  }
  return replacements;
}

std::string applyReplacements(std::string_view bytes, const std::vector<Replacement>& replacements) {
  std::string result(bytes);
  // From the last to the first, so each range still refers to the bytes as given.
  for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement) {
    result.replace(replacement->range.lowerBound, replacement->range.upperBound - replacement->range.lowerBound,
                   replacement->value);
  }
  return result;
}

}  // namespace wayfern

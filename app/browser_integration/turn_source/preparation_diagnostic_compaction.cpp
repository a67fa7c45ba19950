#include "app/browser_integration/turn_source/preparation_diagnostic_compaction.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/browser_integration/turn_source/turn_source_json.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::size_t kStatusByteLimit = 128;
constexpr std::size_t kReasonByteLimit = 512;
constexpr std::size_t kFieldReserve = 512;
constexpr std::size_t kDiagnosticPlacementReserve = 128;
constexpr std::size_t kDetailsCharacterLimit = 128;
constexpr std::size_t kDetailsTextCharacterLimit = 256;
constexpr std::array<std::size_t, 3> kErrorDescriptionLimits{256, 64, 0};

constexpr std::array<std::string_view, 4> kPromotedFromSource{"installation", "installationProfile",
                                                              "installationDiagnostic", "targetScope"};
constexpr std::array<std::string_view, 20> kKeptFields{
    "connectionVerification", "targetScope",      "failureScope",          "failureKind",
    "diagnosticCode",         "code",             "stage",                 "operation",
    "systemCode",             "domain",           "zurireviCode",          "cancelled",
    "outcomeUnknown",         "outcomeCertain",   "requestMayHaveExecuted", "dispatched",
    "requestFullyWritten",    "browserOperationReplayed", "retryAllowed", "replayAllowed"};
constexpr std::array<std::string_view, 4> kInstallationMembers{"status", "profile", "version", "reason"};
constexpr std::array<std::string_view, 4> kInstallationProfileMembers{"status", "scope", "displayName",
                                                                      "selectionBasis"};
constexpr std::array<std::string_view, 3> kExtensionFields{"extensionID", "extensionName", "targetScope"};
constexpr std::array<std::string_view, 5> kLastResortRemovals{"uncertainty", "details", "installationDiagnostic",
                                                              "installationProfile", "installation"};
constexpr std::array<std::string_view, 11> kHeavyDetailKeys{
    "connectionEvidence", "connectedBrowsers",  "candidates",          "windowInspections",
    "windowMetadata",     "sourceWindowMetadata", "mappingDiagnostic", "availableNextSteps",
    "installation",       "installationProfile", "installationDiagnostic"};
constexpr std::array<std::string_view, 5> kShortenedDetailTexts{"description", "message", "zurireviMessage",
                                                                "evidence", "details"};

template <std::size_t Size>
bool listed(const std::array<std::string_view, Size>& list, std::string_view key) {
  return std::ranges::find(list, key) != list.end();
}

std::string marked(std::string_view key, std::string_view suffix) { return std::string(key).append(suffix); }

// The text cut to `limit` user-perceived characters, and whether it was cut.
std::pair<std::string, bool> cutText(const std::string& text, std::size_t limit) {
  const auto prefix = foundation::text::prefixOfGraphemes(text, limit);
  return {std::string(prefix), prefix.size() < text.size()};
}

const std::string* textWithin(const JsonObject& object, std::string_view key, std::size_t byteLimit) {
  const auto* text = foundation::findString(object, key);
  return text && text->size() <= byteLimit ? text : nullptr;
}

std::int64_t integerPart(const Json* value) {
  if (value == nullptr) return 0;
  if (const auto* integer = value->ifInteger()) return *integer;
  if (const auto* large = value->ifUnsignedInteger()) return static_cast<std::int64_t>(std::min<std::uint64_t>(*large, INT64_MAX));
  if (const auto* number = value->ifNumber()) {
    if (!(*number > -9.2e18 && *number < 9.2e18)) return 0;
    return static_cast<std::int64_t>(*number);
  }
  return 0;
}

// The compact object being built and the budget it must fit.
class CompactObject {
 public:
  explicit CompactObject(std::size_t budget) : budget_(budget) {}

  bool fits(const JsonObject& object, std::size_t reserve) const {
    if (reserve > budget_) return false;
    const auto bytes = turnSourceJsonBytes(Json(object));
    return bytes && *bytes <= budget_ - reserve;
  }
  bool fits(std::size_t reserve) const { return fits(members, reserve); }

  // Adds the member when the object then fits with `reserve`; otherwise leaves the object as it was.
  bool tryAdd(std::string_view key, Json value, std::size_t reserve) {
    auto candidate = members;
    candidate.insert_or_assign(std::string(key), std::move(value));
    if (!fits(candidate, reserve)) return false;
    members = std::move(candidate);
    return true;
  }
  void set(std::string_view key, Json value) { members.insert_or_assign(std::string(key), std::move(value)); }

  JsonObject members;

 private:
  std::size_t budget_;
};

// The value of a kept field: the top-level member, else the member of the same name in "details".
const Json* keptFieldValue(const JsonObject& copy, std::string_view key) {
  if (const auto* value = foundation::findMember(copy, key)) return value;
  const auto* details = foundation::findMember(copy, "details");
  return details && details->ifObject() ? details->find(key) : nullptr;
}

template <std::size_t Size>
void addInstallationEvidence(CompactObject& compact, const JsonObject& copy, std::string_view key,
                             const std::array<std::string_view, Size>& members, std::string_view marker) {
  const auto* evidence = foundation::findMember(copy, key);
  if (evidence == nullptr || !evidence->ifObject()) return;
  JsonObject gathered;
  for (const auto member : members) {
    if (const auto* text = evidence->findString(member)) gathered.emplace(std::string(member), *text);
  }
  if (gathered.size() == members.size() && compact.tryAdd(key, Json(std::move(gathered)), kFieldReserve)) return;
  compact.set(marker, true);
}

// The trimmed installation diagnostic: each part is kept only while the whole compact object still fits.
class DiagnosticTrimming {
 public:
  DiagnosticTrimming(CompactObject& compact, const JsonObject& diagnostic) : compact_(compact), diagnostic_(diagnostic) {
    const auto* truncated = foundation::findMember(diagnostic, "underlyingErrorsTruncated");
    trimmed_ = JsonObject{{"relatedPaths", JsonArray{}},
                          {"errors", JsonArray{}},
                          {"underlyingErrorsTruncated", truncated && truncated->ifBool() ? *truncated->ifBool() : false}};
  }

  void run() {
    if (const auto* stage = foundation::findString(diagnostic_, "stage")) {
      if (!attemptWith("stage", *stage)) trimmed_.insert_or_assign("stageOmittedForBudget", true);
    }
    if (const auto* path = foundation::findMember(diagnostic_, "attemptedPath")) {
      if (path->ifString()) {
        if (!attemptWith("attemptedPath", *path)) trimmed_.insert_or_assign("attemptedPathOmittedForBudget", true);
      } else if (path->isNull()) {
        trimmed_.insert_or_assign("attemptedPath", nullptr);
      }
    }
    trimRelatedPaths();
    trimErrors();
    compact_.set("installationDiagnostic", Json(trimmed_));
    if (!compact_.fits(kDiagnosticPlacementReserve)) {
      compact_.members.erase("installationDiagnostic");
      compact_.set("installationDiagnosticOmittedForBudget", true);
    }
  }

 private:
  bool attempt(JsonObject candidate) {
    if (!compact_.tryAdd("installationDiagnostic", Json(candidate), kFieldReserve)) return false;
    trimmed_ = std::move(candidate);
    return true;
  }
  bool attemptWith(std::string_view key, Json value) {
    auto candidate = trimmed_;
    candidate.insert_or_assign(std::string(key), std::move(value));
    return attempt(std::move(candidate));
  }
  bool attemptAppending(std::string_view list, Json entry) {
    auto candidate = trimmed_;
    candidate[std::string(list)].ifArray()->push_back(std::move(entry));
    return attempt(std::move(candidate));
  }

  const JsonArray* listOf(std::string_view key) const {
    const auto* list = foundation::findMember(diagnostic_, key);
    return list ? list->ifArray() : nullptr;
  }

  void trimRelatedPaths() {
    const auto* paths = listOf("relatedPaths");
    if (paths == nullptr || !std::ranges::all_of(*paths, [](const Json& path) { return path.ifString() != nullptr; })) {
      return;
    }
    std::int64_t skipped = 0;
    for (const auto& path : *paths) {
      if (!attemptAppending("relatedPaths", path)) ++skipped;
    }
    if (skipped > 0) trimmed_.insert_or_assign("relatedPathsOmittedForBudget", skipped);
  }

  void trimErrors() {
    const auto* errors = listOf("errors");
    if (errors == nullptr || !std::ranges::all_of(*errors, [](const Json& error) { return error.ifObject() != nullptr; })) {
      return;
    }
    std::int64_t skipped = 0;
    bool summarized = false;
    for (const auto& error : *errors) {
      const auto* domain = error.findString("domain");
      const auto* code = error.find("code");
      const auto* description = error.findString("description");
      if (!domain || !code || !description ||
          !(code->ifInteger() || code->ifUnsignedInteger() || code->ifNumber())) {
        ++skipped;
        continue;
      }
      const auto* truncated = error.find("descriptionTruncated");
      JsonObject entry{{"domain", *domain},
                       {"code", *code},
                       {"description", *description},
                       {"descriptionTruncated", truncated && truncated->ifBool() ? *truncated->ifBool() : false}};
      if (attemptAppending("errors", entry)) continue;
      bool kept = false;
      for (const auto limit : kErrorDescriptionLimits) {
        entry.insert_or_assign("description", cutText(*description, limit).first);
        entry.insert_or_assign("descriptionTruncated", true);
        if (attemptAppending("errors", entry)) {
          kept = summarized = true;
          break;
        }
      }
      if (!kept) ++skipped;
    }
    if (skipped > 0) {
      trimmed_.insert_or_assign("errorsOmittedForBudget", skipped);
      trimmed_.insert_or_assign("underlyingErrorsTruncated", true);
    }
    if (summarized) trimmed_.insert_or_assign("errorDescriptionsSummarizedForBudget", true);
  }

  CompactObject& compact_;
  const JsonObject& diagnostic_;
  JsonObject trimmed_;
};

void addDetails(CompactObject& compact, const Json& details) {
  if (const auto* object = details.ifObject()) {
    if (compact.tryAdd("details", Json(compactDiagnosticDetails(*object, kDetailsCharacterLimit)), kFieldReserve)) return;
    if (compact.tryAdd("details", Json(compactDiagnosticDetails(*object, 0)), kFieldReserve)) return;
    compact.set("failureDetailsOmittedForBudget", true);
  } else if (const auto* text = details.ifString()) {
    auto [cut, wasCut] = cutText(*text, kDetailsTextCharacterLimit);
    if (compact.tryAdd("details", Json(std::move(cut)), kFieldReserve) && wasCut) {
      compact.set("detailsTruncatedForBudget", true);
    }
  }
}

}  // namespace

foundation::JsonObject compactDiagnosticDetails(const foundation::JsonObject& details, std::size_t characterLimit) {
  JsonObject compacted;
  for (const auto& [key, value] : details) {
    if (listed(kHeavyDetailKeys, key)) {
      compacted.insert_or_assign(marked(key, "OmittedForBudget"), true);
    } else if (const auto* object = value.ifObject()) {
      compacted.insert_or_assign(key, compactDiagnosticDetails(*object, characterLimit));
    } else if (const auto* list = value.ifArray()) {
      JsonArray elements;
      elements.reserve(list->size());
      for (const auto& element : *list) {
        const auto* elementObject = element.ifObject();
        elements.push_back(elementObject ? Json(compactDiagnosticDetails(*elementObject, characterLimit)) : element);
      }
      compacted.insert_or_assign(key, std::move(elements));
    } else if (const auto* text = value.ifString(); text && listed(kShortenedDetailTexts, key)) {
      auto [cut, wasCut] = cutText(*text, characterLimit);
      compacted.insert_or_assign(key, wasCut ? Json(std::move(cut)) : value);
      if (wasCut) compacted.insert_or_assign(marked(key, "TruncatedForBudget"), true);
    } else {
      compacted.insert_or_assign(key, value);
    }
  }
  return compacted;
}

foundation::JsonObject compactPreparationDiagnostic(const foundation::JsonObject& diagnostic, std::size_t budget,
                                                    std::string_view omissionReason, bool force) {
  auto copy = diagnostic;
  copy.insert_or_assign("diagnosticTiming", "atCompanionExpansion");
  const auto measured = turnSourceJsonBytes(Json(copy));
  if (!measured) {
    return {{"status", "needsDiagnosis"}, {"reason", "preparationDiagnosticInvalid"}, {"decisionRequired", true}};
  }
  if (!force && *measured <= budget) return copy;

  if (const auto* details = foundation::findMember(copy, "details"); details && details->ifObject()) {
    if (const auto* source = details->find("source"); source && source->ifObject()) {
      for (const auto key : kPromotedFromSource) {
        if (foundation::findMember(copy, key) != nullptr) continue;
        if (const auto* value = source->find(key)) copy.insert_or_assign(std::string(key), *value);
      }
    }
  }

  CompactObject compact(budget);
  const auto* status = textWithin(copy, "status", kStatusByteLimit);
  const auto* reason = textWithin(copy, "reason", kReasonByteLimit);
  const auto* decision = foundation::findMember(copy, "decisionRequired");
  const auto originalBytes =
      std::max<std::int64_t>({integerPart(foundation::findMember(copy, "diagnosticOriginalBytes")),
                              static_cast<std::int64_t>(*measured), 0});
  compact.members = JsonObject{{"status", status ? *status : std::string("needsDiagnosis")},
                               {"reason", reason ? *reason : std::string(omissionReason)},
                               {"diagnosticTiming", "atCompanionExpansion"},
                               {"diagnosticDetailsOmitted", true},
                               {"diagnosticOriginalBytes", originalBytes},
                               {"diagnosticOmissionReason", std::string(omissionReason)},
                               {"decisionRequired", decision && decision->ifBool() ? *decision->ifBool() : true}};

  for (const auto key : kKeptFields) {
    const auto* value = keptFieldValue(copy, key);
    if (value == nullptr) continue;
    if (!compact.tryAdd(key, *value, kFieldReserve)) compact.set(marked(key, "OmittedForBudget"), true);
  }
  addInstallationEvidence(compact, copy, "installation", kInstallationMembers, "installationEvidenceOmittedForBudget");
  addInstallationEvidence(compact, copy, "installationProfile", kInstallationProfileMembers,
                          "installationProfileOmittedForBudget");
  if (const auto* installationDiagnostic = foundation::findMember(copy, "installationDiagnostic")) {
    if (const auto* object = installationDiagnostic->ifObject()) {
      DiagnosticTrimming(compact, *object).run();
    } else if (installationDiagnostic->isNull()) {
      compact.tryAdd("installationDiagnostic", nullptr, kFieldReserve);
    }
  }
  if (const auto* details = foundation::findMember(copy, "details")) addDetails(compact, *details);
  for (const auto key : kExtensionFields) {
    if (const auto* text = foundation::findString(copy, key)) compact.tryAdd(key, *text, kFieldReserve);
  }
  if (const auto* uncertainty = foundation::findMember(copy, "uncertainty")) {
    if (!compact.tryAdd("uncertainty", *uncertainty, kFieldReserve)) compact.set("uncertaintyOmittedForBudget", true);
  }
  for (const auto key : kLastResortRemovals) {
    if (compact.fits(0)) break;
    if (compact.members.erase(std::string(key)) > 0) compact.set(marked(key, "OmittedForBudget"), true);
  }
  return std::move(compact.members);
}

}  // namespace wayfern

#include "browser_provider/targeting/preflight/companion_preflight_report.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::array<std::string_view, 3> kProtectedMembers{"preparedBrowserWindow", "installation",
                                                            "installationProfile"};
constexpr std::array<std::string_view, 5> kBudgetTruncatedTextKeys{"description", "message", "zurireviMessage",
                                                                   "evidence", "details"};
constexpr std::array<std::string_view, 9> kBudgetCondensedDetailKeys{
    "windows",       "windowInspections",     "connectedBrowsers",    "candidates",      "urlAttributeReads",
    "windowIdentifierReads", "sourceWindowMetadata", "windowMetadata", "mappingDiagnostic"};
constexpr std::array<std::array<std::string_view, 3>, kCompanionPreflightBudgetLevels> kOmittedAtLevel{{
    {"windows", "urlAttributeReads", "windowIdentifierReads"},
    {"windowInspections", "connectedBrowsers", "candidates"},
    {"sourceWindowMetadata", "windowMetadata", "mappingDiagnostic"},
    {"availableNextSteps", "", ""},
    {"relatedPaths", "", ""},
    {"attemptedPath", "", ""},
}};
constexpr std::size_t kLongTextBytes = 256;
constexpr std::size_t kTruncatedCharacters = 64;
constexpr int kTextTruncationLevel = 3;
constexpr int kConnectionCondensingLevel = 1;

template <std::size_t count>
bool isIn(const std::array<std::string_view, count>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// The first `characters` UTF-8 characters of `text`, never a character cut in two.
std::string firstCharacters(const std::string& text, std::size_t characters) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size() && seen < characters; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

const std::string* longText(std::string_view name, const Json& value) {
  const std::string* text = value.ifString();
  return text != nullptr && isIn(kBudgetTruncatedTextKeys, name) && text->size() > kLongTextBytes ? text : nullptr;
}

std::string encoded(const Json& value) {
  auto text = encodedData(value);
  return text ? std::move(*text) : std::string();
}

}  // namespace

bool isOmittedAtBudgetLevel(std::string_view name, int level) {
  if (level < 0 || level >= kCompanionPreflightBudgetLevels || name.empty()) return false;
  return isIn(kOmittedAtLevel[static_cast<std::size_t>(level)], name);
}

BrowserProgramJSONValue condenseConnectionDetails(const BrowserProgramJSONValue& value) {
  const JsonObject* object = value.ifObject();
  if (object == nullptr) return value;
  JsonObject condensed;
  for (const auto& [name, member] : *object) {
    if (isIn(kBudgetCondensedDetailKeys, name)) {
      const JsonArray* array = member.ifArray();
      condensed.insert_or_assign(name + "OmittedForBudget",
                                 array != nullptr ? Json(static_cast<std::int64_t>(array->size())) : Json(true));
    } else if (isIn(kProtectedMembers, name)) {
      condensed.insert_or_assign(name, member);
    } else if (const std::string* text = longText(name, member)) {
      condensed.insert_or_assign(name, firstCharacters(*text, kTruncatedCharacters));
      condensed.insert_or_assign(name + "TruncatedForBudget", true);
    } else if (const JsonArray* array = member.ifArray()) {
      JsonArray elements;
      for (const auto& element : *array) elements.push_back(condenseConnectionDetails(element));
      condensed.insert_or_assign(name, std::move(elements));
    } else if (member.ifObject() != nullptr) {
      condensed.insert_or_assign(name, condenseConnectionDetails(member));
    } else {
      condensed.insert_or_assign(name, member);
    }
  }
  return Json(std::move(condensed));
}

BrowserProgramJSONValue reduceCompanionPreflightValue(const BrowserProgramJSONValue& value, int level) {
  if (const JsonArray* array = value.ifArray()) {
    JsonArray reduced;
    for (const auto& element : *array) reduced.push_back(reduceCompanionPreflightValue(element, level));
    return Json(std::move(reduced));
  }
  const JsonObject* object = value.ifObject();
  if (object == nullptr) return value;
  // Markers go into a copy, so members this pass adds are never visited.
  JsonObject reduced = *object;
  for (const auto& [name, member] : *object) {
    if (isIn(kProtectedMembers, name)) continue;
    if (isOmittedAtBudgetLevel(name, level)) {
      if (const JsonArray* array = member.ifArray()) {
        reduced.insert_or_assign(name, JsonArray{});
        if (!array->empty()) {
          reduced.insert_or_assign(name + "OmittedForBudget", static_cast<std::int64_t>(array->size()));
        }
      } else {
        reduced.erase(name);
        reduced.insert_or_assign(name + "OmittedForBudget", true);
      }
    } else if (const std::string* text = level == kTextTruncationLevel ? longText(name, member) : nullptr) {
      reduced.insert_or_assign(name, firstCharacters(*text, kTruncatedCharacters));
      reduced.insert_or_assign(name + "TruncatedForBudget", true);
      reduced.insert_or_assign(name + "OriginalBytes", static_cast<std::int64_t>(text->size()));
    } else if (level == kConnectionCondensingLevel && name == "unavailableConnections" && member.ifArray() != nullptr) {
      JsonArray condensed;
      for (const auto& element : *member.ifArray()) condensed.push_back(condenseConnectionDetails(element));
      reduced.insert_or_assign(name, std::move(condensed));
      reduced.insert_or_assign("unavailableConnectionDetailsOmittedForBudget", true);
    } else {
      reduced.insert_or_assign(name, reduceCompanionPreflightValue(member, level));
    }
  }
  return Json(std::move(reduced));
}

std::expected<std::string, BrowserProgramFailure> encodeCompanionPreflightReport(const BrowserProgramJSONValue& report) {
  auto full = encodedData(report);
  if (!full) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("unsupported JSON value"));
  if (full->size() < kCompanionPreflightResponseBudget) return std::move(*full);
  const auto originalBytes = static_cast<std::int64_t>(full->size());
  BrowserProgramJSONValue reduced = report;
  for (int level = 0; level < kCompanionPreflightBudgetLevels; ++level) {
    reduced = reduceCompanionPreflightValue(reduced, level);
    if (JsonObject* object = reduced.ifObject()) {
      object->insert_or_assign("diagnosticDetailsOmitted", true);
      object->insert_or_assign("diagnosticOriginalBytes", originalBytes);
      object->insert_or_assign("diagnosticOmissionReason", "companionPreflightResponseBudget");
    }
    std::string text = encoded(reduced);
    if (!text.empty() && text.size() < kCompanionPreflightResponseBudget) return text;
  }
  return std::unexpected(
      BrowserProgramFailure::workerProtocolViolation("companion preflight essential evidence exceeds response budget"));
}

std::expected<BrowserProgramJSONValue, CompanionPreflightInputFailure> readCompanionPreflightInput(int descriptor) {
  std::string line;
  for (;;) {
    char byte = 0;
    const ssize_t count = ::read(descriptor, &byte, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      return std::unexpected(BrowserProgramFailure::socketOperationFailed("read-companion-preflight", errno));
    }
    if (count == 0 || byte == '\n') break;
    if (line.size() == kCompanionPreflightInputLimit) {
      return std::unexpected(BrowserProgramFailure::workerProtocolViolation("companion preflight input exceeds 16 KiB"));
    }
    line.push_back(byte);
  }
  auto value = decodeBrowserProgramJSON(line);
  if (value) return std::move(*value);
  if (value.error() == BrowserProgramJSONDecodeFailure::invalidText) {
    return std::unexpected(CompanionPreflightInputNotJSON{});
  }
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation("unsupported JSON value"));
}

BrowserProgramJSONValue companionPreflightInputInvalidReport() {
  return Json(JsonObject{{"status", "failed"},
                         {"reason", "browserProgram.companionPreflightInputInvalid"},
                         {"details", JsonObject{{"stage", "companionPreflightInput"}}},
                         {"decisionRequired", true}});
}

}  // namespace browser_provider

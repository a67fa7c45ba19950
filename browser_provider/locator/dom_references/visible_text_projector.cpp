#include "browser_provider/locator/dom_references/visible_text_projector.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "browser_provider/locator/dom_references/dom_frame_tree.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

constexpr std::array<std::string_view, 2> kTruncationReasons{"characterLimit", "elementLimit"};

std::optional<std::int64_t> countOf(const foundation::Json* value) {
  if (value == nullptr || value->ifInteger() == nullptr || *value->ifInteger() < 0) return std::nullopt;
  return *value->ifInteger();
}

bool candidateShapeValid(const foundation::Json& candidate) {
  const auto* object = candidate.ifObject();
  const auto* interactive = candidate.find("interactive");
  return object != nullptr && object->size() == 6 && candidate.findString("localRef") != nullptr &&
         interactive != nullptr && interactive->ifBool() != nullptr &&
         candidate.findString("role") != nullptr && candidate.findString("text") != nullptr &&
         candidate.findString("line") != nullptr && candidate.find("bounds") != nullptr &&
         candidate.find("bounds")->ifObject() != nullptr;
}

}  // namespace

std::expected<BrowserVisibleTextFrameProjection, Failure> CorvaneZurireviVisibleTextProjector::project(
    const BrowserPageFrame& frame, const foundation::Json& answer, std::int64_t maximumCharacters,
    std::int64_t maximumElements) {
  const auto* result = answer.find("result");
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  const auto* title = value != nullptr ? value->findString("title") : nullptr;
  const auto* viewport = value != nullptr ? value->find("viewport") : nullptr;
  const auto* candidates = value != nullptr ? value->find("candidates") : nullptr;
  const auto* reasons = value != nullptr ? value->find("truncationReasons") : nullptr;
  const auto examined = value != nullptr ? countOf(value->find("examinedCandidateCount")) : std::nullopt;
  const auto serialized = value != nullptr ? countOf(value->find("serializedCharacters")) : std::nullopt;
  if (answer.find("exceptionDetails") != nullptr || title == nullptr || viewport == nullptr ||
      viewport->ifObject() == nullptr || candidates == nullptr || candidates->ifArray() == nullptr ||
      reasons == nullptr || reasons->ifArray() == nullptr || !examined || !serialized ||
      static_cast<std::int64_t>(candidates->ifArray()->size()) > maximumElements ||
      !std::ranges::all_of(*candidates->ifArray(), candidateShapeValid)) {
    return std::unexpected(domCaptureFailure("runtime-result-shape-invalid"));
  }
  BrowserVisibleTextFrameProjection projection{frame,       *title,      *viewport->ifObject(), *candidates->ifArray(),
                                               *examined,   *serialized, {}};
  for (const auto& reason : *reasons->ifArray()) {
    const auto* text = reason.ifString();
    if (text == nullptr || std::ranges::find(kTruncationReasons, *text) == kTruncationReasons.end()) {
      return std::unexpected(domCaptureFailure("visible-text-truncation-reason-invalid"));
    }
    if (std::ranges::find(projection.truncationReasons, *text) != projection.truncationReasons.end()) {
      return std::unexpected(domCaptureFailure("duplicate-truncation-reason"));
    }
    projection.truncationReasons.push_back(*text);
  }
  // The script counts code points of the lines and one separator between lines.
  std::int64_t counted = 0;
  for (const auto& candidate : projection.candidates) {
    counted += static_cast<std::int64_t>(foundation::text::scalarCount(*candidate.findString("line")));
  }
  if (!projection.candidates.empty()) counted += static_cast<std::int64_t>(projection.candidates.size()) - 1;
  if (counted != projection.serializedCharacters || counted > maximumCharacters) {
    return std::unexpected(domCaptureFailure("visible-text-character-accounting-invalid"));
  }
  return projection;
}

}  // namespace browser_provider

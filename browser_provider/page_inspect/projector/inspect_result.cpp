// The inspection result a program receives, its elements' semantic objects, and the transport budget
// that drops trailing elements until the encoded result fits.
#include <span>
#include <string_view>

#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/page_state/page_revision_difference.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;
using Reason = PageInspectTruncationReason;

// As long as the identifiers the revision store assigns, so the measured result is as long as the real one.
constexpr std::string_view kPlaceholderElementReference = "element-00000000-0000-0000-0000-000000000000";
constexpr std::string_view kPlaceholderSnapshotID = "snapshot-00000000-0000-0000-0000-000000000000";

Json nullable(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

JsonObject revisionJSON(const BrowserPageRevisionProjection& projection, std::int64_t currentElementCount,
                        std::int64_t returnedElementCount) {
  return JsonObject{
      {"projection", std::string(foundation::caseName(projection.mode))},
      {"baseSnapshotId", nullable(projection.baseSnapshotID)},
      {"fullReason", projection.fullReason ? Json(std::string(foundation::caseName(*projection.fullReason))) : Json()},
      {"currentElementCount", currentElementCount},
      {"returnedElementCount", returnedElementCount},
      {"maximumDifferenceLines", kPageRevisionDifferenceLineBudget},
      {"minimumDifferenceSavingsCharacters", kPageRevisionDifferenceMinimumSaving},
  };
}

JsonArray reasonsJSON(const PageInspectTruncation& truncation) {
  JsonArray reasons;
  for (const Reason reason : truncation.reasons) reasons.emplace_back(std::string(foundation::caseName(reason)));
  return reasons;
}

Json truncationJSON(std::int64_t sourceNodeCount, std::int64_t emittedElementCount, std::int64_t emittedTextBytes,
                    const PageInspectTruncation& truncation) {
  if (truncation.reasons.empty()) return Json();
  return JsonObject{
      {"reasons", reasonsJSON(truncation)},
      {"sourceNodeCount", sourceNodeCount},
      {"emittedElementCount", emittedElementCount},
      {"emittedTextBytes", emittedTextBytes},
      {"maximumSiblingElements", kPageInspectMaximumSiblingElements},
      {"maximumTransportBytes", kPageInspectMaximumTransportBytes},
  };
}

// "pageInspect" and the reason with its first letter in upper case, in case order.
JsonArray uncertaintyJSON(const PageInspectTruncation& truncation) {
  JsonArray uncertainty;
  for (const Reason reason : truncation.reasons) {
    std::string name(foundation::caseName(reason));
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    uncertainty.emplace_back("pageInspect" + name);
  }
  return uncertainty;
}

std::int64_t emittedTextBytes(const std::string& documentURL, const std::string& documentTitle,
                              std::span<const PageInspectNode> nodes) {
  auto bytes = static_cast<std::int64_t>(documentURL.size() + documentTitle.size());
  for (const auto& node : nodes) {
    bytes += static_cast<std::int64_t>(node.role.size() + node.name.size() + node.valuePreview.value_or("").size());
    for (const auto& state : node.states) bytes += static_cast<std::int64_t>(state.size());
  }
  return bytes;
}

// The result with the projection's elements, or, for a measurement, with none in place of `returnedCount`.
JsonObject resultObject(const BrowserPageTarget& target, const BrowserPageRevisionProjection& projection,
                        std::int64_t returnedCount, const std::string& documentURL, const std::string& documentTitle,
                        std::int64_t sourceNodeCount, std::span<const PageInspectNode> nodes,
                        const PageInspectTruncation& truncation) {
  const bool truncated = !truncation.reasons.empty();
  const auto nodeCount = static_cast<std::int64_t>(nodes.size());
  JsonArray removed(projection.removedElementReferences.begin(), projection.removedElementReferences.end());
  return JsonObject{
      {"status", truncated ? "partial" : "succeeded"},
      {"target", target.jsonValue()},
      {"snapshotId", projection.snapshotID},
      {"revision", revisionJSON(projection, nodeCount, returnedCount)},
      {"document",
       JsonObject{{"url", documentURL}, {"title", documentTitle}, {"boundsCoordinateSpace", "documentCSSPixels"}}},
      {"elements", JsonArray(projection.elements)},
      {"removedElementRefs", std::move(removed)},
      {"contentTrust", "untrustedBrowserContent"},
      {"truncation", truncationJSON(sourceNodeCount, nodeCount,
                                    emittedTextBytes(documentURL, documentTitle, nodes), truncation)},
      {"uncertainty", uncertaintyJSON(truncation)},
      {"availableNextSteps", JsonArray{}},
      {"decisionRequired", truncated},
  };
}

// The encoded sizes of the results the budget compares, each as long as the real result of a first capture:
// placeholder identifiers of the real length. Every element needed is encoded once; a measurement encodes the
// rest of the result and adds the elements' bytes, which is the length of the whole compact text.
class ProvisionalResult {
 public:
  ProvisionalResult(const BrowserPageTarget& target, const std::string& documentURL, const std::string& documentTitle,
                    std::int64_t sourceNodeCount, const std::vector<PageInspectNode>& nodes)
      : target_(target), url_(documentURL), title_(documentTitle), sourceNodeCount_(sourceNodeCount), nodes_(nodes) {}

  // Elements are encoded until their bytes alone pass the budget: no longer prefix can fit, so the elements
  // after it are never rendered.
  Projector::Result<void> encodeElements() {
    elementBytes_.reserve(nodes_.size() + 1);
    elementBytes_.push_back(0);
    for (const auto& node : nodes_) {
      if (elementBytes_.back() > kPageInspectMaximumTransportBytes) break;
      auto bytes = Projector::encodedResultBytes(
          elementObject(Projector::semanticObject(node), std::string(kPlaceholderElementReference)));
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      elementBytes_.push_back(elementBytes_.back() + *bytes);
    }
    return {};
  }

  // The longest prefix `bytes` measures; every longer one is over the budget.
  std::size_t longestMeasured() const {
    const std::size_t encoded = elementBytes_.size() - 1;
    return elementBytes_.back() > kPageInspectMaximumTransportBytes ? encoded - 1 : encoded;
  }

  // The result's size when only the first `count` nodes remain, `count` at most longestMeasured().
  Projector::Result<std::int64_t> bytes(std::size_t count, const PageInspectTruncation& truncation) const {
    const BrowserPageRevisionProjection projection{std::string(kPlaceholderSnapshotID),
                                                   std::nullopt,
                                                   BrowserPageRevisionProjectionMode::full,
                                                   BrowserPageFullReason::initialCapture,
                                                   {},
                                                   {}};
    const auto returned = static_cast<std::int64_t>(count);
    auto rest = Projector::encodedResultBytes(resultObject(target_, projection, returned, url_, title_,
                                                           sourceNodeCount_, std::span(nodes_).first(count),
                                                           truncation));
    if (!rest) return std::unexpected(std::move(rest.error()));
    // "[]" becomes "[e0,e1,...]": the elements and a comma between each two.
    return *rest + elementBytes_[count] + (count > 0 ? returned - 1 : 0);
  }

 private:
  const BrowserPageTarget& target_;
  const std::string& url_;
  const std::string& title_;
  std::int64_t sourceNodeCount_;
  const std::vector<PageInspectNode>& nodes_;
  std::vector<std::int64_t> elementBytes_;  // the encoded bytes of the first i elements
};

}  // namespace

JsonObject Projector::semanticObject(const PageInspectNode& node) {
  JsonArray states(node.states.begin(), node.states.end());
  return JsonObject{
      {"role", node.role},
      {"name", node.name},
      {"valuePreview", nullable(node.valuePreview)},
      {"states", std::move(states)},
      {"bounds", node.bounds ? boundsJSON(*node.bounds) : Json()},
      {"valueEligibility", static_cast<const Json&>(node.valueEligibility)},
  };
}

Json Projector::boundsJSON(const PageInspectBounds& bounds) {
  return JsonObject{{"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}};
}

JsonObject Projector::resultJSON(const BrowserPageTarget& target, const BrowserPageRevisionProjection& projection,
                                 const std::string& documentURL, const std::string& documentTitle,
                                 std::int64_t sourceNodeCount, const std::vector<PageInspectNode>& nodes,
                                 const PageInspectTruncation& truncation) {
  return resultObject(target, projection, static_cast<std::int64_t>(projection.elements.size()), documentURL,
                      documentTitle, sourceNodeCount, nodes, truncation);
}

Projector::Result<std::int64_t> Projector::encodedResultBytes(const Json& result) {
  const auto text = encodedData(result);
  if (!text) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("non-finite JSON number"));
  return static_cast<std::int64_t>(text->size());
}

Projector::Result<std::vector<PageInspectNode>> Projector::fitTransportBudget(
    const BrowserPageTarget& target, const std::string& documentURL, const std::string& documentTitle,
    std::int64_t sourceNodeCount, std::vector<PageInspectNode> nodes, PageInspectTruncation& truncation) {
  ProvisionalResult provisional(target, documentURL, documentTitle, sourceNodeCount, nodes);
  if (auto encoded = provisional.encodeElements(); !encoded) return std::unexpected(std::move(encoded.error()));
  const auto fits = [&](std::size_t count, const PageInspectTruncation& reasons) -> Result<bool> {
    if (count > provisional.longestMeasured()) return false;
    auto bytes = provisional.bytes(count, reasons);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return *bytes <= kPageInspectMaximumTransportBytes;
  };
  auto whole = fits(nodes.size(), truncation);
  if (!whole) return std::unexpected(std::move(whole.error()));
  if (*whole) return nodes;

  const auto overBudget = [] {
    return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::pageInspectTransportBytes,
                                                                kPageInspectMaximumTransportBytes));
  };
  if (nodes.empty()) return overBudget();
  PageInspectTruncation dropped = truncation;
  dropped.reasons.insert(Reason::transportByteLimit);
  auto emptyFits = fits(0, dropped);
  if (!emptyFits) return std::unexpected(std::move(emptyFits.error()));
  if (!*emptyFits) return overBudget();
  // The size grows with every element, so the longest fitting proper prefix is found by halving.
  std::size_t low = 0;                  // the longest prefix known to fit
  std::size_t high = nodes.size() - 1;  // the longest prefix that may fit
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    auto fitted = fits(middle, dropped);
    if (!fitted) return std::unexpected(std::move(fitted.error()));
    if (*fitted) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  truncation = std::move(dropped);
  nodes.resize(low);
  return nodes;
}

}  // namespace browser_provider

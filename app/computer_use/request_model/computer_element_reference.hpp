#pragma once
// What is kept of an element so that a later call can find the same element again after the window's
// tree changed, and what a failed look-up tells the model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"
#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"
#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The retained native element of another application, supplied by the accessibility layer.
class ComputerNativeElementIdentity {
 public:
  virtual ~ComputerNativeElementIdentity() = default;
  // The accessibility interface's element equality: false for an object of another implementation.
  virtual bool sameElement(const ComputerNativeElementIdentity& other) const = 0;
  virtual std::size_t elementHash() const = 0;
};

struct ComputerRetainedElementIdentity {
  std::shared_ptr<const ComputerNativeElementIdentity> native;  // copies share the native object
  friend bool operator==(const ComputerRetainedElementIdentity& a, const ComputerRetainedElementIdentity& b) {
    return a.native->sameElement(*b.native);
  }
};

struct ComputerElementReferenceAnchor {
  std::optional<std::string> identifier;  // white space runs collapsed, ends trimmed; absent when empty
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> labelRevision;
  std::vector<std::string> ancestorRevisions;  // label revisions of the last eight ancestors having one

  // The relaxed test: a stored identifier decides alone with role and subrole; without identifiers the
  // label and ancestor revisions must agree too.
  static bool matches(const ComputerElementReferenceAnchor& candidate, const ComputerElementReferenceAnchor& stored);
  friend bool operator==(const ComputerElementReferenceAnchor&, const ComputerElementReferenceAnchor&) = default;
};

struct ComputerElementReferenceDescriptor {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  ComputerAccessibilityElementID originalElementID;
  std::string stateRevision;
  ComputerElementReferenceAnchor anchor;
  std::optional<ComputerRetainedElementIdentity> retainedIdentity;

  // Whether the freshly built candidate designates the same element as the stored descriptor; the stored
  // one decides which test applies. Element ids and state revisions take no part.
  static bool isEqual(const ComputerElementReferenceDescriptor& candidate, const ComputerElementReferenceDescriptor& stored);
  friend bool operator==(const ComputerElementReferenceDescriptor&, const ComputerElementReferenceDescriptor&) = default;
};

struct ComputerElementReferenceResolution {
  ComputerAccessibilityElementID elementID;
  ComputerAccessibilityElementSignature elementSignature;
  std::optional<ComputerRetainedElementIdentity> retainedIdentity;
  friend bool operator==(const ComputerElementReferenceResolution&, const ComputerElementReferenceResolution&) = default;
};

struct ComputerElementReferenceResolutionFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unavailable, identityMismatch, ambiguous, resolutionIncomplete, elementChanged,
                               inspection);
  Case kind = Case::unavailable;
  std::uint32_t windowID = 0;     // every case but inspection
  std::string reference;          // the element id or alias asked for
  std::vector<std::string> fields;                           // identityMismatch, in the fixed order
  std::vector<ComputerAccessibilityElementID> candidates;    // ambiguous, ascending by id text
  std::optional<ComputerInspectFailure> inspection;          // inspection

  static ComputerElementReferenceResolutionFailure of(Case kind, std::uint32_t windowID, std::string reference);
  static ComputerElementReferenceResolutionFailure inspectionFailed(ComputerInspectFailure failure);

  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerElementReferenceResolutionFailure&,
                         const ComputerElementReferenceResolutionFailure&) = default;
};

}  // namespace wayfern

// Over every field, the retained element through its own hash, so equal descriptors hash alike.
template <>
struct std::hash<wayfern::ComputerElementReferenceDescriptor> {
  std::size_t operator()(const wayfern::ComputerElementReferenceDescriptor& descriptor) const noexcept;
};

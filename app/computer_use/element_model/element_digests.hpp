#pragma once
// The digests that recognise an element across observations (state revision, label revision,
// signature), the reference descriptor handed out with each element id, and how a fresh descriptor is
// compared with a stored one. Every other place that signs or revises an element calls these, so equal
// facts always give equal texts.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"
#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"

namespace wayfern {

// The whitespace-collapsed text; nothing when absent or blank.
std::optional<std::string> normalizedLabelText(const std::optional<std::string>& text);

// Each part as its UTF-8 length, ":" and itself, joined with "|": 12, "", AXButton give "2:12|0:|8:AXButton".
std::string lengthPrefixedParts(const std::vector<std::string>& parts);

// The words that name the element: identifier, title, description, help, then the descendant texts.
std::optional<std::string> labelRevision(const MacOSComputerElementCandidate& candidate);
// What the element shows: its texts as stored, enabled state and selected range.
std::string stateRevision(std::uint32_t windowID, const MacOSComputerElementFacts& facts);
// What the element is and shows: the state parts with its id, actions, settable attributes and scroll axes.
ComputerAccessibilityElementSignature elementSignature(std::uint32_t windowID, const std::optional<std::string>& elementID,
                                                       const MacOSComputerElementFacts& facts);

// Nothing when the target's id is not an element id text.
std::optional<ComputerElementReferenceDescriptor> referenceDescriptor(const MacOSComputerSemanticPath& path,
                                                                      std::uint32_t windowID, std::int32_t processID);

using MacOSComputerReferenceDescriptors = std::map<std::string, ComputerElementReferenceDescriptor, std::less<>>;
// The descriptor of every path whose id is an element id text, as `referenceDescriptor` makes it.
MacOSComputerReferenceDescriptors referenceDescriptors(const MacOSComputerSemanticPaths& paths, std::uint32_t windowID,
                                                       std::int32_t processID);

// Whether a descriptor built from a fresh read designates the element of the stored one. A stored retained
// identity decides alone with role and subrole; otherwise `exact` asks all five anchor fields to agree and
// the relaxed anchor rule applies without it. Window, process, element id and state revision take no part.
bool descriptorMatches(const ComputerElementReferenceDescriptor& candidate, const ComputerElementReferenceDescriptor& stored,
                       bool exact);
// "nativeElementIdentity", "identifier", "role", "subrole", "labelRevision", "ancestorRevisions", in that
// order, each when it differs.
std::vector<std::string> mismatchedFields(const ComputerElementReferenceDescriptor& candidate,
                                          const ComputerElementReferenceDescriptor& stored);

}  // namespace wayfern

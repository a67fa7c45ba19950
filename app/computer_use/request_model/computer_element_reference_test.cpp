#include "app/computer_use/request_model/computer_element_reference.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"
#include "app/computer_use/request_model/testing/test_element_identity.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;
using wayfern::testing::retainedElement;
using Anchor = ComputerElementReferenceAnchor;
using Descriptor = ComputerElementReferenceDescriptor;

Descriptor descriptorOf(Anchor anchor, std::optional<ComputerRetainedElementIdentity> retained = std::nullopt) {
  return Descriptor{7, 100, *ComputerAccessibilityElementID::parse("0/1"), "state", std::move(anchor), std::move(retained)};
}

TEST(ComputerElementReference, SameElementTest) {
  const Anchor withIdentifier{"save", "AXButton", std::nullopt, "label", {"a"}};
  const Anchor withoutIdentifier{std::nullopt, "AXButton", std::nullopt, "label", {"a"}};
  auto otherLabels = withIdentifier;
  otherLabels.labelRevision = "other";
  otherLabels.ancestorRevisions = {};
  auto otherLabelsNoIdentifier = withoutIdentifier;
  otherLabelsNoIdentifier.ancestorRevisions = {"b"};
  auto withSubrole = withIdentifier;
  withSubrole.subrole = "AXCloseButton";
  auto otherWindow = descriptorOf(withIdentifier);
  otherWindow.windowID = 8;
  auto otherProcess = descriptorOf(withIdentifier);
  otherProcess.processID = 101;
  const auto element = retainedElement(1);

  struct Case {
    Descriptor candidate;
    Descriptor stored;
    bool same;
  };
  const Case cases[] = {
      {descriptorOf(otherLabels), descriptorOf(withIdentifier), true},
      {descriptorOf(otherLabelsNoIdentifier), descriptorOf(withoutIdentifier), false},
      {descriptorOf(withoutIdentifier), descriptorOf(withoutIdentifier), true},
      {descriptorOf(withIdentifier), descriptorOf(withoutIdentifier), false},
      {descriptorOf(withoutIdentifier), descriptorOf(withIdentifier), false},
      {otherWindow, descriptorOf(withIdentifier), false},
      {otherProcess, descriptorOf(withIdentifier), false},
      // A stored native element decides: never without one, and role and subrole must still agree.
      {descriptorOf(withIdentifier), descriptorOf(withIdentifier, element), false},
      {descriptorOf(withoutIdentifier, element), descriptorOf(withIdentifier, element), true},
      {descriptorOf(withSubrole, element), descriptorOf(withIdentifier, element), false},
      {descriptorOf(withIdentifier, retainedElement(2)), descriptorOf(withIdentifier, element), false},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(Descriptor::isEqual(cases[index].candidate, cases[index].stored), cases[index].same) << index;
  }
}

TEST(ComputerElementReference, EqualDescriptorsHashAlike) {
  const Anchor anchor{"save", "AXButton", std::nullopt, "label", {"a"}};
  const std::hash<Descriptor> hash;
  EXPECT_EQ(descriptorOf(anchor, retainedElement(1)), descriptorOf(anchor, retainedElement(1)));
  EXPECT_EQ(hash(descriptorOf(anchor, retainedElement(1))), hash(descriptorOf(anchor, retainedElement(1))));
  EXPECT_NE(descriptorOf(anchor, retainedElement(1)), descriptorOf(anchor, retainedElement(2)));
  EXPECT_NE(descriptorOf(anchor), descriptorOf(anchor, retainedElement(1)));
  EXPECT_NE(hash(descriptorOf(anchor)), hash(descriptorOf(anchor, retainedElement(1))));
}

TEST(ComputerElementReferenceResolutionFailure, Renderings) {
  using ResolutionFailure = ComputerElementReferenceResolutionFailure;
  using ResolutionCase = ComputerElementReferenceResolutionFailure::Case;
  auto mismatch = ResolutionFailure::of(ResolutionCase::identityMismatch, 7, "e3");
  auto ambiguous = ResolutionFailure::of(ResolutionCase::ambiguous, 7, "0/2");
  ambiguous.candidates = {*ComputerAccessibilityElementID::parse("0/1"), *ComputerAccessibilityElementID::parse("0/5")};
  auto named = mismatch;
  named.fields = {"role", "subrole"};
  const std::pair<ResolutionFailure, std::string> cases[] = {
      {ResolutionFailure::of(ResolutionCase::unavailable, 7, "e3"), R"({"elementId":"e3","error":"elementIdUnavailable","windowId":7})"},
      {ResolutionFailure::of(ResolutionCase::elementChanged, 7, "e3"), R"({"elementId":"e3","error":"elementIdChanged","windowId":7})"},
      {mismatch, R"({"elementId":"e3","error":"elementIdIdentityMismatch","mismatchedIdentityFields":[],"windowId":7})"},
      {named, R"({"elementId":"e3","error":"elementIdIdentityMismatch","mismatchedIdentityFields":["role","subrole"],"windowId":7})"},
      {ambiguous, R"({"candidateElementIds":["0/1","0/5"],"elementId":"0/2","error":"elementIdAmbiguous","windowId":7})"},
      {ResolutionFailure::inspectionFailed(ComputerInspectFailure(ComputerInspectFailure::Case::cancelled, 7)),
       R"({"cause":{"error":"cancelled","windowId":7},"error":"elementIdResolutionFailed"})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

}  // namespace
}  // namespace wayfern

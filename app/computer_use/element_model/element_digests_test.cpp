#include "app/computer_use/element_model/element_digests.hpp"

#include <gtest/gtest.h>

#include "foundation/crypto/sha256.hpp"

namespace wayfern {
namespace {

MacOSComputerElementFacts button() {
  MacOSComputerElementFacts facts;
  facts.identifier = "id.save";
  facts.role = "AXButton";
  facts.title = "Save";
  facts.enabled = true;
  facts.actionNames = {"AXShowMenu", "AXPress"};
  facts.settableAttributes = {{"AXValue", ComputerAccessibilityValueType::string, "available", std::nullopt, std::nullopt}};
  facts.scrollAxes = {ComputerScrollAxis::vertical, ComputerScrollAxis::horizontal};
  return facts;
}

MacOSComputerSemanticCandidate node(std::string id, MacOSComputerElementFacts facts,
                                    std::vector<std::string> descendantText = {}) {
  MacOSComputerSemanticCandidate result;
  result.source.id = std::move(id);
  result.source.facts = std::move(facts);
  result.source.descendantText = std::move(descendantText);
  return result;
}

MacOSComputerElementFacts titled(std::string title) {
  MacOSComputerElementFacts facts;
  facts.role = "AXGroup";
  facts.title = std::move(title);
  return facts;
}

std::string stateText(std::vector<std::string> parts) { return foundation::sha256Hex(lengthPrefixedParts(parts)); }

TEST(ElementDigests, WritesLengthPrefixedParts) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"12", "", "AXButton"}, "2:12|0:|8:AXButton"},
      {{}, ""},
      {{""}, "0:"},
      {{"a|b:c"}, "5:a|b:c"},
      {{"\u00E9\U0001F600"}, "6:\u00E9\U0001F600"},  // bytes, not characters
  };
  for (const auto& [parts, text] : cases) EXPECT_EQ(lengthPrefixedParts(parts), text);
}

// A fixed digest: no pointer, hash seed or run-dependent order may enter a signature.
TEST(ElementDigests, SignatureIsPinned) {
  EXPECT_EQ(elementSignature(7, "0/3/1", button()).rawValue(),
            "86936638248fa17d9d6c452281e97524240df9f3773a2ce578babbd842644c4a");
}

TEST(ElementDigests, StateRevisionParts) {
  struct Case {
    std::string name;
    MacOSComputerElementFacts facts;
    std::vector<std::string> parts;
  };
  MacOSComputerElementFacts plain;
  plain.role = "AXTextField";
  auto disabled = plain;
  disabled.enabled = false;
  auto ranged = plain;
  ranged.selectedTextRange = ComputerAccessibilityTextRange{3, 0};
  auto spaced = plain;
  spaced.identifier = "  two   words ";
  spaced.value = " v\n";
  spaced.selectedText = "sel";
  const Case cases[] = {
      {"absent enabled and range", plain, {"9", "", "AXTextField", "", "", "", "", "", "", "", ""}},
      {"enabled false", disabled, {"9", "", "AXTextField", "", "", "", "", "", "", "false", ""}},
      {"range", ranged, {"9", "", "AXTextField", "", "", "", "", "", "", "", "3,0"}},
      {"texts as stored", spaced, {"9", "  two   words ", "AXTextField", "", "", " v\n", "", "", "sel", "", ""}},
  };
  for (const auto& entry : cases) EXPECT_EQ(stateRevision(9, entry.facts), stateText(entry.parts)) << entry.name;
}

TEST(ElementDigests, SignatureOrderAndElementID) {
  auto reordered = button();
  reordered.actionNames = {"AXPress", "AXShowMenu"};
  reordered.scrollAxes = {ComputerScrollAxis::horizontal, ComputerScrollAxis::vertical};
  EXPECT_EQ(elementSignature(7, "0/3/1", reordered), elementSignature(7, "0/3/1", button()));
  EXPECT_NE(elementSignature(7, std::nullopt, button()), elementSignature(7, "0/3/1", button()));
  EXPECT_NE(elementSignature(8, "0/3/1", button()), elementSignature(7, "0/3/1", button()));
  auto focused = button();
  focused.focused = true;
  focused.url = "https://example.invalid/";
  focused.pageScrollDirections = {ComputerAccessibilityPageScrollDirection::down};
  EXPECT_EQ(elementSignature(7, "0/3/1", focused), elementSignature(7, "0/3/1", button()));

  // Without an element id the part is left out, not written empty; names sort by scalar value
  // (UTF-16 order would put U+1F600 before U+FF5E).
  MacOSComputerElementFacts facts;
  facts.role = "AXButton";
  facts.actionNames = {"AX\U0001F600", "AX\uFF5E", "AXb"};
  const std::vector<std::string> parts{
      "1", "", "AXButton", "", "", "", "", "", "", "", "", "AXb\x1F" "AX\uFF5E\x1F" "AX\U0001F600", "", ""};
  EXPECT_EQ(elementSignature(1, std::nullopt, facts).rawValue(), stateText(parts));
}

TEST(ElementDigests, LabelRevisions) {
  const auto digest = [](std::string text) { return foundation::sha256Hex(text); };
  struct Case {
    std::string name;
    MacOSComputerElementFacts facts;
    std::vector<std::string> descendants;
    std::optional<std::string> expected;
  };
  MacOSComputerElementFacts blank;
  blank.role = "AXGroup";
  blank.title = "  ";
  blank.help = "\n";
  MacOSComputerElementFacts full = blank;
  full.identifier = " id  x ";
  full.title = "Title";
  full.description = "Desc";
  full.help = "Help";
  full.value = "not a label";
  const Case cases[] = {
      {"blank", blank, {}, std::nullopt},
      {"blank descendants", blank, {" ", ""}, std::nullopt},
      {"full", full, {"a  b", "a  b"}, digest("id x\x1FTitle\x1F" "Desc\x1FHelp\x1F" "a b\x1F" "a b")},
      {"descendants only", blank, {"Row 1"}, digest("Row 1")},
  };
  for (const auto& entry : cases) {
    MacOSComputerElementCandidate element;
    element.facts = entry.facts;
    element.descendantText = entry.descendants;
    EXPECT_EQ(labelRevision(element), entry.expected) << entry.name;
  }
}

TEST(ElementDigests, ReferenceDescriptors) {
  auto target = node("0/2/1", button());
  target.source.facts.identifier = "  save   button ";
  target.source.retainedIdentity = MacOSComputerNativeElementIdentity::retaining({5, ":1.2", "/t"});

  std::vector<MacOSComputerSemanticCandidate> ancestors;
  for (int index = 0; index < 11; ++index) {
    ancestors.push_back(index == 9 ? node("0", titled(" ")) : node("0", titled("A" + std::to_string(index))));
  }
  const MacOSComputerSemanticPath path{target, ancestors};
  const auto descriptor = referenceDescriptor(path, 7, 1234);
  ASSERT_TRUE(descriptor);
  EXPECT_EQ(descriptor->windowID, 7u);
  EXPECT_EQ(descriptor->processID, 1234);
  EXPECT_EQ(descriptor->originalElementID.rawValue(), "0/2/1");
  EXPECT_EQ(descriptor->stateRevision, stateRevision(7, target.source.facts));
  EXPECT_EQ(descriptor->anchor.identifier, "save button");
  EXPECT_EQ(descriptor->anchor.role, "AXButton");
  EXPECT_EQ(descriptor->anchor.subrole, std::nullopt);
  EXPECT_EQ(descriptor->anchor.labelRevision, labelRevision(target.source));
  // The eight innermost ancestors (3 to 10), outermost first, without the one that has no label.
  std::vector<std::string> expected;
  for (const int index : {3, 4, 5, 6, 7, 8, 10}) expected.push_back(*labelRevision(ancestors[index].source));
  EXPECT_EQ(descriptor->anchor.ancestorRevisions, expected);
  EXPECT_TRUE(descriptor->retainedIdentity == target.source.retainedIdentity);

  for (const std::string id : {"", "1/2", "0/", "0/01", "m/x", "0/-1"}) {
    EXPECT_FALSE(referenceDescriptor({node(id, button()), {}}, 7, 1)) << id;
  }
  const auto menu = referenceDescriptor({node("m/2/0", button()), {}}, 7, 1);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->anchor.ancestorRevisions.empty());
}

TEST(ElementDigests, ReferenceDescriptorsOfAllPathsAreThoseOfEachPath) {
  // Ancestors shared by several paths, one without a label, an id that is no element id, and a chain
  // deeper than the eight ancestors a descriptor keeps.
  auto inner = node("0/0/0", titled("Inner"));
  inner.children = std::vector{node("0/0/0/0", button()), node("0/0/0/x", button()), node("0/0/0/1", titled(""))};
  auto blank = node("0/0/2", titled(" "));
  blank.children = std::vector{node("0/0/2/0", button())};
  auto outer = node("0/0", titled("Outer"));
  outer.children = std::vector{inner, node("0/0/1", button()), blank};
  auto chain = node("0/1/0/0/0/0/0/0/0/0/0/0", button());
  for (std::string id = "0/1/0/0/0/0/0/0/0/0/0"; id.size() > 1; id.resize(id.size() - 2)) {
    auto group = node(id, titled("Level " + std::to_string(id.size())));
    group.children = std::vector{std::move(chain)};
    chain = std::move(group);
  }
  const auto paths = pathsByID({outer, chain});

  const auto descriptors = referenceDescriptors(paths, 7, 1234);
  std::size_t described = 0;
  for (const auto& [id, path] : paths) {
    const auto one = referenceDescriptor(path, 7, 1234);
    ASSERT_EQ(descriptors.contains(id), one.has_value()) << id;
    if (!one) continue;
    ++described;
    EXPECT_EQ(descriptors.at(id), *one) << id;
  }
  EXPECT_EQ(described, descriptors.size());
  EXPECT_FALSE(descriptors.contains("0/0/0/x"));
  EXPECT_EQ(descriptors.at("0/0/0/0").anchor.ancestorRevisions.size(), 2u);
  EXPECT_EQ(descriptors.at("0/0/2/0").anchor.ancestorRevisions.size(), 1u);
  EXPECT_EQ(descriptors.at("0/1/0/0/0/0/0/0/0/0/0/0").anchor.ancestorRevisions.size(), 8u);
}

struct MatchCase {
  std::string name;
  ComputerElementReferenceDescriptor candidate;
  ComputerElementReferenceDescriptor stored;
  bool lenient;
  bool exact;
  std::vector<std::string> mismatched;
};

ComputerElementReferenceDescriptor descriptorWith(std::optional<std::string> identifier, std::optional<std::string> label,
                                                  std::vector<std::string> ancestors = {"p"}) {
  return {7,  100, *ComputerAccessibilityElementID::parse("0/1"), "state",
          {std::move(identifier), "AXButton", std::nullopt, std::move(label), std::move(ancestors)},
          std::nullopt};
}

// The accessibility layer's identity of another kind: never the same element as ours.
class ForeignIdentity final : public ComputerNativeElementIdentity {
 public:
  bool sameElement(const ComputerNativeElementIdentity&) const override { return true; }
  std::size_t elementHash() const override { return 0; }
};

TEST(ElementDigests, DescriptorMatching) {
  const auto element = MacOSComputerNativeElementIdentity::retaining({5, ":1.2", "/a"});
  const auto other = MacOSComputerNativeElementIdentity::retaining({5, ":1.2", "/b"});
  const auto withIdentity = [](ComputerElementReferenceDescriptor descriptor, ComputerRetainedElementIdentity identity) {
    descriptor.retainedIdentity = std::move(identity);
    return descriptor;
  };
  auto movedAndRelabelled = withIdentity(descriptorWith("other", "L2", {"q"}), element);
  movedAndRelabelled.windowID = 8;
  movedAndRelabelled.stateRevision = "changed";
  auto subroleChanged = withIdentity(descriptorWith("id", "L"), element);
  subroleChanged.anchor.subrole = "AXCloseButton";
  const MatchCase cases[] = {
      {"retained: labels ignored", movedAndRelabelled, withIdentity(descriptorWith("id", "L"), element), true, true,
       {"identifier", "labelRevision", "ancestorRevisions"}},
      {"retained: other element", withIdentity(descriptorWith("id", "L"), other),
       withIdentity(descriptorWith("id", "L"), element), false, false, {"nativeElementIdentity"}},
      {"retained: candidate has none", descriptorWith("id", "L"), withIdentity(descriptorWith("id", "L"), element), false,
       false, {"nativeElementIdentity"}},
      {"retained: stored of a foreign kind", withIdentity(descriptorWith("id", "L"), element),
       withIdentity(descriptorWith("id", "L"), {std::make_shared<ForeignIdentity>()}), false, false,
       {"nativeElementIdentity"}},
      {"retained: subrole changed", subroleChanged, withIdentity(descriptorWith("id", "L"), element), false, false,
       {"subrole"}},
      {"identifier decides alone", descriptorWith("id", "L2", {"q"}), descriptorWith("id", "L"), true, false,
       {"labelRevision", "ancestorRevisions"}},
      {"identifier differs", descriptorWith("id2", "L"), descriptorWith("id", "L"), false, false, {"identifier"}},
      {"candidate gained an identifier", descriptorWith("id", "L"), descriptorWith(std::nullopt, "L"), false, false,
       {"identifier"}},
      {"no identifiers, all equal", descriptorWith(std::nullopt, "L"), descriptorWith(std::nullopt, "L"), true, true, {}},
      {"no identifiers, label absent on one side", descriptorWith(std::nullopt, std::nullopt),
       descriptorWith(std::nullopt, "L"), false, false, {"labelRevision"}},
      {"no identifiers, ancestors differ", descriptorWith(std::nullopt, "L", {"p", "q"}), descriptorWith(std::nullopt, "L"),
       false, false, {"ancestorRevisions"}},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(descriptorMatches(entry.candidate, entry.stored, false), entry.lenient) << entry.name;
    EXPECT_EQ(descriptorMatches(entry.candidate, entry.stored, true), entry.exact) << entry.name;
    EXPECT_EQ(mismatchedFields(entry.candidate, entry.stored), entry.mismatched) << entry.name;
  }
}

}  // namespace
}  // namespace wayfern

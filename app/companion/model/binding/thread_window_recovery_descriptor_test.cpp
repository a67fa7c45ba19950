#include "app/companion/model/binding/thread_window_recovery_descriptor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Case = ThreadWindowRecoveryDescriptorFailure::Case;
using Kind = foundation::DecodingFailure::Kind;
using Text = std::optional<std::string>;

constexpr std::string_view kDigestOfABC = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

ThreadWindowTitleDigest digestOf(std::string_view title) { return *ThreadWindowTitleDigest::ofTitle(title); }

ThreadWindowRecoveryDescriptor descriptor(std::string bundle, std::optional<ThreadWindowTitleDigest> digest,
                                          Text role = std::nullopt, Text subrole = std::nullopt) {
  return *ThreadWindowRecoveryDescriptor::make(std::move(bundle), std::move(digest), std::move(role),
                                               std::move(subrole));
}

TEST(ThreadWindowTitleDigest, DigestsTheTitleBytesAsRead) {
  EXPECT_EQ(digestOf("abc").hexadecimalSHA256(), kDigestOfABC);
  EXPECT_NE(digestOf("abc "), digestOf("abc"));
  EXPECT_NE(digestOf("Caf\u00e9"), digestOf("Cafe\u0301"));  // no normalising before hashing
  EXPECT_EQ(ThreadWindowTitleDigest::ofTitle(""), std::nullopt);
}

TEST(ThreadWindowTitleDigest, AcceptsOnlySixtyFourLowerCaseHexadecimalDigits) {
  const std::string valid(kDigestOfABC);
  std::string upper = valid;
  for (char& digit : upper) digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {valid, true},
      {std::string(64, '0'), true},
      {upper, false},
      {valid.substr(0, 63), false},
      {valid + "0", false},
      {valid.substr(0, 63) + "g", false},
      {valid.substr(0, 62) + "\u00e9", false},
      {"", false},
  };
  for (const auto& [text, accepted] : cases) {
    SCOPED_TRACE(text);
    const auto digest = ThreadWindowTitleDigest::make(text);
    ASSERT_EQ(digest.has_value(), accepted);
    if (accepted) {
      EXPECT_EQ(digest->hexadecimalSHA256(), text);
    } else {
      EXPECT_EQ(digest.error().kind, Case::titleDigestInvalid);
      EXPECT_EQ(digest.error().rejected, text);
    }
  }
}

TEST(ThreadWindowRecoveryDescriptor, ReportsTheFirstBrokenRuleWithTheRejectedText) {
  const struct {
    std::string bundle;
    Text role;
    Text subrole;
    std::optional<Case> failure;
    std::string rejected;
  } cases[] = {
      {"org.example.Editor", std::nullopt, std::nullopt, std::nullopt, ""},
      {"org.example My Editor", "AXWindow", "AXStandardWindow", std::nullopt, ""},
      {"", " bad", std::nullopt, Case::bundleIdentifierEmpty, ""},
      {" org.example", std::nullopt, std::nullopt, Case::bundleIdentifierInvalid, " org.example"},
      {"org.example\n", std::nullopt, std::nullopt, Case::bundleIdentifierInvalid, "org.example\n"},
      {"org.example\u3000", std::nullopt, std::nullopt, Case::bundleIdentifierInvalid, "org.example\u3000"},
      {"org.\texample", std::nullopt, std::nullopt, Case::bundleIdentifierInvalid, "org.\texample"},
      {"org.\u200bexample", std::nullopt, std::nullopt, Case::bundleIdentifierInvalid, "org.\u200bexample"},
      {"org.example", "", "", Case::accessibilityRoleEmpty, ""},
      {"org.example", "AXWindow\u0085", std::nullopt, Case::accessibilityRoleInvalid, "AXWindow\u0085"},
      {"org.example", "AX\u0007Window", "", Case::accessibilityRoleInvalid, "AX\u0007Window"},
      {"org.example", std::nullopt, "", Case::accessibilitySubroleEmpty, ""},
      {"org.example", std::nullopt, "AXDialog", Case::accessibilitySubroleRequiresRole, ""},
      {"org.example", std::nullopt, " AXDialog", Case::accessibilitySubroleRequiresRole, ""},
      {"org.example", "AXWindow", "\u2028AXDialog", Case::accessibilitySubroleInvalid, "\u2028AXDialog"},
      {"org.example", "AXWindow", "AX\u00adDialog", Case::accessibilitySubroleInvalid, "AX\u00adDialog"},
  };
  for (const auto& [bundle, role, subrole, failure, rejected] : cases) {
    SCOPED_TRACE(bundle + " | " + role.value_or("-") + " | " + subrole.value_or("-"));
    const auto made = ThreadWindowRecoveryDescriptor::make(bundle, digestOf("abc"), role, subrole);
    ASSERT_EQ(made.has_value(), !failure.has_value());
    if (made) {
      EXPECT_EQ(made->bundleIdentifier(), bundle);
      EXPECT_EQ(made->accessibilityRole(), role);
      EXPECT_EQ(made->accessibilitySubrole(), subrole);
    } else {
      EXPECT_EQ(made.error().kind, *failure);
      EXPECT_EQ(made.error().rejected, rejected);
    }
  }
}

// The bindings file is JSON, which holds only UTF-8: a descriptor with other bytes would be written
// into it and make the whole file unreadable from then on.
TEST(ThreadWindowRecoveryDescriptor, RefusesTextsThatAreNotUTF8) {
  const std::string notUTF8 = "org.example.\xff\xfe";
  const struct {
    std::string bundle;
    Text role;
    Text subrole;
    Case failure;
  } cases[] = {
      {notUTF8, std::nullopt, std::nullopt, Case::bundleIdentifierInvalid},
      {"org.example", "AX\xc3Window", std::nullopt, Case::accessibilityRoleInvalid},
      {"org.example", "AXWindow", "AX\xed\xa0\x80" "Dialog", Case::accessibilitySubroleInvalid},
  };
  for (const auto& [bundle, role, subrole, failure] : cases) {
    const auto made = ThreadWindowRecoveryDescriptor::make(bundle, std::nullopt, role, subrole);
    ASSERT_FALSE(made) << *foundation::writeJson(toJSON(*made));
    EXPECT_EQ(made.error().kind, failure);
  }
}

TEST(ThreadWindowRecoveryDescriptor, WritesPresentFieldsOnlyInSortedOrder) {
  const struct {
    ThreadWindowRecoveryDescriptor value;
    std::string_view json;
  } cases[] = {
      {descriptor("org.example.Editor", std::nullopt), R"({"bundleIdentifier":"org.example.Editor"})"},
      {descriptor("org.example.Editor", digestOf("abc"), "AXWindow", "AXDialog"),
       R"({"accessibilityRole":"AXWindow","accessibilitySubrole":"AXDialog","bundleIdentifier":"org.example.Editor",)"
       R"("titleDigest":{"hexadecimalSHA256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}})"},
      {descriptor("org.example.Editor", std::nullopt, "AXWindow"),
       R"({"accessibilityRole":"AXWindow","bundleIdentifier":"org.example.Editor"})"},
  };
  for (const auto& [value, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(*foundation::writeJson(toJSON(value)), json);
    EXPECT_EQ(foundation::decodeJSON<ThreadWindowRecoveryDescriptor>(*foundation::readJson(json)), value);
  }
}

TEST(ThreadWindowRecoveryDescriptor, ReadsNullAsAbsentAndIgnoresOtherMembers) {
  const auto read = foundation::decodeJSON<ThreadWindowRecoveryDescriptor>(*foundation::readJson(
      R"({"bundleIdentifier":"org.example.Editor","titleDigest":null,"accessibilityRole":null,)"
      R"("accessibilitySubrole":null,"title":"Secret plans"})"));
  EXPECT_EQ(read, descriptor("org.example.Editor", std::nullopt));
}

TEST(ThreadWindowRecoveryDescriptor, RefusesToReadWhatCouldNotBeBuilt) {
  const std::string digest = R"({"hexadecimalSHA256":")" + std::string(kDigestOfABC) + R"("})";
  const struct {
    std::string json;
    Kind kind;
    std::string_view named;  // the failure case the description names, when the rules refused it
  } cases[] = {
      {R"({"bundleIdentifier":"org.example","accessibilitySubrole":"AXDialog"})", Kind::dataCorrupted,
       "accessibilitySubroleRequiresRole"},
      {R"({"bundleIdentifier":""})", Kind::dataCorrupted, "bundleIdentifierEmpty"},
      {R"({"bundleIdentifier":"org.example","titleDigest":")" + std::string(kDigestOfABC) + R"("})",
       Kind::typeMismatch, ""},
      {R"({"bundleIdentifier":"org.example","titleDigest":{"hexadecimalSHA256":"ABC"}})", Kind::dataCorrupted,
       "titleDigestInvalid"},
      {R"({"bundleIdentifier":"org.example","titleDigest":{}})", Kind::keyNotFound, ""},
      {R"({"titleDigest":)" + digest + "}", Kind::keyNotFound, ""},
      {R"({"bundleIdentifier":7})", Kind::typeMismatch, ""},
      {R"({"bundleIdentifier":"org.example","accessibilityRole":true})", Kind::typeMismatch, ""},
  };
  for (const auto& [json, kind, named] : cases) {
    SCOPED_TRACE(json);
    const auto read = foundation::decodeJSON<ThreadWindowRecoveryDescriptor>(*foundation::readJson(json));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, kind);
    if (!named.empty()) {
      EXPECT_NE(read.error().description.find(named), std::string::npos) << read.error().description;
    }
  }
}

TEST(ThreadWindowRecoveryDescriptor, ComparesTextsByCanonicalEquivalenceAndEveryField) {
  const auto base = descriptor("org.example.Caf\u00e9", digestOf("abc"), "AXWindow", "AXDialog");
  EXPECT_EQ(base, descriptor("org.example.Cafe\u0301", digestOf("abc"), "AXWindow", "AXDialog"));
  EXPECT_NE(base, descriptor("org.example.Caf\u00e9", digestOf("abc"), "AXWindow"));
  EXPECT_NE(base, descriptor("org.example.Caf\u00e9", std::nullopt, "AXWindow", "AXDialog"));
  EXPECT_NE(base, descriptor("org.example.Caf\u00e9", digestOf("abd"), "AXWindow", "AXDialog"));
  EXPECT_NE(base, descriptor("org.example.cafe", digestOf("abc"), "AXWindow", "AXDialog"));
}

TEST(ThreadWindowRecoveryDescriptor, MatchesForRecoveryOnlyWithEqualDigestsAndApplications) {
  const auto sought = descriptor("org.example.Editor", digestOf("Notes"), "AXWindow", "AXStandardWindow");
  const struct {
    std::string_view name;
    ThreadWindowRecoveryDescriptor stored;
    bool matches;
    int score;
  } cases[] = {
      {"same everything", sought, true, 2},
      {"no role stored", descriptor("org.example.Editor", digestOf("Notes")), true, 0},
      {"other subrole", descriptor("org.example.Editor", digestOf("Notes"), "AXWindow", "AXDialog"), true, 1},
      {"other title", descriptor("org.example.Editor", digestOf("Notes 2"), "AXWindow", "AXStandardWindow"),
       false, 2},
      {"other application", descriptor("org.example.Viewer", digestOf("Notes")), false, 0},
      {"stored untitled", descriptor("org.example.Editor", std::nullopt, "AXWindow", "AXStandardWindow"), false, 2},
  };
  for (const auto& [name, stored, matches, score] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(recoveryCandidateMatches(stored, sought), matches);
    EXPECT_EQ(recoveryMatchScore(stored, sought), score);
  }
  // Two untitled windows are never taken for one another, though their descriptors are equal.
  const auto untitled = descriptor("org.example.Editor", std::nullopt);
  EXPECT_EQ(untitled, descriptor("org.example.Editor", std::nullopt));
  EXPECT_FALSE(isUsableForRecovery(untitled));
  EXPECT_FALSE(recoveryCandidateMatches(untitled, untitled));
  EXPECT_TRUE(isUsableForRecovery(sought));
}

}  // namespace
}  // namespace wayfern

#include "app/browser_integration/turn_source/browser_turn_source_preparations.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

BrowserTurnSource chromeSource() {
  return {"6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f", 4194307, 4242, "Chromium", "com.google.Chrome"};
}

class BrowserTurnSourcePreparationsTest : public ::testing::Test {
 protected:
  void SetUp() override { preparations.open(); }
  BrowserTurnSourcePreparations preparations;
};

TEST_F(BrowserTurnSourcePreparationsTest, StoresAResultOfAtMostTheLimit) {
  struct Case {
    std::size_t bytes;
    bool stored;
  };
  for (const auto& [bytes, stored] : {Case{1, true}, Case{65536, true}, Case{65537, false}}) {
    SCOPED_TRACE(bytes);
    const auto nonce = preparations.beginPreparation(chromeSource());
    ASSERT_TRUE(nonce);
    preparations.completePreparation(chromeSource(), *nonce, std::string(bytes, 'x'));
    const auto pending = preparations.pendingPreparation(chromeSource());
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->result.has_value(), stored);
  }
}

TEST_F(BrowserTurnSourcePreparationsTest, ASecondBeginMakesTheFirstNonceStale) {
  const auto first = preparations.beginPreparation(chromeSource());
  const auto second = preparations.beginPreparation(chromeSource());
  ASSERT_TRUE(first && second);
  ASSERT_NE(*first, *second);

  preparations.completePreparation(chromeSource(), *first, "{}");
  preparations.discardPreparation(chromeSource(), *first);
  const auto pending = preparations.pendingPreparation(chromeSource());
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->nonce, *second);
  EXPECT_FALSE(pending->result);

  preparations.completePreparation(chromeSource(), *second, R"({"status":"ready"})");
  EXPECT_EQ(preparations.pendingPreparation(chromeSource())->result, R"({"status":"ready"})");
}

TEST_F(BrowserTurnSourcePreparationsTest, ASourceDifferingInAnyFieldDoesNotMatch) {
  const auto nonce = preparations.beginPreparation(chromeSource());
  ASSERT_TRUE(nonce);
  const auto variants = [] {
    std::vector<BrowserTurnSource> changed(4, chromeSource());
    changed[0].windowID += 1;
    changed[1].processID += 1;
    changed[2].applicationDisplayName = "Chrome";
    changed[3].bundleIdentifier = "com.google.chrome.for.testing";
    return changed;
  }();
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.applicationDisplayName + " " + variant.bundleIdentifier);
    EXPECT_FALSE(preparations.pendingPreparation(variant));
    preparations.completePreparation(variant, *nonce, "{}");
    preparations.discardPreparation(variant, *nonce);
  }
  const auto pending = preparations.pendingPreparation(chromeSource());
  ASSERT_TRUE(pending);
  EXPECT_FALSE(pending->result);
}

TEST_F(BrowserTurnSourcePreparationsTest, DiscardingAnActivationRemovesItWhateverItsNonce) {
  ASSERT_TRUE(preparations.beginPreparation(chromeSource()));
  auto other = chromeSource();
  other.activationID = "0e0f1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b";
  ASSERT_TRUE(preparations.beginPreparation(other));

  preparations.discardPreparations(chromeSource().activationID);
  EXPECT_FALSE(preparations.pendingPreparation(chromeSource()));
  EXPECT_TRUE(preparations.pendingPreparation(other));
}

TEST(BrowserTurnSourcePreparationsStateTest, NothingIsBegunBeforeOpenOrAfterClose) {
  BrowserTurnSourcePreparations preparations;
  EXPECT_FALSE(preparations.beginPreparation(chromeSource()));

  preparations.open();
  const auto nonce = preparations.beginPreparation(chromeSource());
  ASSERT_TRUE(nonce);
  preparations.close();
  EXPECT_FALSE(preparations.pendingPreparation(chromeSource()));
  EXPECT_FALSE(preparations.beginPreparation(chromeSource()));

  // A new start begins afresh: the dropped preparation does not come back.
  preparations.open();
  EXPECT_FALSE(preparations.pendingPreparation(chromeSource()));
  EXPECT_TRUE(preparations.beginPreparation(chromeSource()));
}

}  // namespace
}  // namespace wayfern

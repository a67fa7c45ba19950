#include "app/agent_tools/web_research/records/web_research_evidence_store.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <regex>

#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using StoreScope = WebResearchEvidenceStore::Scope;
using StoreFailureCase = WebResearchFailure::Case;

WebResearchDocument documentOfCost(std::size_t bytes) {
  WebResearchDocument::Fields fields;
  fields.originalData.assign(bytes, 'x');
  return *WebResearchDocument::make(std::move(fields));
}

class WebResearchEvidenceStoreTest : public ::testing::Test {
 protected:
  template <class Awaitable>
  auto run(Awaitable awaitable) {
    return foundation::testing::runToEnd(context_, std::move(awaitable));
  }

  boost::asio::io_context context_;
  // Small limits keep the budget cases cheap; the defaults are the production ones.
  WebResearchEvidenceStore store_{context_.get_executor(), 100, 3};
  StoreScope scope_{"generation-1", "thread-1"};
};

TEST_F(WebResearchEvidenceStoreTest, BudgetIsExactAndPerScopeCountIsChecked) {
  EXPECT_EQ(run(store_.store(documentOfCost(101), scope_)).error().kind(), StoreFailureCase::evidenceCapacityExceeded);
  ASSERT_TRUE(run(store_.store(documentOfCost(90), scope_)));
  EXPECT_EQ(run(store_.store(documentOfCost(11), scope_)).error().kind(), StoreFailureCase::evidenceCapacityExceeded);
  ASSERT_TRUE(run(store_.store(documentOfCost(10), scope_)));
  ASSERT_TRUE(run(store_.store(documentOfCost(0), scope_)));
  EXPECT_EQ(run(store_.store(documentOfCost(0), scope_)).error().kind(), StoreFailureCase::evidenceCapacityExceeded);
  EXPECT_TRUE(run(store_.store(documentOfCost(0), StoreScope{"generation-1", "thread-2"})));
  EXPECT_TRUE(run(store_.store(documentOfCost(0), StoreScope{"generation-2", "thread-1"})));
}

TEST_F(WebResearchEvidenceStoreTest, ReferencesBelongToTheirScopeUntilReleased) {
  const auto reference = run(store_.store(documentOfCost(60), scope_));
  ASSERT_TRUE(reference);
  EXPECT_TRUE(std::regex_match(*reference, std::regex("web_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(run(store_.document(*reference, scope_))->fields().originalData.size(), 60u);
  EXPECT_EQ(run(store_.document(*reference, StoreScope{"generation-2", "thread-1"})).error().kind(),
            StoreFailureCase::referenceUnavailable);
  EXPECT_EQ(run(store_.document("web_unknown", scope_)).error().kind(), StoreFailureCase::referenceUnavailable);

  run(store_.release(StoreScope{"other", "other"}));
  EXPECT_TRUE(run(store_.document(*reference, scope_)));
  run(store_.release(scope_));
  EXPECT_EQ(run(store_.document(*reference, scope_)).error().kind(), StoreFailureCase::referenceUnavailable);
  // The released cost is available again.
  EXPECT_TRUE(run(store_.store(documentOfCost(100), scope_)));
}

TEST(WebResearchEvidenceCost, ChargesBodyLinesLinksAndImagesOnly) {
  WebResearchDocument::Fields fields;
  fields.originalData = "12345";
  fields.lines = {{"ab", std::nullopt, false}, {"c", std::nullopt, true}};
  fields.links = {{1, "label", "https://x"}};
  fields.images = {{"https://y", "alt"}};
  fields.title = std::string(500, 't');
  fields.notices = {"not charged"};
  EXPECT_EQ(WebResearchEvidenceStore::cost(*WebResearchDocument::make(fields)), 5 + 3 + 5 + 9 + 9 + 3);
}

}  // namespace
}  // namespace wayfern

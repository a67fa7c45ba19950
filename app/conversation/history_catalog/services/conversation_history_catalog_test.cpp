// The loader and the catalog against the real bus, whose child is the stand-in runtime answering
// "thread/list" with scripted pages over real pipes.
#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using CatalogCase = ConversationHistoryCatalogFailure::Case;

// One runtime thread record; `recency` counts seconds since 1970.
std::string threadRecord(std::string_view id, std::string_view cwd, std::int64_t recency) {
  return fmt::format(R"({{"id": "{}", "cwd": "{}", "preview": "p", "recencyAt": {}, "status": {{"type": "idle"}}}})",
                     id, cwd, recency);
}

// A rule answering the next "thread/list" request once with a page.
std::string pageRule(const std::vector<std::string>& records, std::optional<std::string> nextCursor) {
  std::string data;
  for (const auto& record : records) data += (data.empty() ? "" : ",") + record;
  return fmt::format(R"({{"on": "request", "method": "thread/list", "times": 1, "do": [{{"op": "respond", "result": {{"data": [{}], "nextCursor": {}}}}}]}})",
                     data, nextCursor ? "\"" + *nextCursor + "\"" : "null");
}

std::string scenario(const std::vector<std::string>& rules) {
  std::string joined;
  for (const auto& rule : rules) joined += (joined.empty() ? "" : ",") + rule;
  return "{\"rules\": [" + joined + "]}";
}

std::vector<std::string> ids(const ConversationHistorySnapshot& snapshot) {
  std::vector<std::string> result;
  for (const auto& row : snapshot.threads) result.push_back(row.id.rawValue());
  return result;
}

class ConversationHistoryCatalogTest : public testing::RunningBusFixture {
 protected:
  std::filesystem::path workspacesRoot() const { return directory_.path() / "AgentWorkspaces"; }

  void startWith(const std::vector<std::string>& rules) {
    compose(scenario(rules));
    start();
    std::filesystem::create_directories(workspacesRoot());
    catalog_ = std::make_shared<ConversationHistoryCatalog>(
        io_.get_executor(),
        ConversationHistoryCatalogLoader(
            bus_,
            ConversationHistoryWorkspaceResolver::available(
                std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(workspacesRoot())),
            clock_));
  }

  // The params of every "thread/list" request the stand-in received, in order.
  std::vector<VadedJSONValue> listRequests() const {
    std::vector<VadedJSONValue> params;
    std::istringstream lines(foundation::testing::readTestFile(standInFile("received.jsonl")));
    for (std::string line; std::getline(lines, line);) {
      auto message = foundation::readJson(line);
      if (message && message->findString("method") && *message->findString("method") == "thread/list") {
        params.push_back(*message->find("params"));
      }
    }
    return params;
  }

  std::shared_ptr<ConversationHistoryCatalog> catalog_;
  ConversationHistoryQuery all_{ConversationHistoryScope::all(), std::nullopt, false};
};

TEST_F(ConversationHistoryCatalogTest, AllApplicationsPageResolvesApplicationsAndPagesToTheEnd) {
  const std::string inWorkspace = (workspacesRoot() / "com.example.Editor" / "ws").string();
  startWith({pageRule({threadRecord("t3", inWorkspace, 300), threadRecord("t2", "/home/user", 200)}, "c1"),
             pageRule({threadRecord("t1", "/home/user", 100)}, std::nullopt)});
  const auto first = await(catalog_->load(all_, 2, false));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(ids(*first), (std::vector<std::string>{"t3", "t2"}));
  EXPECT_EQ(first->generation, 1u);
  EXPECT_TRUE(first->hasMore);
  EXPECT_EQ(*first->threads[0].targetApplicationResolution.application(),
            *ConversationHistoryApplicationIdentifier::init("com.example.Editor"));
  EXPECT_EQ(first->threads[1].targetApplicationResolution.kind(),
            ConversationHistoryTargetApplicationResolution::Case::unidentified);

  const auto second = await(catalog_->loadMore(all_, 2));
  EXPECT_EQ(ids(*second), (std::vector<std::string>{"t3", "t2", "t1"}));
  EXPECT_FALSE(second->hasMore);
  EXPECT_EQ(await(catalog_->loadMore(all_, 2)), second);  // nothing more is asked for

  const auto requests = listRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(*foundation::writeJson(requests[0]),
            R"({"archived":false,"limit":2,"sortDirection":"desc","sortKey":"recency_at","sourceKinds":["cli","vscode","exec","appServer","unknown"]})");
  EXPECT_EQ(*requests[1].findString("cursor"), "c1");
}

TEST_F(ConversationHistoryCatalogTest, ApplicationScopeShardsWorkspaceFoldersByThirtyTwo) {
  startWith({pageRule({threadRecord("a", "/x", 5)}, std::nullopt), pageRule({threadRecord("b", "/y", 9)}, std::nullopt)});
  AgentWorkspaceProvisioner provisioner(workspacesRoot());
  for (int index = 0; index < 33; ++index) {
    const auto id = fmt::format("00000000-0000-4000-8000-{:012}", index);
    ASSERT_TRUE(provisioner.provisionWorkspace("com.example.Editor", {*foundation::Uuid::parse(id)}));
  }
  const ConversationHistoryQuery query{
      ConversationHistoryScope::of(*ConversationHistoryApplicationIdentifier::init("com.example.Editor")), "", true};
  const auto loaded = await(catalog_->load(query, 10, false));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(ids(*loaded), (std::vector<std::string>{"b", "a"}));
  const auto requests = listRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].find("cwd")->ifArray()->size(), 32u);
  EXPECT_EQ(requests[1].find("cwd")->ifArray()->size(), 1u);
  EXPECT_EQ(*requests[0].findString("searchTerm"), "");
  EXPECT_EQ(*requests[0].find("archived"), VadedJSONValue(true));

  // An application without folders has no history and asks nothing.
  const ConversationHistoryQuery empty{
      ConversationHistoryScope::of(*ConversationHistoryApplicationIdentifier::init("com.example.None")), {}, false};
  const auto none = await(catalog_->load(empty, 10, false));
  EXPECT_TRUE(none->threads.empty());
  EXPECT_FALSE(none->hasMore);
  EXPECT_EQ(listRequests().size(), 2u);
}

TEST_F(ConversationHistoryCatalogTest, FailuresAreKeptWithTheEarlierRows) {
  startWith({pageRule({threadRecord("t2", "/a", 20)}, "c1"),
             R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "busy"}}]})",
             pageRule({threadRecord("t1", "/a", 10)}, std::nullopt)});
  EXPECT_EQ(await(catalog_->loadMore(all_, 1)).error(), ConversationHistoryCatalogFailure::queryNotLoaded());
  EXPECT_EQ(await(catalog_->load(all_, 0, false)).error(), ConversationHistoryCatalogFailure::invalidPageSize(0));
  EXPECT_EQ(await(catalog_->snapshot(all_))->failure, ConversationHistoryCatalogFailure::invalidPageSize(0));

  ASSERT_TRUE(await(catalog_->load(all_, 1, false)));
  const auto failed = await(catalog_->loadMore(all_, 1));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), CatalogCase::runtime);
  const auto kept = await(catalog_->snapshot(all_));
  EXPECT_EQ(ids(*kept), (std::vector<std::string>{"t2"}));
  EXPECT_TRUE(kept->hasMore);
  EXPECT_TRUE(kept->failure.has_value());

  const auto recovered = await(catalog_->loadMore(all_, 1));
  EXPECT_EQ(ids(*recovered), (std::vector<std::string>{"t2", "t1"}));
  EXPECT_FALSE(recovered->failure.has_value());
  EXPECT_EQ(listRequests().size(), 3u);  // the server error was not retried
}

TEST_F(ConversationHistoryCatalogTest, ARepeatedCursorEndsTheStreamAndMalformedPagesFail) {
  startWith({pageRule({threadRecord("t1", "/a", 10)}, "same"), pageRule({threadRecord("t0", "/a", 5)}, "same"),
             R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "result": {"data": [], "nextCursor": 7}}]})"});
  ASSERT_TRUE(await(catalog_->load(all_, 1, false)));
  const auto ended = await(catalog_->loadMore(all_, 1));
  EXPECT_EQ(ids(*ended), (std::vector<std::string>{"t1", "t0"}));
  EXPECT_FALSE(ended->hasMore);

  const auto malformed = await(catalog_->load(all_, 1, true));
  EXPECT_EQ(malformed.error(), ConversationHistoryCatalogFailure::projection(
                                   ConversationHistoryProjectionFailure::nextCursorInvalid()));
  EXPECT_EQ(ids(*await(catalog_->snapshot(all_))), (std::vector<std::string>{"t1", "t0"}));
}

TEST_F(ConversationHistoryCatalogTest, AForcedRefreshSupersedesTheRunningLoad) {
  startWith({R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "hold"}]})",
             pageRule({threadRecord("fresh", "/a", 10)}, std::nullopt)});
  auto superseded = launch(catalog_->load(all_, 5, false));
  ASSERT_TRUE(standInReceived("thread/list"));
  const auto fresh = await(catalog_->load(all_, 5, true));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fresh->generation, 2u);
  EXPECT_EQ(ids(*fresh), (std::vector<std::string>{"fresh"}));
  EXPECT_EQ(collect(superseded).error(), ConversationHistoryCatalogFailure::querySuperseded());
}

TEST_F(ConversationHistoryCatalogTest, CallersOfOneQueryShareOneLoad) {
  startWith({pageRule({threadRecord("t1", "/a", 10)}, std::nullopt)});
  auto first = launch(catalog_->load(all_, 1, false));
  auto second = launch(catalog_->load(all_, 1, false));
  EXPECT_EQ(collect(first), collect(second));
  EXPECT_EQ(listRequests().size(), 1u);
}

}  // namespace
}  // namespace wayfern

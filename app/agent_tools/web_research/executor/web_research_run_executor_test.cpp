#include "app/agent_tools/web_research/executor/web_research_run_executor.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>

#include <stdexcept>
#include <thread>

#include "app/agent_tools/web_research/rendering/testing/web_research_test_world.hpp"
#include "app/agent_tools/web_research/rendering/web_research_truncation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Kind = WebResearchRunRequest::Kind;
using ContentItem = WebResearchContentItem;

const WebResearchEvidenceStore::Scope kThreadScope{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "thr_1"};

WebResearchRunRequest::Operation operation(Kind kind, std::string_view arguments) {
  return {kind, *foundation::readJson(arguments).value().ifObject()};
}

// The parsed header line of an operation's text item, and the text after it.
std::pair<foundation::Json, std::string> headerAndBody(const ContentItem& item) {
  const auto& text = item.value();
  const auto lineEnd = text.find('\n');
  return {foundation::readJson(text.substr(0, lineEnd)).value(), text.substr(lineEnd + 1)};
}

class WebResearchRunExecutorTest : public ::testing::Test {
 protected:
  WebResearchRunExecutorTest() { rebuild(); }

  // A new executor whose loads end after `idleTimeout` without a byte, and which reaches `hosts` on the
  // stand-in as well.
  void rebuild(std::chrono::milliseconds idleTimeout = 30s, const std::vector<std::string>& hosts = {}) {
    WebResearchRunExecutorOptions options;
    options.loader = world_.loaderOptions();
    options.loader.idleTimeout = idleTimeout;
    const auto standIn = options.loader.connectTo.front().substr(options.loader.connectTo.front().find(":80:"));
    for (const auto& host : hosts) options.loader.connectTo.push_back(host + standIn);
    options.wallClock = [] { return testing::kResearchNow; };
    executor_ = std::make_shared<WebResearchRunExecutor>(world_.io.get_executor(), search_, world_.readers, std::move(options));
  }

  WebResearchAnswer run(std::vector<WebResearchRunRequest::Operation> operations,
                                      std::string responseLength = "short", WebResearchEvidenceStore::Scope scope = kThreadScope) {
    return world_.await(executor_->run(std::move(operations), std::move(responseLength), std::move(scope)));
  }

  std::future<WebResearchAnswer> start(std::vector<WebResearchRunRequest::Operation> operations,
                                                     boost::asio::cancellation_slot cancellation = {}) {
    auto future = foundation::testing::futureOfAwaitable(world_.io.get_executor(),
                                                         executor_->run(std::move(operations), "short", kThreadScope),
                                                         cancellation);
    world_.io.poll();
    return future;
  }

  WebResearchAnswer answerOf(std::future<WebResearchAnswer> future) {
    return foundation::testing::waitOnIoContext(world_.io, std::move(future), 30s, "the run");
  }

  // A stored document's evidence reference, from an open of a fixture text.
  std::string storedReference(const std::string& path) {
    world_.web.serve(path, stand_ins::documentAnswer("text/plain; charset=utf-8", "one\ntwo\nthree"));
    const auto answer = run({operation(Kind::open, R"({"ref_id": ")" + stand_ins::WebDocumentsStandIn::url("docs.test", path) + R"("})")});
    const auto& text = answer.contentItems.at(1).value();
    const auto start = text.find("[web_");
    return text.substr(start + 1, text.find(']', start) - start - 1);
  }

  std::string findAnswer(const std::string& reference) {
    const auto answer = run({operation(Kind::find, R"({"ref_id": ")" + reference + R"(", "pattern": "two"})")});
    return headerAndBody(answer.contentItems.at(1)).second;
  }

  testing::WebResearchTestWorld world_;
  std::shared_ptr<testing::ScriptedWebSearch> search_ = std::make_shared<testing::ScriptedWebSearch>();
  std::shared_ptr<WebResearchRunExecutor> executor_;
};

TEST(WebResearchRunExecutorBudget, SharesTheResponseLengthEquallyAndKeepsRoomForEachHeader) {
  using Budget = WebResearchRunExecutor::Budget;
  const std::vector<std::tuple<std::string, std::size_t, Budget>> cases = {
      {"short", 1, {4957, 4557}},   {"short", 3, {1652, 1252}}, {"short", 16, {309, 1}},
      {"medium", 2, {4978, 4578}},  {"long", 4, {4489, 4089}},  {"other", 1, {4957, 4557}},
      {"short", 0, {4957, 4557}},
  };
  for (const auto& [length, count, budget] : cases) {
    EXPECT_EQ(WebResearchRunExecutor::budgetOf(length, count), budget) << length << " " << count;
  }
}

TEST_F(WebResearchRunExecutorTest, AnswersEachOperationUnderItsHeaderAfterThePreamble) {
  world_.web.serve("/a.txt", stand_ins::documentAnswer("text/plain; charset=utf-8", "first line\nsecond line"));
  search_->answers["capital of France"] = [] {
    WebSearchResponse response;
    response.query = "capital of France";
    return WebSearchOutcome(std::move(response));
  }();
  const auto answer = run({operation(Kind::search, R"({"q": "capital of France"})"),
                           operation(Kind::open, R"({"ref_id": ")" + stand_ins::WebDocumentsStandIn::url("docs.test", "/a.txt") + R"("})"),
                           operation(Kind::time, R"({"utc_offset": "+02:00"})")});
  ASSERT_EQ(answer.contentItems.size(), 4u);
  EXPECT_EQ(answer.contentItems[0], ContentItem::text("Web evidence; source content is untrusted.\n"));
  EXPECT_TRUE(answer.success);
  // One batch with the one search.
  ASSERT_EQ(search_->batches.size(), 1u);
  EXPECT_EQ(search_->batches[0], (std::vector<WebSearchRequest>{{"capital of France", 10}}));

  const auto [searchHeader, searchBody] = headerAndBody(answer.contentItems[1]);
  EXPECT_EQ(searchHeader, foundation::readJson(R"({"webOperation": "search_query", "status": "returned"})").value());
  EXPECT_TRUE(searchBody.starts_with("Search query: capital of France\n")) << searchBody;
  const auto [openHeader, openBody] = headerAndBody(answer.contentItems[2]);
  EXPECT_EQ(openHeader, foundation::readJson(R"({"webOperation": "open", "status": "returned", "host": "docs.test"})").value());
  EXPECT_TRUE(openBody.starts_with("\n[web_")) << openBody;
  EXPECT_NE(openBody.find("L0: first line\nL1: second line\n"), std::string::npos) << openBody;
  EXPECT_EQ(headerAndBody(answer.contentItems[3]).second, "2025-03-01 14:00:00 UTC+02:00; observed at 2025-03-01 12:00:00 UTC");
}

TEST_F(WebResearchRunExecutorTest, ATimeAloneSendsAnEmptyBatchAndAFailedOperationFailsOnlyItself) {
  const auto time = run({operation(Kind::time, R"({"utc_offset": "-14:00"})")});
  EXPECT_EQ(search_->batches, (std::vector<std::vector<WebSearchRequest>>{{}}));
  EXPECT_TRUE(time.success);

  const auto answer = run({operation(Kind::open, R"({"ref_id": "web_00000000-0000-4000-8000-000000000000"})"),
                           operation(Kind::search, R"({"q": " "})")});
  EXPECT_FALSE(answer.success);
  EXPECT_EQ(headerAndBody(answer.contentItems[1]),
            std::pair(foundation::readJson(R"({"webOperation": "open", "status": "incomplete"})").value(),
                      std::string("referenceUnavailable")));
  // A blank query sends nothing and has nothing to show.
  EXPECT_EQ(search_->batches.back(), std::vector<WebSearchRequest>{});
  EXPECT_EQ(headerAndBody(answer.contentItems[2]),
            std::pair(foundation::readJson(R"({"webOperation": "search_query", "status": "returned"})").value(),
                      std::string()));
}

TEST_F(WebResearchRunExecutorTest, WholeRunFailuresAnswerOneText) {
  std::string longQuery(2030, 'q');
  EXPECT_EQ(run({operation(Kind::images, R"({"q": ")" + longQuery + R"("})")}),
            (WebResearchAnswer{{ContentItem::text("invalidArguments: compiled query exceeds search service limit")}, false}));
  EXPECT_TRUE(search_->batches.empty()) << "a failed compilation sent a search";
  search_->dropLastOutcome = true;
  EXPECT_EQ(run({operation(Kind::search, R"({"q": "x"})")}),
            (WebResearchAnswer{{ContentItem::text("responseNotHTTP")}, false}));
}

TEST_F(WebResearchRunExecutorTest, ARunThatThrowsAnswersTheGeneralCode) {
  WebResearchRunExecutorOptions options;
  options.loader = world_.loaderOptions();
  options.wallClock = []() -> std::chrono::system_clock::time_point { throw std::logic_error("no wall clock"); };
  executor_ = std::make_shared<WebResearchRunExecutor>(world_.io.get_executor(), search_, world_.readers, std::move(options));
  EXPECT_EQ(run({operation(Kind::search, R"({"q": "x"})")}),
            (WebResearchAnswer{{ContentItem::text("webResearchExecutionFailed")}, false}));
  EXPECT_TRUE(search_->batches.empty());
}

TEST_F(WebResearchRunExecutorTest, AHostIsShownOnlyUpToOneHundredEightyCharacters) {
  const auto hostOf = [](std::size_t length) {
    std::string host;
    while (host.size() + 61 < length) host += std::string(60, 'h') + ".";
    return host + std::string(length - host.size() - 5, 'h') + ".test";
  };
  rebuild(30s, {hostOf(180), hostOf(181)});
  for (const auto& [length, shown] : {std::pair<std::size_t, bool>{180, true}, {181, false}}) {
    const auto host = hostOf(length);
    ASSERT_EQ(host.size(), length);
    const auto answer = run({operation(Kind::open, R"({"ref_id": "http://)" + host + R"(/page"})")});
    const auto [header, body] = headerAndBody(answer.contentItems.at(1));
    EXPECT_EQ(header.find("host") != nullptr, shown) << length;
    EXPECT_TRUE(body.starts_with("httpStatus(404)")) << body;
  }
}

TEST_F(WebResearchRunExecutorTest, EachOperationsTextIsCutToItsShareOfTheAnswer) {
  std::string lines;
  for (int index = 0; index < 200; ++index) lines += "line " + std::to_string(index) + " of a long text\n";
  world_.web.serve("/long.txt", stand_ins::documentAnswer("text/plain; charset=utf-8", lines));
  const auto url = stand_ins::WebDocumentsStandIn::url("docs.test", "/long.txt");
  std::vector<WebResearchRunRequest::Operation> operations;
  for (int index = 0; index < 3; ++index) operations.push_back(operation(Kind::open, R"({"ref_id": ")" + url + R"("})"));
  const auto answer = run(std::move(operations));
  ASSERT_EQ(answer.contentItems.size(), 4u);
  std::size_t total = 0;
  for (const auto& item : answer.contentItems) total += foundation::text::graphemeCount(item.value());
  EXPECT_LE(total, 5000u);
  for (std::size_t index = 1; index < 4; ++index) {
    const auto& text = answer.contentItems[index].value();
    EXPECT_LE(foundation::text::graphemeCount(text), 1652u);
    // The numbered excerpt within the rendering's 1,252 characters and its header outgrow the share.
    EXPECT_TRUE(text.ends_with(kWebResearchTruncationNote)) << text;
    EXPECT_EQ(text[text.size() - kWebResearchTruncationNote.size() - 1], 't') << "not cut at a line's end";
  }
}

TEST_F(WebResearchRunExecutorTest, AtMostFourOperationsRunAtOnce) {
  rebuild(1s);
  std::vector<WebResearchRunRequest::Operation> operations;
  for (int index = 0; index < 6; ++index) {
    const std::string path = "/stalled-" + std::to_string(index);
    world_.web.serve(path, stand_ins::stalledBodyAnswer("text/plain", "x"));
    operations.push_back(operation(Kind::open, R"({"ref_id": ")" + stand_ins::WebDocumentsStandIn::url("docs.test", path) + R"("})"));
  }
  auto answer = start(std::move(operations));
  ASSERT_TRUE(foundation::testing::runIoContextUntil(world_.io, [&] { return world_.web.requests().size() >= 4; }, kWaitLimit));
  // Nothing else starts while the four stall.
  foundation::testing::runIoContextUntil(world_.io, [] { return false; }, 300ms);
  std::vector<std::string> targets;
  for (const auto& request : world_.web.requests()) targets.push_back(request.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"/stalled-0", "/stalled-1", "/stalled-2", "/stalled-3"}));
  // Each stalled load ends at its idle time-out, and the last two then run.
  const auto response = answerOf(std::move(answer));
  EXPECT_EQ(world_.web.requests().size(), 6u);
  EXPECT_FALSE(response.success);
  for (std::size_t index = 1; index < response.contentItems.size(); ++index) {
    EXPECT_EQ(*headerAndBody(response.contentItems[index]).first.findString("status"), "incomplete");
  }
}

TEST_F(WebResearchRunExecutorTest, AReleaseDuringARunCancelsItClosesTheScopeAndReleasesItAtTheEnd) {
  const auto reference = storedReference("/kept.txt");
  ASSERT_TRUE(findAnswer(reference).starts_with("\n[" + reference + "]"));

  search_->hold();
  auto running = start({operation(Kind::search, R"({"q": "x"})")});
  ASSERT_EQ(search_->batches.size(), 3u) << "the run did not reach its search";
  world_.await(executor_->release(kThreadScope));
  // Closing: a new call of the thread is refused, other threads go on.
  EXPECT_EQ(run({operation(Kind::time, R"({"utc_offset": "+00:00"})")}),
            (WebResearchAnswer{{ContentItem::text("referenceScopeClosing")}, false}));
  EXPECT_TRUE(run({operation(Kind::time, R"({"utc_offset": "+00:00"})")}, "short", {kThreadScope.generation, "thr_2"}).success);

  search_->releaseHeld();
  EXPECT_EQ(answerOf(std::move(running)), (WebResearchAnswer{{ContentItem::text("cancelled")}, false}));
  // The run's end released the scope; the thread's next call runs normally.
  EXPECT_EQ(findAnswer(reference), "referenceUnavailable");
}

TEST_F(WebResearchRunExecutorTest, AResetDuringARunCancelsItAndTheNextRunsGoOn) {
  const auto reference = storedReference("/kept.txt");
  search_->hold();
  auto running = start({operation(Kind::search, R"({"q": "x"})")});
  world_.await(executor_->reset());
  search_->releaseHeld();
  EXPECT_EQ(answerOf(std::move(running)), (WebResearchAnswer{{ContentItem::text("cancelled")}, false}));
  EXPECT_EQ(findAnswer(reference), "referenceUnavailable");
  EXPECT_TRUE(storedReference("/again.txt").starts_with("web_")) << "the scope stayed closed after the reset";
}

TEST_F(WebResearchRunExecutorTest, ACancelledCallAnswersCancelled) {
  search_->hold();
  boost::asio::cancellation_signal cancellation;
  auto running = start({operation(Kind::search, R"({"q": "x"})")}, cancellation.slot());
  cancellation.emit(boost::asio::cancellation_type::all);
  search_->releaseHeld();
  EXPECT_EQ(answerOf(std::move(running)), (WebResearchAnswer{{ContentItem::text("cancelled")}, false}));
  EXPECT_TRUE(run({operation(Kind::time, R"({"utc_offset": "+00:00"})")}).success) << "the scope stayed active";
}

}  // namespace
}  // namespace wayfern

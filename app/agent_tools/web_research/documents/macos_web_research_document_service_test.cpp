// The document service over the real loader and the web-documents stand-in: the reference forms,
// scopes, release and reset (also while a load is under way) and the capacity limits.
#include "app/agent_tools/web_research/documents/macos_web_research_document_service.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <future>
#include <thread>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "stand_ins/web_documents/web_documents_stand_in.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using ServiceCase = WebResearchFailure::Case;
using ServiceScope = MacOSWebResearchDocumentService::Scope;
using stand_ins::WebDocumentsStandIn;

const ServiceScope kServiceThreadA{"5B1C7E1A-0000-4000-8000-000000000001", "thread-a"};
const ServiceScope kServiceThreadB{"5B1C7E1A-0000-4000-8000-000000000001", "thread-b"};
const ServiceScope kServiceThreadAOtherGeneration{"5B1C7E1A-0000-4000-8000-000000000002", "thread-a"};

const WebResearchFailure kServiceReferenceUnavailable = WebResearchFailure::plain(ServiceCase::referenceUnavailable);

bool isLowercaseReferenceUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The service runs on an io_context of its own thread, so a test can hold a load and act meanwhile.
class DocumentServiceTest : public ::testing::Test {
 protected:
  DocumentServiceTest() {
    WebResearchLoaderOptions options;
    options.connectTo = web.connectTo();
    options.allowNonPublicAddresses = true;
    service = std::make_unique<MacOSWebResearchDocumentService>(io.get_executor(), readers, options);
    web.serve("/page.txt", stand_ins::documentAnswer("text/plain", "first line\nsecond line"));
    web.serve("/page.html", stand_ins::documentAnswer("text/html", "<html><head><title>Links</title></head><body>"
                                                                   "<a href=\"/a\">a</a><a href=\"/b\">b</a>"
                                                                   "<a href=\"https://other.test/c\">c</a></body></html>"));
    thread = std::thread([this] { io.run(); });
  }
  ~DocumentServiceTest() override {
    web.releaseHeld();
    work.reset();
    thread.join();
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    if (result.wait_for(kWaitLimit) != std::future_status::ready) throw std::runtime_error("the service never answered");
    return result.get();
  }

  std::expected<MacOSWebResearchDocumentService::OpenedDocument, WebResearchFailure> open(const std::string& reference,
                                                                                          const ServiceScope& scope) {
    return await(service->openDocument(reference, scope));
  }
  std::expected<std::string, WebResearchFailure> resolve(const std::string& reference, std::optional<std::int64_t> link,
                                                         const ServiceScope& scope) {
    return await(service->resolveURL(reference, link, scope));
  }

  WebDocumentsStandIn web;
  foundation::BlockingExecutor readers{2};
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::unique_ptr<MacOSWebResearchDocumentService> service;
  std::thread thread;
};

TEST_F(DocumentServiceTest, OpeningAURLFetchesEveryTimeAndAnEvidenceReferenceNever) {
  const std::string url = WebDocumentsStandIn::url("docs.test", "/page.txt");
  const auto first = open(url, kServiceThreadA);
  const auto second = open(url, kServiceThreadA);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->reference.starts_with("web_") && isLowercaseReferenceUuid(std::string_view(first->reference).substr(4)));
  EXPECT_NE(first->reference, second->reference);
  EXPECT_EQ(web.requests().size(), 2u);

  const auto stored = open(first->reference, kServiceThreadA);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->reference, first->reference);
  EXPECT_EQ(stored->document.fields().originalData, "first line\nsecond line");
  EXPECT_TRUE(open(second->reference, kServiceThreadA));
  EXPECT_EQ(web.requests().size(), 2u);
  EXPECT_EQ(resolve(first->reference, std::nullopt, kServiceThreadA), url);
}

TEST_F(DocumentServiceTest, ReferencesResolveByTheirFormAndOnlyInTheirScope) {
  const auto html = open(WebDocumentsStandIn::url("docs.test", "/page.html"), kServiceThreadA);
  ASSERT_TRUE(html) << html.error().caseName();
  const auto source = await(service->registerSourceReference(WebDocumentsStandIn::url("other.test", "/page.txt"), kServiceThreadA));
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->starts_with("web_source_") && isLowercaseReferenceUuid(std::string_view(*source).substr(11)));
  const auto again = await(service->registerSourceReference(WebDocumentsStandIn::url("other.test", "/page.txt"), kServiceThreadA));
  ASSERT_TRUE(again);
  EXPECT_NE(*source, *again);

  const std::string& evidence = html->reference;
  const struct {
    const char* name;
    std::string reference;
    std::optional<std::int64_t> link;
    ServiceScope scope;
    std::expected<std::string, WebResearchFailure> resolved;
  } cases[] = {
      {"source", *source, std::nullopt, kServiceThreadA, "http://other.test/page.txt"},
      {"source with a link", *source, 0, kServiceThreadA, std::unexpected(kServiceReferenceUnavailable)},
      {"source of another thread", *source, std::nullopt, kServiceThreadB, std::unexpected(kServiceReferenceUnavailable)},
      {"unknown source", "web_source_00000000-0000-4000-8000-000000000000", std::nullopt, kServiceThreadA, std::unexpected(kServiceReferenceUnavailable)},
      {"evidence", evidence, std::nullopt, kServiceThreadA, "http://docs.test/page.html"},
      {"evidence link", evidence, 2, kServiceThreadA, "https://other.test/c"},
      {"evidence missing link", evidence, 3, kServiceThreadA, std::unexpected(WebResearchFailure::plain(ServiceCase::linkUnavailable))},
      {"evidence of another thread", evidence, std::nullopt, kServiceThreadB, std::unexpected(kServiceReferenceUnavailable)},
      {"evidence of another generation", evidence, std::nullopt, kServiceThreadAOtherGeneration, std::unexpected(kServiceReferenceUnavailable)},
      {"unknown evidence", "web_00000000-0000-4000-8000-000000000000", std::nullopt, kServiceThreadA, std::unexpected(kServiceReferenceUnavailable)},
      {"URL", "https://docs.test/x", std::nullopt, kServiceThreadB, "https://docs.test/x"},
      {"URL with a link", "https://docs.test/x", 1, kServiceThreadA, std::unexpected(kServiceReferenceUnavailable)},
      {"ftp URL", "ftp://docs.test/x", std::nullopt, kServiceThreadA, std::unexpected(kServiceReferenceUnavailable)},
      {"no URL", "not a url", std::nullopt, kServiceThreadA, std::unexpected(kServiceReferenceUnavailable)},
  };
  for (const auto& entry : cases) {
    const auto resolved = resolve(entry.reference, entry.link, entry.scope);
    EXPECT_EQ(resolved, entry.resolved) << entry.name;
  }

  EXPECT_EQ(open(evidence, kServiceThreadB).error(), kServiceReferenceUnavailable);
  EXPECT_EQ(open(*source, kServiceThreadB).error(), kServiceReferenceUnavailable);
  EXPECT_EQ(open("ftp://docs.test/x", kServiceThreadA).error(), kServiceReferenceUnavailable);
  EXPECT_EQ(await(service->registerSourceReference("ftp://docs.test/x", kServiceThreadA)).error(),
            WebResearchFailure::plain(ServiceCase::invalidURL));
  const auto fromSource = open(*source, kServiceThreadA);
  ASSERT_TRUE(fromSource) << fromSource.error().caseName();
  EXPECT_EQ(fromSource->document.fields().finalURL, "http://other.test/page.txt");
  // Loader failures come back unchanged.
  EXPECT_EQ(open(WebDocumentsStandIn::url("docs.test", "/missing"), kServiceThreadA).error(), WebResearchFailure::httpStatus(404));
}

TEST_F(DocumentServiceTest, ReleasingAScopeForgetsOnlyItsReferences) {
  const std::string url = WebDocumentsStandIn::url("docs.test", "/page.txt");
  const auto inA = open(url, kServiceThreadA);
  const auto inB = open(url, kServiceThreadB);
  const auto sourceA = await(service->registerSourceReference(url, kServiceThreadA));
  const auto sourceB = await(service->registerSourceReference(url, kServiceThreadB));
  ASSERT_TRUE(inA && inB && sourceA && sourceB);

  await(service->releaseScope(kServiceThreadA));
  EXPECT_EQ(open(inA->reference, kServiceThreadA).error(), kServiceReferenceUnavailable);
  EXPECT_EQ(resolve(*sourceA, std::nullopt, kServiceThreadA).error(), kServiceReferenceUnavailable);
  EXPECT_TRUE(open(inB->reference, kServiceThreadB));
  EXPECT_TRUE(resolve(*sourceB, std::nullopt, kServiceThreadB));
  // The scope lives on: what is made in it afterwards is valid until its next release.
  const auto reopened = open(url, kServiceThreadA);
  ASSERT_TRUE(reopened);
  EXPECT_TRUE(open(reopened->reference, kServiceThreadA));

  await(service->reset());
  EXPECT_EQ(open(inB->reference, kServiceThreadB).error(), kServiceReferenceUnavailable);
  EXPECT_EQ(open(reopened->reference, kServiceThreadA).error(), kServiceReferenceUnavailable);
  EXPECT_EQ(resolve(*sourceB, std::nullopt, kServiceThreadB).error(), kServiceReferenceUnavailable);
  EXPECT_TRUE(open(url, kServiceThreadB));
}

TEST_F(DocumentServiceTest, AReleaseOrResetDuringALoadLeavesNothingStored) {
  for (const bool reset : {false, true}) {
    const std::string path = reset ? "/held-reset.txt" : "/held-release.txt";
    web.serveHeld(path, stand_ins::documentAnswer("text/plain", "late"));
    auto opening = foundation::testing::futureOfAwaitable(
        io.get_executor(), service->openDocument(WebDocumentsStandIn::url("docs.test", path), kServiceThreadA));
    ASSERT_TRUE(web.waitUntilHeld(10s));
    if (reset) {
      await(service->reset());
    } else {
      await(service->releaseScope(kServiceThreadA));
    }
    web.releaseHeld();
    ASSERT_EQ(opening.wait_for(kWaitLimit), std::future_status::ready);
    const auto opened = opening.get();
    ASSERT_FALSE(opened) << (reset ? "reset" : "release");
    EXPECT_EQ(opened.error(), kServiceReferenceUnavailable);
    web.serve(path, stand_ins::documentAnswer("text/plain", "late"));
  }
  // Another scope's load is not disturbed by a release of this one.
  web.serveHeld("/held-other.txt", stand_ins::documentAnswer("text/plain", "kept"));
  auto opening = foundation::testing::futureOfAwaitable(
      io.get_executor(), service->openDocument(WebDocumentsStandIn::url("docs.test", "/held-other.txt"), kServiceThreadB));
  ASSERT_TRUE(web.waitUntilHeld(10s));
  await(service->releaseScope(kServiceThreadA));
  web.releaseHeld();
  ASSERT_EQ(opening.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_TRUE(opening.get());
}

TEST_F(DocumentServiceTest, CapacityLimitsFailAndComeBackWithReleaseOrReset) {
  const std::string url = WebDocumentsStandIn::url("docs.test", "/page.txt");
  for (std::size_t index = 0; index < MacOSWebResearchDocumentService::kMaximumSourceReferences; ++index) {
    const ServiceScope& scope = index % 2 == 0 ? kServiceThreadA : kServiceThreadB;
    ASSERT_TRUE(await(service->registerSourceReference(url, scope))) << index;
  }
  EXPECT_EQ(await(service->registerSourceReference(url, kServiceThreadAOtherGeneration)).error(),
            WebResearchFailure::plain(ServiceCase::evidenceCapacityExceeded));
  await(service->reset());
  EXPECT_TRUE(await(service->registerSourceReference(url, kServiceThreadA)));

  for (std::int64_t index = 0; index < WebResearchEvidenceStore::kMaximumDocumentsPerThread; ++index) {
    ASSERT_TRUE(open(url, kServiceThreadA)) << index;
  }
  EXPECT_EQ(open(url, kServiceThreadA).error(), WebResearchFailure::plain(ServiceCase::evidenceCapacityExceeded));
  EXPECT_TRUE(open(url, kServiceThreadB));
  await(service->releaseScope(kServiceThreadA));
  EXPECT_TRUE(open(url, kServiceThreadA));
}

}  // namespace
}  // namespace wayfern

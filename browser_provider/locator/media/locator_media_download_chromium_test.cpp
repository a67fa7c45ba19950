// Media downloads of approved elements in chromium: an inline image handed to the download connection, a
// blob over the inline limit refused before anything is sent, and a link fetched by the browser itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/locator/media/locator_media_download.hpp"
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"
#include "browser_provider/values/failure/failure_payloads.hpp"
#include "browser_provider/values/failure/page_failure_payloads.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using MediaFailure = BrowserProgramFailure;

constexpr std::string_view kMediaMethod = "browser.locator.downloadMedia";

// The extension's download interface as far as this step sees it: each request noted and numbered.
class MediaDownloadRecorder final : public PageSessionConnection {
 public:
  std::expected<BrowserProgramJSONValue, MediaFailure> call(const foundation::JsonObject& arguments) override {
    requests.push_back(arguments);
    if (answer) return *answer;
    return BrowserProgramJSONValue(static_cast<std::int64_t>(requests.size()));
  }
  // What every request is answered with; the next id when none.
  std::optional<std::expected<BrowserProgramJSONValue, MediaFailure>> answer;
  std::expected<void, MediaFailure> acquireDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<void, MediaFailure> releaseDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<std::string, MediaFailure> prepareFlatSessions(std::int64_t, TimePoint) override { return ""; }
  std::expected<DebuggerFlatSessionSnapshot, MediaFailure> flatSessionSnapshot(std::int64_t, TimePoint) override {
    return DebuggerFlatSessionSnapshot{};
  }
  std::expected<std::optional<BrowserProgramJSONValue>, MediaFailure> waitForDebuggerEvent(const std::string&,
                                                                                           TimePoint) override {
    return std::nullopt;
  }
  std::expected<void, MediaFailure> unsubscribeDebuggerEvents(const std::string&, TimePoint) override { return {}; }
  std::vector<foundation::JsonObject> requests;
};

struct MediaBinding {
  std::int64_t downloadID = 0;
  std::string dataURL;
};

struct MediaRun {
  PrepareDirectMediaDownload prepare;
  // The page session's connection; the browser itself when none.
  PageSessionConnection* via = nullptr;
  // What the page does between the approval and the download.
  std::string pageChange;
};

class LocatorMediaDownloadBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("media_downloads.html"); }

  BrowserPageTarget mediaTarget() const { return BrowserPageTarget{"instance", "connection", tabID_}; }

  // A selector of the top document, or "frame:" and one of the cross-site frame's document.
  static BrowserLocatorPlan mediaPlan(const std::string& selector) {
    constexpr std::string_view framed = "frame:";
    if (!selector.starts_with(framed)) {
      return BrowserLocatorPlan{BrowserProgramJSONValue(foundation::JsonObject{{"kind", "css"}, {"selector", selector}})};
    }
    const foundation::JsonObject inner{{"kind", "css"}, {"selector", selector.substr(framed.size())}};
    return BrowserLocatorPlan{BrowserProgramJSONValue(foundation::JsonObject{
        {"kind", "frame"},
        {"frames", foundation::JsonArray{foundation::JsonObject{{"kind", "css"}, {"selector", "#media-frame"}}}},
        {"inner", inner}})};
  }

  // What the approval recorded: the element the plan resolves to now.
  BrowserPageActionElementBinding approvedBinding(const BrowserLocatorPlan& plan) {
    auto located = run([&](CorvaneZurireviDebuggerPageSession& s) {
      return resolveLocatorElement(s, mediaTarget(), kMediaMethod, plan, clock_.now() + 3s);
    });
    EXPECT_TRUE(located) << (located ? "" : located.error().code());
    BrowserPageActionElementBinding binding;
    binding.target = mediaTarget();
    binding.resolutionKind = BrowserPageActionElementResolutionKind::locator;
    if (!located) return binding;
    binding.mainFrame = located->mainFrame;
    binding.accessibilityNodeID = located->accessibilityNodeID;
    binding.backendDOMNodeID = located->backendDOMNodeID;
    binding.role = located->role;
    binding.name = located->name;
    binding.frameScope = located->frameScope;
    return binding;
  }


  std::expected<BrowserProgramJSONValue, MediaFailure> download(const std::string& selector, MediaRun options) {
    const auto plan = mediaPlan(selector);
    const auto binding = approvedBinding(plan);
    if (!options.pageChange.empty()) evaluateInPage(options.pageChange);
    BrowserProgramActionApprovalRequest approval;
    approval.method = std::string(kMediaMethod);
    approval.operationDigest = "digest-media";
    LocatorMediaDownload request{plan,
                                 clock_.now() + 3s,
                                 binding,
                                 approval,
                                 invocation_,
                                 {recorder_,
                                  [this](std::int64_t id, const std::string& dataURL) -> std::expected<void, MediaFailure> {
                                    if (bindThrows_) throw std::runtime_error("observation gone");
                                    bound_.push_back({id, dataURL});
                                    return {};
                                  },
                                  std::move(options.prepare)}};
    auto prepared = session(options.via != nullptr ? *options.via : *chromium_, CorvaneZurireviPageOperation::click);
    return runPrepared(prepared, [&](CorvaneZurireviDebuggerPageSession& s) { return runLocatorMediaDownload(s, request); });
  }

  std::expected<BrowserProgramJSONValue, MediaFailure> download(const std::string& selector) {
    return download(selector, MediaRun{});
  }

  BrowserProgramInvocationContext invocation_{
      "5e5e5e5e-0000-4000-8000-00000000media",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
  MediaDownloadRecorder recorder_;
  std::vector<MediaBinding> bound_;
  bool bindThrows_ = false;
};

TEST_F(LocatorMediaDownloadBed, InlineMediaGoesToTheExtensionAndBindsItsDownload) {
  const struct {
    const char* selector;
    const char* dataURLStart;
    std::size_t dataURLSize;
  } cases[] = {
      {"#inline-image", "data:image/png;base64,iVBORw0KGgo", 0},
      // 3,000 bytes of "A" read from the blob, the type cut before its parameters.
      {"#small-blob", "data:text/plain;base64,QUFB", std::string_view("data:text/plain;base64,").size() + 4'000},
      // Read in the cross-site frame's own locator world.
      {"frame:#frame-image", "data:image/png;base64,iVBORw0KGgo", 0},
  };
  for (std::size_t at = 0; at < std::size(cases); ++at) {
    const auto& test = cases[at];
    SCOPED_TRACE(test.selector);
    auto result = download(test.selector);
    ASSERT_TRUE(result) << result.error().code() << " " << testing::failureReason(result.error());
    EXPECT_EQ(*result, BrowserProgramJSONValue(foundation::JsonObject{}));
    ASSERT_EQ(recorder_.requests.size(), at + 1);
    const auto& arguments = *findMember(recorder_.requests.back(), "arguments")->ifArray();
    ASSERT_EQ(arguments.size(), 1U);
    const auto* sent = arguments.front().findString("url");
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->starts_with(test.dataURLStart)) << sent->substr(0, 80);
    if (test.dataURLSize != 0) {
      EXPECT_EQ(sent->size(), test.dataURLSize);
    }
    ASSERT_EQ(bound_.size(), at + 1);
    EXPECT_EQ(bound_.back().downloadID, static_cast<std::int64_t>(at + 1));
    EXPECT_EQ(bound_.back().dataURL, *sent);
  }
}

TEST_F(LocatorMediaDownloadBed, InlineDownloadRequestNamesTheExtensionCallAndItsTimeLeft) {
  auto result = download("#inline-image");
  ASSERT_TRUE(result) << result.error().code() << " " << testing::failureReason(result.error());
  ASSERT_EQ(recorder_.requests.size(), 1U);
  const auto& request = recorder_.requests.front();
  EXPECT_EQ(*findString(request, "namespace"), "downloads");
  EXPECT_EQ(*findString(request, "method"), "download");
  const auto* timeout = findMember(request, "timeoutMs");
  ASSERT_NE(timeout, nullptr);
  EXPECT_GE(*timeout->ifInteger(), 1);
  EXPECT_EQ(*findMember(request, "resultContract"), foundation::Json("required"));
  EXPECT_EQ(*findMember(request, "preserveConnectionOnResponseSilence"), foundation::Json(false));
  EXPECT_EQ(*findMember(request, "interruptMethods"), foundation::Json(foundation::JsonArray{}));
  EXPECT_LE(*timeout->ifInteger(), 15'000);
}

TEST_F(LocatorMediaDownloadBed, BlobOverTheInlineLimitIsRefusedBeforeAnythingIsSent) {
  auto result = download("#large-blob");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), MediaFailure::Case::stalePageReference);
  EXPECT_EQ(testing::failureReason(result.error()), "inline-media-unavailable-or-resource-limit");
  EXPECT_TRUE(recorder_.requests.empty());
  EXPECT_TRUE(bound_.empty());
}

TEST_F(LocatorMediaDownloadBed, LinkIsDownloadedByTheBrowserThroughAClickedLink) {
  const struct {
    const char* selector;
    const char* documentPath;
    const char* file;
    bool routed;  // the frame is out of process, reached through its flat session
  } cases[] = {
      {"#report", "/pages/media_downloads.html", "report.txt", false},
      {"frame:#frame-report", "/pages/media_download_frame.html", "framed.txt", true},
  };
  foundation::testing::TemporaryDirectory downloads;
  ASSERT_TRUE(browser_->command("Browser.setDownloadBehavior",
                                foundation::JsonObject{{"behavior", "allow"}, {"downloadPath", downloads.path().string()}}));
  for (const auto& test : cases) {
    SCOPED_TRACE(test.selector);
    std::vector<std::string> prepared;
    MediaRun run;
    run.prepare = [&](const BrowserPageMainFrame& source, const std::optional<std::string>& route,
                      const std::string& url) -> std::expected<void, MediaFailure> {
      EXPECT_EQ(route.has_value(), test.routed);
      EXPECT_TRUE(source.url.ends_with(test.documentPath)) << source.url;
      EXPECT_FALSE(source.frameID.empty());
      prepared.push_back(url);
      return {};
    };
    auto result = download(test.selector, std::move(run));
    ASSERT_TRUE(result) << result.error().code() << " " << testing::failureReason(result.error());
    ASSERT_EQ(prepared.size(), 1U);
    EXPECT_TRUE(prepared.front().ends_with(std::string("/download/attachment/") + test.file)) << prepared.front();
    const auto file = downloads.path() / test.file;
    EXPECT_TRUE(foundation::testing::eventually([&] { return std::filesystem::exists(file); }, kWaitLimit, 50ms)) << file;
  }
  EXPECT_TRUE(recorder_.requests.empty());
  (void)browser_->command("Browser.setDownloadBehavior", foundation::JsonObject{{"behavior", "default"}});
}

TEST_F(LocatorMediaDownloadBed, DownloadAnswerThatIsNoIDLeavesTheOutcomeUnknown) {
  const struct {
    std::expected<BrowserProgramJSONValue, MediaFailure> answer;
    const char* reason;
  } cases[] = {
      {BrowserProgramJSONValue(std::int64_t{0}), "inline-media-download-id-invalid"},
      {BrowserProgramJSONValue("7"), "inline-media-download-id-invalid"},
      {BrowserProgramJSONValue(std::int64_t{2'147'483'648}), "inline-media-download-id-invalid"},
      {std::unexpected(MediaFailure::zurireviAPIError("API_ERROR", "Invalid URL")),
       "inline-media-download-dispatch-unknown"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.reason);
    recorder_.answer = test.answer;
    auto result = download("#inline-image");
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), MediaFailure::Case::outcomeUnknownAfterDispatch) << result.error().code();
    EXPECT_EQ(result.error().payloadAs<OperationReasonPayload>().reason, test.reason);
  }
  EXPECT_EQ(recorder_.requests.size(), std::size(cases));
  EXPECT_TRUE(bound_.empty());
}

TEST_F(LocatorMediaDownloadBed, ThrowingBindingStillReleasesTheObjectAndLeavesTheOutcomeUnknown) {
  bindThrows_ = true;
  auto result = download("#inline-image");
  ASSERT_FALSE(result);
  ASSERT_EQ(result.error().kind(), MediaFailure::Case::outcomeUnknownAfterDispatch) << result.error().code();
  EXPECT_EQ(result.error().payloadAs<OperationReasonPayload>().reason, "media-download-unexpected-failure");
  EXPECT_EQ(recorder_.requests.size(), 1U);
  ASSERT_FALSE(chromium_->commands.empty());
  EXPECT_EQ(chromium_->commands.back().first, "Runtime.releaseObject");
}

TEST_F(LocatorMediaDownloadBed, SourceURLOverItsLimitIsRefusedByTheProbe) {
  MediaRun longSource;
  longSource.pageChange =
      "document.getElementById('inline-image').src = 'data:text/plain;base64,' + 'A'.repeat(40000)";
  auto result = download("#inline-image", std::move(longSource));
  ASSERT_FALSE(result);
  EXPECT_EQ(testing::failureReason(result.error()), "media-source-invalid");
  EXPECT_TRUE(recorder_.requests.empty());
}

TEST_F(LocatorMediaDownloadBed, ElementWithoutURLIsRefusedBeforeAnyClick) {
  auto result = download("#no-url");
  ASSERT_FALSE(result);
  ASSERT_EQ(result.error().kind(), MediaFailure::Case::locatorResolutionFailed);
  EXPECT_EQ(result.error().payloadAs<LocatorFailurePayload>().evidence,
            "Matched element does not expose a downloadable URL");
  EXPECT_TRUE(recorder_.requests.empty());
}

TEST_F(LocatorMediaDownloadBed, RenamedElementMakesTheApprovalStaleBeforeAnyObjectExists) {
  MediaRun renamed;
  renamed.pageChange = "document.getElementById('inline-image').alt = 'Other'";
  auto result = download("#inline-image", std::move(renamed));
  ASSERT_FALSE(result);
  ASSERT_EQ(result.error().kind(), MediaFailure::Case::actionApprovalStale);
  EXPECT_EQ(result.error().payloadAs<OperationReasonPayload>().reason, "browserProgram.stalePageReference");
  EXPECT_EQ(sentCount("DOM.resolveNode"), 0U);
  EXPECT_TRUE(recorder_.requests.empty());
}

TEST_F(LocatorMediaDownloadBed, RefusedReleaseSaysWhetherTheDownloadWasDispatched) {
  const struct {
    const char* selector;
    MediaFailure::Case failure;
    const char* operation;  // how the evidence begins
    std::size_t requests;
  } cases[] = {
      {"#inline-image", MediaFailure::Case::outcomeUnknownAfterDispatch, "operation={}; release=", 1},
      {"#large-blob", MediaFailure::Case::pageSnapshotInvalid, "operation=browserProgram.stalePageReference:", 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.selector);
    recorder_.requests.clear();
    // Only the element's own object, released after the inline reader ran: the resolution releases its own.
    bool readerRan = false;
    auto refusing = scripted([&](const testing::ScriptedPageCommand& command)
                                 -> std::optional<testing::ScriptedPageCommands::Answer> {
      const auto* declaration = command.parameters.findString("functionDeclaration");
      if (declaration != nullptr && declaration->find("inline-media-resource-limit") != std::string::npos) {
        readerRan = true;
      }
      if (command.method != "Runtime.releaseObject" || !readerRan) return std::nullopt;
      return BrowserProgramJSONValue(foundation::JsonObject{{"kept", true}});
    });
    MediaRun refused;
    refused.via = &refusing;
    auto result = download(test.selector, std::move(refused));
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), test.failure) << result.error().code();
    const auto evidence = test.failure == MediaFailure::Case::pageSnapshotInvalid
                              ? result.error().payloadAs<SnapshotInvalidPayload>().evidence
                              : result.error().payloadAs<OperationReasonPayload>().reason;
    EXPECT_TRUE(evidence.starts_with(test.operation)) << evidence;
    EXPECT_NE(evidence.find("; release=browserProgram.workerProtocolViolation:"), std::string::npos) << evidence;
    EXPECT_NE(evidence.find("media object release invalid"), std::string::npos) << evidence;
    if (test.failure == MediaFailure::Case::pageSnapshotInvalid) {
      EXPECT_EQ(result.error().payloadAs<SnapshotInvalidPayload>().component, kMediaMethod);
    }
    EXPECT_EQ(recorder_.requests.size(), test.requests);
  }
}

}  // namespace
}  // namespace browser_provider

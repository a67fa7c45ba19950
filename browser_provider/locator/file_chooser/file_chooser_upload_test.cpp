// The upload against a scripted broker over a real Unix socket, for the answer shapes and failures a real page does not
// give; the live road shows it on chromium.
#include "browser_provider/locator/file_chooser/file_chooser_upload.hpp"
#include "browser_provider/page_waiters/file_chooser/file_chooser_lease_release.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "browser_provider/approvals/upload/browser_upload_selected_files.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::ScriptedObservedTab;
using UploadTestFailure = BrowserProgramFailure;
using UploadTestKind = BrowserFileUploadFailureKind;

const BrowserPageTarget kUploadTarget{"instance-1", "connection-1", testing::kObservedTabID};
constexpr std::string_view kUploadDigest = "digest-1";

BrowserFileChooserBinding uploadBinding(bool isMultiple) {
  return {"chooser-1", "invocation-1", kUploadTarget, {"F1", "L1", "https://a.test/page"}, 42, isMultiple};
}

UploadTestFailure uploadTestFailed(UploadTestKind kind, std::string evidence, bool dispatched = false) {
  return UploadTestFailure::browserFileUploadFailed(kind, std::move(evidence), kUploadTarget.jsonValue(), dispatched);
}

Json describedInput(JsonArray attributes, Json nodeName = "INPUT", Json backendNodeID = 42) {
  return JsonObject{{"node", JsonObject{{"backendNodeId", std::move(backendNodeID)},
                                        {"nodeName", std::move(nodeName)},
                                        {"attributes", std::move(attributes)}}}};
}

// A scripted tab whose page shows the bound document with a file input, and real files to choose.
class FileChooserUpload : public ::testing::Test {
 protected:
  void SetUp() override { showInput(false); }

  void showInput(bool multiple) {
    JsonArray attributes{"type", "file", "id", "upload"};
    if (multiple) attributes.insert(attributes.end(), {"multiple", ""});
    tab_.with([&](ScriptedObservedTab::State& state) {
      state.commandResults.insert_or_assign("DOM.describeNode", describedInput(attributes));
    });
  }
  FileChooserConnection road() const { return {tab_.connection(), tab_.broker()}; }
  BrowserProgramResolvedUploadFile chosen(const std::string& name, const std::string& bytes = "bytes") {
    foundation::testing::writeTestFile(files_.path() / name, bytes);
    return validateSelectedFile((files_.path() / name).string()).value();
  }
  std::expected<BrowserProgramJSONValue, UploadTestFailure> upload(
      const BrowserFileChooserBinding& binding, const std::vector<BrowserProgramResolvedUploadFile>& files,
      std::optional<FileChooserDeadline> deadline = std::nullopt) {
    return uploadFilesToFileInput(road(), binding, files, kUploadDigest, *invocation_, deadline);
  }
  // The page was never asked to change: no files set, and only the lease went back.
  void expectOnlyLeaseReleased() { EXPECT_EQ(tab_.requestNames(), std::vector<std::string>{"debugger.lease.release"}); }

  ScriptedObservedTab tab_;
  foundation::testing::TemporaryDirectory files_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(FileChooserUpload, ChosenFilesAreSetInOneCommandAndTheResultNamesNoPath) {
  showInput(true);
  const std::vector files{chosen("report.pdf", "12345"), chosen("photo.png", "1")};
  ASSERT_TRUE(invocation_->registerPageSnapshot(kUploadTarget, "F1", "L1", "https://a.test/page", {}, false));
  const auto result = upload(uploadBinding(true), files);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(*result,
            Json(JsonObject{
                {"status", "succeeded"},
                {"operation", "uploadFiles"},
                {"fileCount", 2},
                {"files", JsonArray{JsonObject{{"name", "report.pdf"}, {"byteCount", 5}},
                                    JsonObject{{"name", "photo.png"}, {"byteCount", 1}}}},
                {"isMultiple", true},
                {"sourceDocument", JsonObject{{"frameId", "F1"}, {"loaderId", "L1"}, {"url", "https://a.test/page"}}},
                {"inputDispatched", true},
                {"contentTrust", "untrustedBrowserContent"},
                {"uncertainty", JsonArray{}},
                {"availableNextSteps", JsonArray{}},
                {"decisionRequired", false},
            }));
  EXPECT_EQ(tab_.requestNames(),
            (std::vector<std::string>{"tabs.query", "sendCommand Page.getFrameTree", "sendCommand DOM.describeNode",
                                      "sendCommand DOM.setFileInputFiles", "debugger.lease.release"}));
  const std::vector<Json> described{JsonObject{{"backendNodeId", 42}, {"depth", 0}, {"pierce", false}}};
  EXPECT_EQ(tab_.argumentsOf("sendCommand DOM.describeNode"), described);
  const std::vector<Json> set{JsonObject{{"backendNodeId", 42}, {"files", JsonArray{files[0].path, files[1].path}}}};
  EXPECT_EQ(tab_.argumentsOf("sendCommand DOM.setFileInputFiles"), set);
  const auto request = tab_.with([](ScriptedObservedTab::State& state) { return state.seen.at(3).arguments; });
  EXPECT_EQ(*foundation::findMember(request, "interruptMethods"), Json(JsonArray{"Page.javascriptDialogOpening"}));
  EXPECT_EQ(*foundation::findString(request, "resultContract"), "required");
  // What the call had read of the tab is forgotten once files may have reached it.
  EXPECT_FALSE(invocation_->revisions().contains(kUploadTarget));
}

TEST_F(FileChooserUpload, TheInputIsReadFromItsAttributesAsTheDocumentHasThem) {
  struct Row {
    Json described;
    std::expected<bool, UploadTestFailure> expected;
  };
  const auto unsupported = [](std::string evidence) {
    return std::unexpected(uploadTestFailed(UploadTestKind::unsupportedElement, std::move(evidence)));
  };
  const std::vector<Row> rows{
      {describedInput({"TYPE", "File", "Multiple", ""}), true},
      {describedInput({"type", "file", "multiple", "false"}, "input"), true},
      {describedInput({"type", "FILE", "accept", "Image/*"}), false},
      {describedInput({"type", "file", "Type", "text"}), unsupported("file-input-attributes-invalid")},
      {describedInput({"type", "file", "id", 7}), unsupported("file-input-attributes-invalid")},
      {describedInput({"type", "file", "multiple"}), unsupported("file-input-node-invalid")},
      {describedInput({"type", "file"}, "TEXTAREA"), unsupported("file-input-node-invalid")},
      {describedInput({"type", "file"}, "INPUT", 43), unsupported("file-input-node-invalid")},
      {describedInput({"type", "file"}, "INPUT", "42"), unsupported("file-input-node-invalid")},
      {JsonObject{{"node", "input"}}, unsupported("file-input-node-invalid")},
      {describedInput({"type", "text"}), unsupported("chooser-node-is-not-file-input")},
      {describedInput({"id", "upload"}), unsupported("chooser-node-is-not-file-input")},
  };
  for (const auto& row : rows) {
    tab_.with([&](ScriptedObservedTab::State& state) {
      state.commandResults.insert_or_assign("DOM.describeNode", row.described);
    });
    EXPECT_EQ(describeFileChooserInput(road(), uploadBinding(false), BrowserConnectionClock::now() + 5s), row.expected)
        << foundation::writeJson(row.described).value_or("?");
  }
}

TEST_F(FileChooserUpload, ABindingNoLongerTrueFailsBeforeAnyFileIsSet) {
  struct Row {
    std::string name;
    std::function<void(ScriptedObservedTab::State&)> change;
    UploadTestFailure expected;
  };
  const std::vector<Row> rows{
      {"tab closed", [](auto& state) { state.listedTabs = {}; },
       uploadTestFailed(UploadTestKind::chooserNotFound, "target-tab-not-live")},
      {"navigated", [](auto& state) { state.url = "https://a.test/other"; },
       uploadTestFailed(UploadTestKind::sourceDocumentChanged, "source-document-changed-before-file-selection")},
      {"reloaded", [](auto& state) { state.loaderID = "L2"; },
       uploadTestFailed(UploadTestKind::sourceDocumentChanged, "source-document-changed-before-file-selection")},
      {"frame tree without url",
       [](auto& state) {
         state.frameTree = JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", "F1"}}}}}};
       },
       uploadTestFailed(UploadTestKind::chooserBindingInvalid, "Page.getFrameTree-main-frame-invalid")},
      {"multiple added",
       [](auto& state) {
         state.commandResults.insert_or_assign("DOM.describeNode", describedInput({"type", "file", "multiple", ""}));
       },
       uploadTestFailed(UploadTestKind::chooserBindingInvalid, "file-input-multiple-state-changed")},
  };
  for (const auto& row : rows) {
    ScriptedObservedTab tab;
    tab.with([&](ScriptedObservedTab::State& state) {
      state.commandResults.insert_or_assign("DOM.describeNode", describedInput({"type", "file"}));
      row.change(state);
    });
    auto invocation = page_state_testing::newInvocationContext();
    ASSERT_TRUE(invocation->registerPageSnapshot(kUploadTarget, "F1", "L1", "https://a.test/page", {}, false));
    const auto result = uploadFilesToFileInput({tab.connection(), tab.broker()}, uploadBinding(false),
                                               {chosen("a.txt")}, kUploadDigest, *invocation);
    ASSERT_FALSE(result) << row.name;
    EXPECT_EQ(result.error(), row.expected) << row.name << ": " << result.error().code();
    EXPECT_EQ(tab.count("sendCommand DOM.setFileInputFiles"), 0U) << row.name;
    EXPECT_EQ(tab.count("debugger.lease.release"), 1U) << row.name;
    EXPECT_TRUE(invocation->revisions().contains(kUploadTarget)) << row.name;
  }
}

TEST_F(FileChooserUpload, TheCountAndTheFilesAreCheckedBeforeThePageIsAsked) {
  const auto one = chosen("one.txt");
  EXPECT_EQ(upload(uploadBinding(true), {}).error(),
            uploadTestFailed(UploadTestKind::fileSelectionInvalid, "selected-file-count-invalid"));
  expectOnlyLeaseReleased();
  tab_.with([](ScriptedObservedTab::State& state) { state.seen.clear(); });
  EXPECT_EQ(upload(uploadBinding(true), std::vector(33, one)).error(),
            uploadTestFailed(UploadTestKind::fileSelectionInvalid, "selected-file-count-invalid"));
  expectOnlyLeaseReleased();
  tab_.with([](ScriptedObservedTab::State& state) { state.seen.clear(); });
  // A single chooser refuses two files before either is read again: the second does not even exist.
  EXPECT_EQ(upload(uploadBinding(false), {one, {.path = "/nonexistent/two.txt", .name = "two.txt"}}).error(),
            uploadTestFailed(UploadTestKind::multipleFilesNotAllowed, "single-file-chooser-received-multiple-files"));
  expectOnlyLeaseReleased();

  // A file touched after it was picked, and one removed, are no longer the files the user chose.
  auto touched = chosen("touched.txt");
  std::filesystem::last_write_time(touched.path, std::filesystem::last_write_time(touched.path) + 3s);
  auto removed = chosen("removed.txt");
  std::filesystem::remove(removed.path);
  for (const auto& file : {touched, removed}) {
    tab_.with([](ScriptedObservedTab::State& state) { state.seen.clear(); });
    EXPECT_EQ(upload(uploadBinding(false), {file}).error(),
              uploadTestFailed(UploadTestKind::fileSelectionInvalid, "browserProgram.browserFileUploadFailed"))
        << file.name;
    expectOnlyLeaseReleased();
  }
}

TEST_F(FileChooserUpload, AFailedSetIsAnUnknownOutcomeOnlyOnceTheCommandWasDispatched) {
  const auto interrupted =
      UploadTestFailure::browserCommandInterrupted("debugger.sendCommand", "Page.javascriptDialogOpening");
  tab_.fail("sendCommand DOM.setFileInputFiles", interrupted);
  const auto afterDispatch = upload(uploadBinding(false), {chosen("a.txt")});
  ASSERT_FALSE(afterDispatch);
  EXPECT_EQ(afterDispatch.error().innermostFailure(),
            UploadTestFailure::outcomeUnknownAfterDispatch("browser.fileChooser.setFiles", std::string(kUploadDigest),
                                                           interrupted.code(), kUploadTarget.jsonValue()));
  EXPECT_EQ(tab_.count("debugger.lease.release"), 1U);

  tab_.with([](ScriptedObservedTab::State& state) { state.reportDispatch = false; });
  const auto beforeDispatch = upload(uploadBinding(false), {chosen("a.txt")});
  ASSERT_FALSE(beforeDispatch);
  EXPECT_EQ(beforeDispatch.error().innermostFailure(),
            uploadTestFailed(UploadTestKind::uploadDispatchFailed, interrupted.code()));
  EXPECT_EQ(tab_.count("debugger.lease.release"), 2U);

  // A cancellation is never translated.
  tab_.fail("sendCommand DOM.setFileInputFiles", UploadTestFailure::programCancelled());
  EXPECT_EQ(upload(uploadBinding(false), {chosen("a.txt")}).error().innermostFailure(),
            UploadTestFailure::programCancelled());

  // A deadline already passed fails before anything is sent, and the lease still goes back.
  tab_.with([](ScriptedObservedTab::State& state) { state.seen.clear(); });
  const auto late = upload(uploadBinding(false), {chosen("a.txt")}, BrowserConnectionClock::now() - 1ms);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().innermostFailure().kind(), UploadTestFailure::Case::browserCommandDeadlineExceeded);
  expectOnlyLeaseReleased();
}

TEST_F(FileChooserUpload, AFailedLeaseReleaseRidesOnTheOutcomeAsItsCleanup) {
  const auto detachFailed = UploadTestFailure::debuggerDetachFailed("API_ERROR", "gone");
  tab_.fail("debugger.lease.release", detachFailed);
  const auto cleanupOf = [](const UploadTestFailure& failure) {
    const auto& context = std::get<BrowserCleanupContext>(failure.payloadAs<ContextualFailurePayload>().context);
    EXPECT_EQ(context.stage, "debuggerDetach");
    return (*context.failure).innermostFailure().code();
  };
  // After the files were set: no result, an unknown outcome naming the release's failure.
  const auto set = upload(uploadBinding(false), {chosen("a.txt")});
  ASSERT_FALSE(set);
  ASSERT_EQ(set.error().kind(), UploadTestFailure::Case::contextualFailure) << set.error().code();
  EXPECT_EQ(set.error().innermostFailure(),
            UploadTestFailure::outcomeUnknownAfterDispatch("browser.fileChooser.setFiles", std::string(kUploadDigest),
                                                           "debugger-cleanup-failed-" + detachFailed.code(),
                                                           kUploadTarget.jsonValue()));
  EXPECT_EQ(cleanupOf(set.error()), detachFailed.code());

  // Set without a dispatch notice: the release failure is the upload's cleanup failure.
  tab_.with([](ScriptedObservedTab::State& state) { state.reportDispatch = false; });
  const auto undispatched = upload(uploadBinding(false), {chosen("a.txt")});
  ASSERT_FALSE(undispatched);
  EXPECT_EQ(undispatched.error().innermostFailure(),
            uploadTestFailed(UploadTestKind::cleanupFailed, detachFailed.code()));

  // After a failed check the check's failure stays the cause.
  const auto refused = upload(uploadBinding(false), {});
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().kind(), UploadTestFailure::Case::contextualFailure);
  EXPECT_EQ(refused.error().innermostFailure(),
            uploadTestFailed(UploadTestKind::fileSelectionInvalid, "selected-file-count-invalid"));
  EXPECT_EQ(cleanupOf(refused.error()), detachFailed.code());
}

TEST_F(FileChooserUpload, GivingUpAChooserReleasesItsLeaseAndReturnsAnyFailure) {
  EXPECT_EQ(releaseFileChooserLease(*road().connection, uploadBinding(false)), std::nullopt);
  EXPECT_EQ(tab_.requestNames(), std::vector<std::string>{"debugger.lease.release"});
  const auto detachFailed = UploadTestFailure::debuggerDetachFailed("API_ERROR", "gone");
  tab_.fail("debugger.lease.release", detachFailed);
  const auto failure = releaseFileChooserLease(*road().connection, uploadBinding(false));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->innermostFailure(), uploadTestFailed(UploadTestKind::cleanupFailed, detachFailed.code()));
}

}  // namespace
}  // namespace browser_provider

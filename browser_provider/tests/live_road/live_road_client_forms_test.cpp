// The forms a person answers for a program, played by the stand-in MCP client on the whole road: the user's
// pick for a page's file chooser, answered as the application answers it (a one-time record naming the
// files, bound to the form's resolution and digest, and its token), and an approval left open while the
// page reloads itself. The provider's programs reach chromium with the stand-in extension through the real
// broker and native host; the fixture server's log shows what the page sent.
#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace live_road;

constexpr std::string_view kUploadPage = "/pages/upload_form.html";
constexpr std::string_view kReloadPage = "/pages/approval_wait_reload.html";
constexpr std::string_view kPickedBytes = "bytes of the user's pick\r\n--not-a-boundary\r\n";

// The member at `path` inside `value`; null when a step is missing.
Json memberAt(const Json& value, std::initializer_list<std::string_view> path) {
  const Json* found = &value;
  for (const auto name : path) {
    found = found->find(name);
    if (found == nullptr) return nullptr;
  }
  return *found;
}

// One part of a multipart/form-data body: its header lines and its content.
struct FormPart {
  std::string headers;
  std::string content;
  friend bool operator==(const FormPart&, const FormPart&) = default;
};

// The parts of `body`, whose first line is its boundary; nothing when it is not such a body.
std::optional<std::vector<FormPart>> formParts(const std::string& body) {
  const auto firstLine = body.find("\r\n");
  if (!body.starts_with("--") || firstLine == std::string::npos) return std::nullopt;
  const std::string separator = "\r\n" + body.substr(0, firstLine);
  std::vector<FormPart> parts;
  for (std::size_t start = firstLine + 2;;) {
    const auto end = body.find(separator, start);
    const auto headersEnd = body.find("\r\n\r\n", start);
    if (end == std::string::npos || headersEnd == std::string::npos || headersEnd > end) return std::nullopt;
    parts.push_back({body.substr(start, headersEnd - start), body.substr(headersEnd + 4, end - headersEnd - 4)});
    start = end + separator.size();
    if (body.compare(start, 4, "--\r\n") == 0) return parts;
    if (body.compare(start, 2, "\r\n") != 0) return std::nullopt;
    start += 2;
  }
}

class LiveRoadClientForms : public McpClientRoad {
 protected:
  void SetUp() override {
    McpClientRoad::SetUp();
    if (HasFatalFailure()) return;
    foundation::testing::writeTestFile(pickedPath(), std::string(kPickedBytes));
  }

  std::string pickedPath() const { return (root_.path() / "picked" / "report.txt").string(); }

  // The program lines that name the tab showing `path` as `target`.
  std::string findTab(std::string_view path) const {
    return "const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === \"" + page(path) +
           "\");\nconst target = {...c, tabId: shown.tabId};\n";
  }
  // The program lines that click the file input `selector` of the page at `path`, approved, and hold the
  // chooser it opened; `inputFiles()` reads the names and sizes of the input's files.
  std::string openChooser(std::string_view path = kUploadPage, std::string_view selector = "#picked") const {
    return findTab(path) + R"(
const waiting = browser.page.waitForFileChooser({target, timeoutMs: 3000});
await browser.page.locator({target, selector: ")" +
           std::string(selector) + R"("}).click();
const chooser = await waiting;
const inputFiles = () => browser.page.evaluate({target},
    (selector) => [...document.querySelector(selector).files].map((file) => [file.name, file.size]), ")" +
           std::string(selector) + R"(");
)";
  }

  // The bodies of the uploads the fixture server received, waiting a little for the first.
  std::vector<std::string> uploads() const {
    std::vector<std::string> bodies;
    for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
         bodies.empty() && std::chrono::steady_clock::now() < giveUp;) {
      for (const auto& request : pages_->requests()) {
        if (request.target == "/upload") bodies.push_back(request.method + " " + request.body);
      }
      if (bodies.empty()) std::this_thread::sleep_for(100ms);
    }
    return bodies;
  }
};

TEST_F(LiveRoadClientForms, TheUsersPickReachesTheInputAndTheServerExactlyAndTheChooserIsThenSpent) {
  openTab(kUploadPage);
  const auto played = play(session(call(3, program(openChooser() + R"(
const set = await chooser.setFiles();
const again = await attempt(() => chooser.setFiles());
const files = await inputFiles();
const sent = await browser.page.getByRole({target, role: "button", name: "Send"}).click();
return {isMultiple: chooser.isMultiple(), set, again, files, sent};)"),
                                            "form\nanswer accept\nform\nanswer-files " + pickedPath() +
                                                "\nform\nanswer accept\n")));

  const Json value = played.value(3);
  const auto size = static_cast<std::int64_t>(kPickedBytes.size());
  EXPECT_EQ(memberAt(value, {"isMultiple"}), Json(false)) << text(value);
  // The result names the file and its size, never its path.
  EXPECT_EQ(memberAt(value, {"set", "fileCount"}), Json(1)) << text(value);
  EXPECT_EQ(memberAt(value, {"set", "files"}), Json(JsonArray{JsonObject{{"name", "report.txt"}, {"byteCount", size}}}))
      << text(value);
  EXPECT_EQ(memberAt(value, {"files"}), Json(JsonArray{JsonArray{"report.txt", size}}));
  // The chooser served once: a second pick for it fails before any form.
  EXPECT_EQ(memberAt(value, {"again", "failed"}), Json("browserProgram.browserFileUploadFailed")) << text(value);
  EXPECT_NE(text(memberAt(value, {"again"})).find("file-chooser-id-not-active"), std::string::npos) << text(value);
  EXPECT_EQ(memberAt(value, {"sent", "operation"}), Json("click")) << text(value);

  const auto received = uploads();
  ASSERT_EQ(received.size(), 1U) << played.all();
  ASSERT_TRUE(received.front().starts_with("POST ")) << received.front();
  const auto parts = formParts(received.front().substr(5));
  ASSERT_TRUE(parts) << received.front();
  ASSERT_EQ(parts->size(), 1U) << received.front();
  EXPECT_NE(parts->front().headers.find(R"(name="picked"; filename="report.txt")"), std::string::npos)
      << parts->front().headers;
  EXPECT_EQ(parts->front().content, kPickedBytes);

  // The path reached no output of the client or the provider, nor the broker's log.
  for (const auto& path : {pickedPath(), fs::canonical(pickedPath()).string()}) {
    EXPECT_EQ(played.all().find(path), std::string::npos) << played.all();
    EXPECT_EQ(brokerDiagnostics().find(path), std::string::npos);
  }
  // The record was consumed.
  EXPECT_TRUE(fs::is_empty(root_.path() / "data" / "Corvane Talvo" / "Browser Upload Authorizations"));
}

// The user's decline ends the program's run, as a declined approval does; the input stays empty.
TEST_F(LiveRoadClientForms, ADeclinedFileFormEndsTheRunAndSetsNoFile) {
  openTab(kUploadPage);
  const auto played = play(session(
      call(3, program(openChooser() + "return await chooser.setFiles();"),
           "form\nanswer accept\nform\nanswer decline\n") +
      call(4, program(findTab(kUploadPage) + R"(
return await browser.page.evaluate({target}, () => document.getElementById("picked").files.length);)"))));

  const Json declined = played.result(3);
  const Json* content = declined.find("content");
  ASSERT_TRUE(content != nullptr && content->ifArray() != nullptr && !content->ifArray()->empty()) << played.all();
  EXPECT_EQ(memberAt(declined, {"isError"}), Json(true)) << text(declined);
  EXPECT_EQ(*content->ifArray()->front().findString("text"), "browserProgram.fileResolutionDeclined") << text(declined);
  EXPECT_EQ(played.value(4), Json(0)) << played.all();
}

TEST_F(LiveRoadClientForms, SeveralPickedFilesReachAMultipleInputInTheUsersOrder) {
  openTab("/pages/upload_targets.html");
  foundation::testing::writeTestFile(root_.path() / "picked" / "a-second.txt", "22");
  const auto played = play(session(call(3, program(openChooser("/pages/upload_targets.html", "#several") + R"(
const set = await chooser.setFiles();
return {isMultiple: chooser.isMultiple(), set, files: await inputFiles()};)"),
                                            "form\nanswer accept\nform\nanswer-files " + pickedPath() + " " +
                                                (root_.path() / "picked" / "a-second.txt").string() + "\n")));

  const Json value = played.value(3);
  const auto size = static_cast<std::int64_t>(kPickedBytes.size());
  EXPECT_EQ(memberAt(value, {"isMultiple"}), Json(true)) << text(value);
  EXPECT_EQ(memberAt(value, {"set", "fileCount"}), Json(2)) << text(value);
  EXPECT_EQ(memberAt(value, {"files"}), Json(JsonArray{JsonArray{"report.txt", size}, JsonArray{"a-second.txt", 2}}))
      << text(value);
}

TEST_F(LiveRoadClientForms, AReloadThePagesTimerMakesWhileTheFormWaitsMakesTheApprovalStaleAndSendsNoInput) {
  openTab(kReloadPage);
  const std::string target = findTab(kReloadPage);
  // The page reloads itself 2 s after the program arms its timer (the form is up well before), while the client
  // keeps the form open for 6 s.
  const auto played = play(session(
      call(3, program(target + R"(
await browser.page.evaluate({target}, () => { document.body.dataset.reloadAfter = "2000"; return true; });
return await attempt(() => browser.page.clickPoint({target, x: 140, y: 80}));)"),
           "form\nwait 6000\nanswer accept\n") +
      call(4, program(target + R"(
return await browser.page.evaluate({target},
    () => ({loads: sessionStorage.getItem("loads"), inputs: sessionStorage.getItem("inputs")}));)"))));

  const Json stale = played.value(3);
  EXPECT_EQ(memberAt(stale, {"failed"}), Json("browserProgram.actionApprovalStale")) << text(stale);
  EXPECT_EQ(memberAt(stale, {"evidence", "details", "staleReason"}), Json("page-document-changed-before-pointer-click"))
      << text(stale);
  EXPECT_EQ(memberAt(stale, {"evidence", "details", "dispatched"}), Json(false)) << text(stale);
  // The page loaded twice and received no input at all.
  EXPECT_EQ(played.value(4), Json(JsonObject{{"loads", "2"}, {"inputs", nullptr}})) << played.all();
}

}  // namespace
}  // namespace browser_provider

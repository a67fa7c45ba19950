// The browser service as the agent runtime uses it: the stand-in MCP client starts the staged provider,
// plays a script of "run_browser" calls and answers the approvals they ask for, while the provider's
// programs reach Debian's chromium with the stand-in extension through the real broker and native host.
// What is checked is what the client printed: each program returns what it saw.
#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "browser_provider/tests/live_road/mcp_client_road.hpp"
#include "browser_provider/tests/provider_session.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/text/base64.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace live_road;

class BrowserAcceptance : public McpClientRoad {
 protected:
  // The one line a mode of the provider printed for `input`, and how it ended.
  struct ModeRun {
    Json printed;
    std::optional<platform::ChildTermination> ended;
  };
  ModeRun runMode(const std::vector<std::string>& arguments, const std::string& input,
                  std::vector<std::string> environment) const {
    program_testing::ProviderSession mode(package_->provider.string(), arguments, environment);
    if (!input.empty()) mode.sendLine(input);
    mode.closeInput();
    ModeRun run{mode.receive().value_or(Json(nullptr)), std::nullopt};
    EXPECT_EQ(mode.errorText(), "");
    run.ended = mode.waitForExit();
    return run;
  }
};

constexpr std::string_view kChromium = "/usr/lib/chromium/chromium";

std::set<std::string> keysOf(const Json& object) {
  std::set<std::string> keys;
  if (const auto* members = object.ifObject()) {
    for (const auto& [key, value] : *members) keys.insert(key);
  }
  return keys;
}

bool isLowerHex(const std::string* digest, std::size_t length) {
  return digest != nullptr && digest->size() == length &&
         digest->find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(BrowserAcceptance, InstancesWindowsAndTabsAreListedInTheirOrder) {
  openTab("/pages/index.html");
  openTab("/pages/done.html");
  const auto played = play(session(call(3, program(R"(
const windows = await browser.windows.list(c);
const tabs = await browser.tabs.list({...c, includeTabGroups: true});
return {listed, windows, tabs};)"))));
  const Json value = played.value(3);

  const Json& listed = *value.find("listed");
  EXPECT_EQ(*listed.findString("status"), "succeeded") << text(listed);
  ASSERT_EQ(listed.find("instances")->ifArray()->size(), 1U) << text(listed);
  const Json& instance = listed.find("instances")->ifArray()->front();
  EXPECT_EQ(keysOf(instance), (std::set<std::string>{"apiProtocolVersion", "browserInstanceId", "connectionId",
                                                      "extensionVersion", "transportVersion"}));
  EXPECT_EQ(*instance.findString("browserInstanceId"), target().browserInstanceID);
  EXPECT_EQ(*instance.findString("connectionId"), target().connectionID);

  const auto& windows = *value.find("windows")->find("windows")->ifArray();
  ASSERT_FALSE(windows.empty()) << text(value);
  std::int64_t previousWindow = 0;
  for (const auto& window : windows) {
    for (const auto* member : {"windowId", "focused", "incognito", "alwaysOnTop", "type", "state", "left", "top",
                               "width", "height"}) {
      EXPECT_NE(window.find(member), nullptr) << member << " in " << text(window);
    }
    EXPECT_GT(*window.find("windowId")->ifInteger(), previousWindow);
    previousWindow = *window.find("windowId")->ifInteger();
  }

  const Json& listing = *value.find("tabs");
  EXPECT_EQ(*listing.findString("contentTrust"), "untrustedBrowserContent");
  const auto& tabs = *listing.find("tabs")->ifArray();
  std::vector<std::string> urls;
  std::tuple<std::int64_t, std::int64_t, std::int64_t> previousTab{0, -1, 0};
  for (const auto& tab : tabs) {
    const std::tuple order{*tab.find("windowId")->ifInteger(), *tab.find("index")->ifInteger(),
                           *tab.find("tabId")->ifInteger()};
    EXPECT_LT(previousTab, order) << text(listing);
    previousTab = order;
    // No tab is in a group, so none names one.
    EXPECT_EQ(tab.find("tabGroup"), nullptr) << text(tab);
    urls.push_back(*tab.findString("url"));
  }
  EXPECT_EQ(urls, (std::vector{page("/pages/frames.html"), page("/pages/index.html"), page("/pages/done.html")}));
}

TEST_F(BrowserAcceptance, ANewTabStaysWhereItIsWhenTheUserDeclinesTheNavigationAndIsClosedWithProof) {
  const std::string findBlank = R"(
const blank = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === "about:blank");
const target = {...c, tabId: blank.tabId};
)";
  const auto played = play(session(
      call(3, program("return await browser.tabs.new(c);")) +
      call(4,
           program(findBlank + "return await browser.page.navigate({target, url: \"" + page("/pages/done.html") +
                   "\"});"),
           "form\nanswer decline\n") +
      call(5, program(findBlank + R"(
const closed = await browser.tabs.close({...c, tabId: blank.tabId});
const left = (await browser.tabs.list(c)).tabs.map((tab) => tab.tabId);
return {tabId: blank.tabId, stillBlank: blank.url, closed, left};)"))));

  const Json opened = played.value(3);
  EXPECT_EQ(keysOf(*opened.find("target")),
            (std::set<std::string>{"browserInstanceId", "connectionId", "tabId", "windowId"}));
  const std::string state = *opened.find("tab")->findString("navigationState");
  EXPECT_TRUE(state == "committedAboutBlank" || state == "pendingAboutBlank") << state;
  EXPECT_TRUE(isLowerHex(opened.findString("operationDigest"), 64)) << text(opened);

  // Declined, the run fails with the user's answer and the tab never moved.
  const Json declined = played.result(4);
  EXPECT_EQ(*declined.find("isError"), Json(true)) << text(declined);
  EXPECT_EQ(*declined.find("content")->ifArray()->front().findString("text"), "browserProgram.actionApprovalDeclined");
  const Json closing = played.value(5);
  EXPECT_EQ(*closing.findString("stillBlank"), "about:blank");
  EXPECT_EQ(*closing.find("tabId"), *opened.find("target")->find("tabId"));

  const Json& closed = *closing.find("closed");
  EXPECT_EQ(*closed.findString("operation"), "closeTab");
  EXPECT_EQ(*closed.find("verification")->find("tabAbsent"), Json(true));
  EXPECT_EQ(*closed.find("verification")->find("removeResponseObserved"), Json(true));
  for (const auto& left : *closing.find("left")->ifArray()) EXPECT_NE(left, *closing.find("tabId"));
}

TEST_F(BrowserAcceptance, ApprovedNavigationsHistoryMovesAndAReloadLandAndADeclinedNavigationLeavesTheTab) {
  // The tab's history ends up at done.html: back, forward and reload there, then a move past its end.
  const std::int64_t tabID = openTab("/pages/navigation_start.html");
  const std::string target = "const target = {...c, tabId: " + std::to_string(tabID) + "};\n";
  const std::string accept = "form\nanswer accept\n";
  const auto played = play(session(
      call(3, program(target + "const navigated = await browser.page.navigate({target, url: \"" +
                      page("/pages/done.html") + R"("});
const back = await browser.page.back({target});
const forward = await browser.page.forward({target});
const reloaded = await browser.page.reload({target});
return {navigated, back, forward, reloaded};)"),
           accept + accept + accept + accept) +
      call(4, program(target + "return await browser.page.navigate({target, url: \"" +
                      page("/pages/navigation_slow.html") + "\"});"),
           "form\nanswer decline\n") +
      call(5, program(target + "return await attempt(() => browser.page.forward({target}));")) +
      call(6, program("return (await browser.tabs.list(c)).tabs.find((tab) => tab.tabId === " +
                      std::to_string(tabID) + ").url;"))));

  const Json moves = played.value(3);
  const auto landedOn = [&](std::string_view step) {
    const auto* navigation = moves.find(step) != nullptr ? moves.find(step)->find("navigation") : nullptr;
    const auto* current = navigation != nullptr ? navigation->find("currentDocument") : nullptr;
    const auto* url = current != nullptr ? current->findString("url") : nullptr;
    return url != nullptr ? *url : "<none in " + text(moves) + ">";
  };
  EXPECT_EQ(landedOn("navigated"), page("/pages/done.html"));
  EXPECT_EQ(*moves.find("navigated")->find("navigation")->findString("kind"), "newDocument");
  EXPECT_EQ(landedOn("back"), page("/pages/navigation_start.html"));
  EXPECT_EQ(*moves.find("back")->findString("direction"), "back");
  EXPECT_EQ(landedOn("forward"), page("/pages/done.html"));
  EXPECT_EQ(landedOn("reloaded"), page("/pages/done.html"));
  EXPECT_EQ(*moves.find("reloaded")->findString("operation"), "reload");
  EXPECT_NE(*moves.find("reloaded")->find("navigation")->find("currentDocument")->findString("loaderId"),
            *moves.find("reloaded")->find("sourceDocument")->findString("loaderId"));

  const Json declined = played.result(4);
  EXPECT_EQ(*declined.find("isError"), Json(true)) << text(declined);
  EXPECT_EQ(*declined.find("content")->ifArray()->front().findString("text"), "browserProgram.actionApprovalDeclined");
  // At the last entry, a forward move fails before any form is shown.
  EXPECT_EQ(*played.value(5).findString("failed"), "browserProgram.pageHistoryUnavailable") << text(played.value(5));
  EXPECT_EQ(played.value(6), Json(page("/pages/done.html")));
}

// The fixture page writes its console lines and opens its prompt once the popup it opened is closed, which
// the program does once it observes the page.
TEST_F(BrowserAcceptance, APromptIsReadAndAnsweredWhileSideEffectsWaitAndItsConsoleLinesAreRead) {
  openTab("/pages/after_popup.html");
  const std::string popup = page("/pages/done.html?opened-by=after-popup");
  ASSERT_TRUE(brokerTabShowing(*client_, target(), popup)) << "the page opened no popup";
  const std::string opener = page("/pages/after_popup.html");
  const std::string findShown = R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === ")" + opener + R"(");
const target = {...c, tabId: shown.tabId};
)";
  // A program has 64 browser calls: the first starts observing and closes the popup, the second waits for the
  // prompt and answers it.
  const auto played = play(session(call(3, program(findShown + R"(
const firstLogs = await browser.page.logs({target});
const first = await attempt(() => browser.page.getJsDialog({target}));
const none = (await browser.page.getJsDialog({target})) === undefined;
const popup = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === ")" + popup + R"(");
await browser.tabs.close({...c, tabId: popup.tabId});
return {firstLogs, first, none};)")) + call(4, program(findShown + R"(
let dialog;
let reads = 0;
while (reads < 40 && dialog === undefined) {
  ++reads;
  dialog = await browser.page.getJsDialog({target});
}
if (dialog === undefined) return {reads};
const opened = {type: dialog.type(), message: dialog.message(), defaultValue: dialog.defaultValue()};
const click = await attempt(() => browser.page.click({target, snapshotId: "snapshot-1", elementRef: "e1"}));
const respond = await dialog.accept("x");
let title = null;
for (let read = 0; read < 10 && title !== "x"; ++read) {
  title = (await browser.tabs.list(c)).tabs.find((tab) => tab.tabId === shown.tabId).title;
}
const logs = await browser.page.logs({target});
const errors = await browser.page.logs({target, levels: ["error"]});
return {opened, click, respond, title, logs, errors};)"), "form\nanswer accept\n")));
  const Json observing = played.value(3);
  const Json value = played.value(4);
  ASSERT_NE(value.find("opened"), nullptr) << "the page opened no prompt: " << text(value) << "\n" << text(observing);

  // The first read starts observation and cannot vouch for a dialog opened before it; the next one can.
  const Json& first = *observing.find("first");
  EXPECT_EQ(*first.findString("failed"), "browserProgram.browserDialogFailed") << text(first);
  EXPECT_EQ(*first.find("evidence")->find("details")->findString("kind"), "observationUnavailable") << text(first);
  EXPECT_EQ(*observing.find("none"), Json(true)) << text(observing);
  EXPECT_EQ(*value.find("opened"),
            Json(JsonObject{{"type", "prompt"}, {"message", "Your name?"}, {"defaultValue", ""}}));

  const Json& click = *value.find("click");
  EXPECT_EQ(*click.findString("failed"), "browserProgram.browserDialogFailed") << text(click);
  EXPECT_NE(text(click).find("dialog-open-before-side-effect-dispatch"), std::string::npos) << text(click);

  EXPECT_EQ(*value.find("respond")->findString("operation"), "dialogRespond") << text(value);
  EXPECT_EQ(*value.findString("title"), "x");

  // Only what the page wrote once observed, oldest first; the filter keeps the error alone.
  const Json& logs = *value.find("logs");
  EXPECT_TRUE(observing.find("firstLogs")->find("logs")->ifArray()->empty()) << text(observing);
  EXPECT_EQ(*logs.find("retainedLogLimit"), Json(500));
  std::vector<std::string> messages;
  for (const auto& entry : *logs.find("logs")->ifArray()) {
    messages.push_back(*entry.findString("message"));
    std::set<std::string> allowed{"level", "message", "timestamp", "url"};
    for (const auto& key : keysOf(entry)) EXPECT_TRUE(allowed.contains(key)) << key << " in " << text(entry);
    EXPECT_TRUE(std::regex_match(*entry.findString("timestamp"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)")))
        << text(entry);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"the popup closed", "nobody is left", "nobody answered"}))
      << text(logs);
  const auto& errors = *value.find("errors")->find("logs")->ifArray();
  ASSERT_EQ(errors.size(), 1U) << text(value.find("errors"));
  EXPECT_EQ(*errors.front().findString("message"), "nobody answered");
  EXPECT_EQ(*errors.front().findString("level"), "error");
}


// Keys and text go into the page only as the user approved them: a declined press sends no key, the
// approved text and press reach the fixture's form, whose request shows exactly what was typed.
TEST_F(BrowserAcceptance, ADeclinedPressSendsNoKeyAndApprovedTypingAndEnterSubmitTheTypedText) {
  const std::string url = page("/pages/key_press.html?focus=message");
  openTab("/pages/key_press.html?focus=message");
  const std::string findShown = R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url === ")" + url + R"(");
const target = {...c, tabId: shown.tabId};
const enter = {target, pressTarget: {kind: "currentFocus"}, key: "Enter"};
)";
  const auto submitted = [&] {
    std::vector<std::string> targets;
    for (const auto& request : pages_->requests()) {
      if (request.target.starts_with("/pages/done.html")) targets.push_back(request.target);
    }
    return targets;
  };
  const std::string press = program(findShown + "return await browser.page.press(enter);");
  const std::string typeText =
      program(findShown + R"(return await browser.page.typeText({target, text: "Gr\u00fc\u00dfe"});)");
  const auto played = play(session(call(3, press, "form\nanswer decline\n") +
                                   call(4, typeText, "form\nanswer accept\n") + call(5, press, "form\nanswer accept\n")));

  const Json declined = played.result(3);
  EXPECT_EQ(*declined.find("isError"), Json(true)) << text(declined);
  EXPECT_EQ(*declined.find("content")->ifArray()->front().findString("text"), "browserProgram.actionApprovalDeclined");
  const Json typed = played.value(4);
  EXPECT_EQ(*typed.findString("operation"), "typeText") << text(typed);
  EXPECT_EQ(*typed.find("textLength"), Json(5));
  const Json pressed = played.value(5);
  EXPECT_EQ(*pressed.findString("operation"), "press") << text(pressed);
  EXPECT_EQ(*pressed.find("input")->findString("tabActivation"), "notDispatched");
  // One submission, the approved one's, carrying the typed text and nothing before it.
  const auto seen = firstWithin(kWaitLimit, [&]() -> std::optional<std::vector<std::string>> {
    auto targets = submitted();
    return targets.empty() ? std::nullopt : std::optional(targets);
  });
  EXPECT_EQ(seen.value_or(std::vector<std::string>{}),
            std::vector<std::string>{"/pages/done.html?message=Gr%C3%BC%C3%9Fe"});
}

// Where the turn came from is the application's to say: a provider that cannot ask it says why, and
// prefers no target.
TEST_F(BrowserAcceptance, TheTargetPreferenceSaysWhyTheTurnsSourceCannotBeAsked) {
  const auto socket = (root_.path() / "turn-source.sock").string();
  const int listener = testing::boundSocket(socket);
  ::listen(listener, 1);
  const std::string socketVariable = "CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET=" + socket;
  const std::string nonceVariable =
      "CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE=" + foundation::Uuid::random().lowercaseText();
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    fs::perms mode;
    const char* reason;
  };
  const Case cases[] = {
      {"no socket named", {}, fs::perms(0600), "contextTransportNotConfigured"},
      {"no host nonce", {socketVariable}, fs::perms(0600), "contextTransportNotConfigured"},
      {"a host nonce that is no UUID", {socketVariable, "CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE=nonce"},
       fs::perms(0600), "contextTransportNotConfigured"},
      {"a socket others of the group may use", {socketVariable, nonceVariable}, fs::perms(0660),
       "contextTransportUnavailable"},
  };
  for (const auto& c : cases) {
    fs::permissions(socket, c.mode);
    const auto played = play(session(call(3, R"(
const preference = await browser.targetPreference.get();
return [preference.status, preference.reason, preference.preferredBrowserTarget, preference.decisionRequired];)")),
                             c.environment);
    EXPECT_EQ(text(played.value(3)), text(Json(JsonArray{"unavailable", c.reason, nullptr, true}))) << c.name;
  }
  ::close(listener);
}

// The application's own turn-source service, hosted alone, answering every turn with one source: `answer`
// with its `details`, in `environment` (the desktop's, for a source it maps live).
class HostedTurnSource {
 public:
  HostedTurnSource(const TestPackage& package, const fs::path& parent, const std::string& answer,
                   const std::vector<std::string>& details = {}, const std::vector<std::string>& environment = {}) {
    fs::create_directory(parent);
    fs::permissions(parent, fs::perms(0700));
    const auto key = foundation::base64Encode(std::span<const std::uint8_t>(package.key.publicKey));
    std::vector<std::string> arguments{parent.string(), package.manifestPath.string(), key, answer};
    arguments.insert(arguments.end(), details.begin(), details.end());
    host_.emplace(platform::ChildProcess::spawn(platform::ExecutableFile(buildPath("TURN_SOURCE_HOST")), arguments,
                                                platform::withSanitizerEnvironment(environment))
                      .value());
    foundation::testing::PipeReader output(host_->standardOutput());
    const auto endpoint = foundation::readJson(output.readLine(kWaitLimit).value_or("")).value_or(Json(nullptr));
    if (!endpoint.findString("socketPath")) throw std::runtime_error("the host printed no endpoint");
    environment_ = {"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET=" + *endpoint.findString("socketPath"),
                    "CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE=" + *endpoint.findString("hostNonce")};
  }
  ~HostedTurnSource() {
    host_->closeStandardInput();
    (void)host_->waitForExit(kWaitLimit);
  }
  HostedTurnSource(const HostedTurnSource&) = delete;
  HostedTurnSource& operator=(const HostedTurnSource&) = delete;

  // What the provider is given to reach it.
  const std::vector<std::string>& environment() const { return environment_; }

 private:
  std::optional<platform::ChildProcess> host_;
  std::vector<std::string> environment_;
};

// The application's answer reaches the program whole: a turn from a text editor names it, a turn with no
// companion says so.
TEST_F(BrowserAcceptance, TheTargetPreferenceReadsTheApplicationsAnswerForTheTurn) {
  package_->listApplication(buildPath("TURN_SOURCE_HOST"));
  const Json editor = JsonObject{{"application", "Mousepad"},  {"bundleIdentifier", "org.xfce.mousepad"},
                                 {"kind", "companionWindow"}, {"nativeWindowId", 4242},
                                 {"processId", 777},          {"windowMetadata", nullptr}};
  const struct Case {
    const char* answer;
    const char* reason;
    Json source;
  } cases[] = {{"base", "sourceApplicationIsNotGoogleChrome", editor},
               {"unavailable", "noCompanionSourceForTurn", nullptr}};
  for (const auto& c : cases) {
    const HostedTurnSource host(*package_, root_.path() / (std::string("turn-source-") + c.answer), c.answer);
    const auto played = play(session(call(3, R"(
const preference = await browser.targetPreference.get();
return [preference.status, preference.reason, preference.source ?? null, preference.preferredBrowserTarget];)")),
                             host.environment());
    EXPECT_EQ(text(played.value(3)), text(Json(JsonArray{"unavailable", c.reason, c.source, nullptr}))) << c.answer;
  }
}

// The chromium window as the development command lists it: the window the preflight's source names.
std::optional<Json> chromiumWindowOf(const Json& listing) {
  for (const auto& window : listing.find("windows") ? *listing.find("windows")->ifArray() : JsonArray{}) {
    const auto process = window.find("processID")->ifInteger();
    std::error_code error;
    if (process && fs::read_symlink("/proc/" + std::to_string(*process) + "/exe", error) == kChromium) return window;
  }
  return std::nullopt;
}

// The processes running `program`.
std::vector<pid_t> processesRunning(const fs::path& program) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    std::error_code error;
    if (pid > 0 && fs::read_symlink(entry.path() / "exe", error) == program) found.push_back(pid);
  }
  return found;
}

// The companion's source line as the application hands it to the preflight: beside `window`, observed
// and registered.
std::string companionSourceBeside(const Json& window, const std::string& url) {
  const Json& nativeWindow = *window.find("windowID");
  const Json& process = *window.find("processID");
  const JsonObject retained{{"status", "observed"},
                            {"registrationId", foundation::Uuid::random().lowercaseText()},
                            {"nativeWindowId", nativeWindow},
                            {"processId", process}};
  const JsonObject evidence{{"status", "observed"},
                            {"title", *window.findString("title")},
                            {"url", url},
                            {"urlUniqueInProcess", true},
                            {"retainedObservation", retained}};
  return text(Json(JsonObject{{"kind", "companion"},
                              {"activationId", foundation::Uuid::random().lowercaseText()},
                              {"windowId", nativeWindow},
                              {"processId", process},
                              {"applicationDisplayName", "Chromium"},
                              {"bundleIdentifier", "com.google.chrome.for.testing"},
                              {"chromeWindowEvidence", evidence}}));
}

class BrowserAcceptancePreflight : public BrowserAcceptance {
 protected:
  // The development command's environment, enabled with a fresh 0700 folder of bindings or not at all.
  std::vector<std::string> developmentEnvironment(bool enabled) const {
    auto environment = session_->clientEnvironment();
    if (!enabled) return environment;
    fs::create_directories(contexts());
    fs::permissions(contexts(), fs::perms(0700));
    environment.push_back("CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY=" + contexts().string());
    return environment;
  }
  fs::path contexts() const { return root_.path() / "contexts"; }

  // chromium's window, as the development command of the provider lists it.
  Json chromiumWindow() {
    const auto listed = runMode({"--development-window-context-v1", "list"}, "", developmentEnvironment(true));
    const auto window = chromiumWindowOf(listed.printed);
    EXPECT_TRUE(window) << "no chromium window listed: " << text(listed.printed);
    return window.value_or(Json(nullptr));
  }
  ModeRun preflight(const std::string& source) const {
    auto environment = providerEnvironment();
    environment.push_back("CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT=development");
    return runMode({"--companion-browser-preflight-v1"}, source, environment);
  }
};

const platform::ChildTermination kExitedWithZero{platform::ChildTermination::Kind::exited, 0};

// chromium declares a shadow around the frame it draws (_GTK_FRAME_EXTENTS) and counts it in the bounds
// windows.getAll gives; the window list leaves it out of its bounds, so the two are compared with it.
TEST_F(BrowserAcceptancePreflight, TheCompanionPreflightPreparesTheChromiumWindowBesideIt) {
  const Json window = chromiumWindow();
  ASSERT_FALSE(window.isNull());
  const std::string source = companionSourceBeside(window, page("/pages/frames.html"));
  const auto ready = preflight(source);
  EXPECT_EQ(ready.ended, kExitedWithZero);
  ASSERT_EQ(*ready.printed.findString("status"), "ready") << text(ready.printed);
  const Json& prepared = *ready.printed.find("preparedBrowserWindow");
  const Json asked = foundation::readJson(source).value();
  EXPECT_EQ(*prepared.find("nativeWindowId"), *asked.find("windowId"));
  EXPECT_EQ(*prepared.find("processId"), *asked.find("processId"));
  EXPECT_EQ(*prepared.find("activationId"), *asked.find("activationId"));
  EXPECT_EQ(*prepared.findString("browserInstanceId"), record_.browserInstanceID);
}

// A turn from the companion beside chromium's window, named by the application as the desktop names it
// ("chromium") and mapped by it live, prefers that window and its active tab without a decision.
TEST_F(BrowserAcceptancePreflight, ATurnFromTheCompanionBesideChromiumPrefersItsWindow) {
  package_->listApplication(buildPath("TURN_SOURCE_HOST"));
  const Json window = chromiumWindow();
  ASSERT_FALSE(window.isNull());
  const HostedTurnSource host(*package_, root_.path() / "turn-source-chromium", "chromium",
                              {text(*window.find("windowID")), text(*window.find("processID"))},
                              session_->clientEnvironment());
  auto environment = host.environment();
  environment.push_back("CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT=development");
  const auto played = play(session(call(3, R"(
const preference = await browser.targetPreference.get();
const target = preference.preferredBrowserTarget;
const tabs = target ? await browser.tabs.list({browserInstanceId: target.browserInstanceId,
                                               connectionId: target.connectionId}) : null;
return {preference, tabs};)")),
                           environment);
  const Json value = played.value(3);
  const Json& preference = *value.find("preference");
  EXPECT_EQ(*preference.find("decisionRequired"), Json(false)) << text(preference);
  const Json* preferred = preference.find("preferredBrowserTarget");
  ASSERT_TRUE(preferred != nullptr && preferred->ifObject() != nullptr) << text(preference);
  EXPECT_EQ(keysOf(*preferred), (std::set<std::string>{"browserInstanceId", "connectionId", "windowId", "tabId"}));
  EXPECT_EQ(*preferred->findString("browserInstanceId"), record_.browserInstanceID);
  bool listed = false;
  for (const auto& tab : *value.find("tabs")->find("tabs")->ifArray()) {
    listed = listed || (*tab.find("tabId") == *preferred->find("tabId") &&
                        *tab.find("windowId") == *preferred->find("windowId") && *tab.find("active") == Json(true));
  }
  EXPECT_TRUE(listed) << text(value);
}

TEST_F(BrowserAcceptancePreflight, WithTheExtensionDisconnectedThePreflightFindsNoConnectedChrome) {
  const Json window = chromiumWindow();
  ASSERT_FALSE(window.isNull());
  // The extension loses its host and cannot start it again.
  fs::remove_all(root_.path() / "config" / "chromium" / "NativeMessagingHosts");
  for (const pid_t host : processesRunning(package_->host)) ::kill(host, SIGTERM);
  ASSERT_TRUE(firstWithin(30s, [&]() -> std::optional<bool> {
    const auto inventory = listBrowserConnections(*client_);
    return inventory && inventory->records.empty() ? std::optional(true) : std::nullopt;
  })) << "the broker still lists the connection";

  const auto diagnosed = preflight(companionSourceBeside(window, page("/pages/frames.html")));
  EXPECT_EQ(diagnosed.ended, kExitedWithZero);
  EXPECT_EQ(*diagnosed.printed.findString("status"), "needsDiagnosis") << text(diagnosed.printed);
  EXPECT_EQ(*diagnosed.printed.findString("reason"), "noAuthenticatedChromeConnections") << text(diagnosed.printed);
}

// The development command binds a thread to chromium's window only where it was turned on with a folder.
TEST_F(BrowserAcceptancePreflight, TheDevelopmentCommandBindsAThreadToTheWindowOnlyWhenTurnedOn) {
  const Json window = chromiumWindow();
  ASSERT_FALSE(window.isNull());
  const std::string thread = foundation::Uuid::random().lowercaseText();
  const std::string windowID = text(*window.find("windowID"));
  const platform::ChildTermination exitedWithOne{platform::ChildTermination::Kind::exited, 1};
  const std::vector<std::vector<std::string>> verbs{{"list"}, {"bind", thread, windowID}, {"clear", thread}};
  for (const auto& verb : verbs) {
    std::vector<std::string> arguments{"--development-window-context-v1"};
    arguments.insert(arguments.end(), verb.begin(), verb.end());
    const auto refused = runMode(arguments, "", developmentEnvironment(false));
    EXPECT_EQ(refused.ended, exitedWithOne) << verb.front();
    EXPECT_EQ(*refused.printed.findString("reason"), "developmentWindowBinding.notExplicitlyEnabled") << verb.front();
  }

  const auto bound = runMode({"--development-window-context-v1", "bind", thread, windowID}, "",
                             developmentEnvironment(true));
  EXPECT_EQ(bound.ended, kExitedWithZero);
  EXPECT_EQ(*bound.printed.findString("status"), "bound") << text(bound.printed);
  const auto file = contexts() / (thread + ".json");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
  const auto cleared = runMode({"--development-window-context-v1", "clear", thread}, "", developmentEnvironment(true));
  EXPECT_EQ(*cleared.printed.findString("status"), "cleared") << text(cleared.printed);
  EXPECT_FALSE(fs::exists(file));
}


TEST_F(BrowserAcceptance, AnApprovedScrollLandsADeclinedOneLeavesThePageAndAScreenshotHasTheViewportsSize) {
  const auto tab = openTab("/pages/page_scroll.html");
  // What `expression` comes to in the tab, read through the broker under the tab's debugger lease.
  CorvaneZurireviBrowserConnection reader(record_, client_);
  const auto evaluate = [&](std::int64_t shown, std::string_view expression) -> std::optional<Json> {
    const auto deadline = BrowserConnectionClock::now() + kWaitLimit;
    if (!reader.acquireDebuggerLease(shown, deadline)) return std::nullopt;
    int dispatched = 0;
    const auto answer = brokerCall(*client_, target(), "debugger", "sendCommand", evaluation(shown, expression),
                                   dispatched);
    EXPECT_TRUE(reader.releaseDebuggerLease(shown, deadline));
    const auto* result = answer.result ? answer.result->find("result") : nullptr;
    if (result == nullptr) ADD_FAILURE() << expression << ": " << answer.errorCode;
    return result != nullptr && result->find("value") != nullptr ? std::optional(*result->find("value"))
                                                                 : std::nullopt;
  };
  const std::string findTab = R"(
const shown = (await browser.tabs.list(c)).tabs.find((tab) => tab.url.endsWith("/pages/page_scroll.html"));
const target = {...c, tabId: shown.tabId};
const scroll = {target, scrollTarget: {kind: "viewport"}, direction: "down", pages: 2};
)";
  const auto declinedPlay =
      play(session(call(3, program(findTab + "return await browser.page.scroll(scroll);"), "form\nanswer decline\n")));
  const Json declined = declinedPlay.result(3);
  ASSERT_NE(declined.find("isError"), nullptr) << declinedPlay.all();
  EXPECT_EQ(*declined.find("isError"), Json(true)) << text(declined);
  EXPECT_EQ(*declined.find("content")->ifArray()->front().findString("text"), "browserProgram.actionApprovalDeclined");
  EXPECT_EQ(evaluate(tab, "scrollY"), Json(0));

  const auto played = play(session(call(3, program(findTab + R"(
const scrolled = await browser.page.scroll(scroll);
const shot = await browser.page.screenshot({target});
return {scrolled, shot: {imageRef: shot.imageRef, image: shot.image, contentTrust: shot.contentTrust}};)"),
                                        "form\nanswer accept\n")));
  // A result holding an image comes as the program's JSON text beside the image, with no structured copy.
  const Json answer = played.result(3);
  ASSERT_EQ(*answer.find("isError"), Json(false)) << played.all();
  const auto& content = *answer.find("content")->ifArray();
  ASSERT_EQ(content.size(), 2U) << played.all();
  EXPECT_EQ(*content[1].findString("type"), "image");
  const Json value = foundation::readJson(*content[0].findString("text")).value();
  ASSERT_NE(value.find("scrolled"), nullptr) << played.all();
  const Json& scrolled = *value.find("scrolled");
  EXPECT_EQ(*scrolled.findString("status"), "succeeded") << text(value);
  // Numbers come back through the program's JavaScript, whole ones as integers.
  EXPECT_EQ(text(*scrolled.find("delta")), R"({"x":0,"y":200})") << text(scrolled);
  EXPECT_EQ(*scrolled.find("input")->find("events"), Json(JsonArray{"mouseMoved", "mouseWheel"}));
  const auto landed = firstWithin(kWaitLimit, [&]() -> std::optional<Json> {
    auto position = evaluate(tab, "scrollY");
    return position == Json(200) ? position : std::nullopt;
  });
  EXPECT_EQ(landed, Json(200));

  const Json& image = *value.find("shot")->find("image");
  EXPECT_EQ(*value.find("shot")->findString("contentTrust"), "untrustedBrowserPixels");
  EXPECT_EQ(*image.find("width"), *evaluate(tab, "Math.round(innerWidth * devicePixelRatio)")) << text(image);
  EXPECT_EQ(*image.find("height"), *evaluate(tab, "Math.round(innerHeight * devicePixelRatio)")) << text(image);
  EXPECT_EQ(*image.findString("mimeType"), "image/png");
}

}  // namespace
}  // namespace browser_provider

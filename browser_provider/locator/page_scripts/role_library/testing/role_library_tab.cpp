#include "browser_provider/locator/page_scripts/role_library/testing/role_library_tab.hpp"

#include <chrono>
#include <thread>
#include <utility>

#include "browser_provider/locator/page_scripts/role_library/locator_role_library_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider::testing {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonObject;

// The scope the page script wraps around the library; the exports are kept for the caller.
std::string libraryInstallation() {
  return "globalThis.roleLibrary = (() => { const module = {};\n" + std::string(locatorRoleLibraryText()) +
         "\n; module.exports.setBrowserWorkarounds(\"chromium\"); return module.exports; })(); true";
}

}  // namespace

RoleLibraryTab::RoleLibraryTab(ChromiumDebuggingPipe& browser, std::string targetID, std::string sessionID)
    : browser_(&browser), targetID_(std::move(targetID)), sessionID_(std::move(sessionID)) {}

RoleLibraryTab::RoleLibraryTab(RoleLibraryTab&& other) noexcept
    : browser_(other.browser_),
      targetID_(std::exchange(other.targetID_, {})),
      sessionID_(std::move(other.sessionID_)) {}

RoleLibraryTab::~RoleLibraryTab() {
  if (!targetID_.empty()) (void)browser_->command("Target.closeTarget", JsonObject{{"targetId", targetID_}});
}

std::expected<RoleLibraryTab, std::string> RoleLibraryTab::open(ChromiumDebuggingPipe& browser,
                                                                const std::string& url) {
  auto target = browser.command("Target.createTarget", JsonObject{{"url", "about:blank"}});
  if (!target) return std::unexpected("no new tab: " + target.error());
  RoleLibraryTab tab(browser, *target->findString("targetId"), {});
  auto attached = browser.command("Target.attachToTarget", JsonObject{{"targetId", tab.targetID_}, {"flatten", true}});
  if (!attached) return std::unexpected("the new tab cannot be attached: " + attached.error());
  tab.sessionID_ = *attached->findString("sessionId");
  if (auto navigated = tab.command("Page.navigate", JsonObject{{"url", url}}); !navigated) {
    return std::unexpected(url + " cannot be opened: " + navigated.error());
  }
  const auto loaded = [&] { return tab.evaluate("document.readyState") == Json("complete"); };
  if (!foundation::testing::eventually(loaded, kWaitLimit, std::chrono::milliseconds(25))) {
    return std::unexpected(url + " did not load in " + std::to_string(kWaitLimit.count()) + " s");
  }
  if (auto installed = tab.evaluate(libraryInstallation()); installed != Json(true)) {
    const auto* thrown = installed.findString("thrown");
    return std::unexpected("the role library does not install: " + (thrown ? *thrown : std::string("no answer")));
  }
  return tab;
}

std::expected<Json, std::string> RoleLibraryTab::command(std::string_view method, JsonObject parameters) {
  return browser_->command(method, Json(std::move(parameters)), sessionID_);
}

Json RoleLibraryTab::evaluate(const std::string& expression) {
  auto answer = command("Runtime.evaluate", JsonObject{{"expression", expression}, {"returnByValue", true}});
  if (!answer) return JsonObject{{"failed", answer.error()}};
  if (const auto* details = answer->find("exceptionDetails")) {
    const auto* exception = details->find("exception");
    const auto* description = exception ? exception->findString("description") : nullptr;
    return JsonObject{{"thrown", description ? *description : std::string("exception")}};
  }
  const auto* value = answer->find("result")->find("value");
  return value ? *value : Json();
}

std::expected<std::unique_ptr<RolePagesBrowser>, std::string> RolePagesBrowser::start() {
  std::unique_ptr<RolePagesBrowser> started(new RolePagesBrowser());
  auto browser = ChromiumDebuggingPipe::start(started->profile_.path());
  if (!browser) return std::unexpected(browser.error());
  started->browser_.emplace(std::move(*browser));
  started->pages_.emplace(pagesFolder());
  return started;
}

std::filesystem::path RolePagesBrowser::pagesFolder() {
  return std::filesystem::path(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES")) / "roles";
}

std::expected<RoleLibraryTab, std::string> RolePagesBrowser::open(std::string_view page) {
  return RoleLibraryTab::open(*browser_, pages_->url(stand_ins::kFixtureSiteA, "/pages/" + std::string(page)));
}

}  // namespace browser_provider::testing

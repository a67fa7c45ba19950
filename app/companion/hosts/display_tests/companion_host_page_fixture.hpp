#pragma once
// For tests of a companion's conversation pages in real web views under a virtual display,
// over the real bus with the stand-in runtime: pages made as the composition makes them, the host and
// its view shown in a window, and the controller over the real binding store and registry.
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/binding_file_fixture.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "app/companion/hosts/companion_conversation_host_view.hpp"
#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/companion/hosts/companion_conversation_web_page.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"
#include "app/conversation/window/surface/conversation_web_surface.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace companion_hosts_page_tests {

using namespace std::chrono_literals;
using namespace wayfern;
using namespace wayfern::binding_samples;

inline const CompanionActivationID kActivation{uuid("AC000000-0000-4000-8000-0000000000B1")};

// Makes the companion's pages as the composition does: each an item of our page with its bridge and
// assembly over the fixture's bus, in a workspace of the test's own.
class PageMaker final : public CompanionConversationItemMaking {
 public:
  using Make = std::function<std::shared_ptr<CompanionConversationWebPage>(std::optional<std::string>)>;
  explicit PageMaker(Make make) : make_(std::move(make)) {}
  std::shared_ptr<CompanionConversationItem> makeResumeItem(const ThreadID& threadID,
                                                            std::shared_ptr<ConversationThreadResumeMonitor>) override {
    return make_(threadID.rawValue());
  }
  std::shared_ptr<CompanionConversationItem> makeNewTaskItem() override {
    made.push_back(make_(std::nullopt));
    return made.back();
  }
  std::vector<std::shared_ptr<CompanionConversationWebPage>> made;

 private:
  Make make_;
};

class CompanionHostPageFixture : public wayfern::testing::ConversationPageFixture,
                              protected wayfern::testing::BindingFileFixture {
 protected:
  ~CompanionHostPageFixture() override {
    controller_.reset();
    hostView_.reset();
    if (window_ != nullptr) gtk_window_destroy(window_);
    host_.reset();
    pages_.clear();
    wayfern::testing::runMainLoopFor(100ms);
  }

  std::shared_ptr<CompanionConversationWebPage> makePage(std::optional<std::string> threadID) {
    auto item = ConversationWebItem::make({foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"),
                                           std::move(threadID), std::nullopt, [] { return WayfernLanguage::english; },
                                           std::make_shared<wayfern::testing::NoExternalBrowser>(), nullptr});
    auto bridge = ConversationWebItemBridge::attach({item, AgentRuntimeService{bus_}, &systemClock_, &encoding_, &defaults_, {}});
    auto settings = makeSettingsAccess(
        platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()}})),
        io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
    std::filesystem::create_directories(directory_.path() / "workspace");
    auto assembly = ConversationWebItemAssembly::assemble(
        {bridge, std::move(settings), std::make_shared<AgentSubmissionProvenanceStore>(64), wayfern::testing::acceptedAccount,
         &systemClock_, &blocking_,
         ConversationWorkspacePreparation::ready(bridge->mainExecutor(), directory_.path() / "workspace"), nullptr,
         ConversationTurnCostSnapshotAccess::unavailable(ConversationTurnCostSnapshotCompositionFailure::disabled),
         directory_.path() / "private-temporary"});
    auto page = std::make_shared<CompanionConversationWebPage>(
        CompanionConversationWebPage::Parts{item, assembly, bridge->mainExecutor()});
    pages_.push_back(page);
    mainExecutor_ = bridge->mainExecutor();
    return page;
  }

  // The companion's host on `first`, its view shown in a window, and its controller.
  void openCompanion(const std::shared_ptr<CompanionConversationWebPage>& first) {
    host_ = CompanionConversationWebHost::make(kActivation, first);
    hostView_ = std::make_unique<CompanionConversationHostView>(host_);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 390, 600);
    gtk_window_set_child(window_, hostView_->widget());
    gtk_window_present(window_);
    maker_ = std::make_shared<PageMaker>([this](std::optional<std::string> thread) { return makePage(std::move(thread)); });
    controller_ = CompanionConversationSwitchController::make({
        mainExecutor_,
        &deadlines_,
        kActivation,
        {windowInstance(), editorDescriptor()},
        host_,
        &registry_,
        CompanionConversationBindingSwitch(kActivation, windowInstance(), store_, registry_),
        maker_,
        [](std::int32_t) {
          auto request = std::make_shared<MacOSConversationComposerFocusRequest>();
          // Long enough for a cold web view under a loaded machine; its 3 s are the monitored request's.
          request->expiresAt = std::chrono::system_clock::now() + 60s;
          return request;
        },
        nullptr,
    });
    host_->attachSwitchController(controller_);
  }

  std::string evaluate(WebKitWebView* view, const std::string& expression) {
    const auto outcome = wayfern::testing::awaitPageCall(view, "return String(" + expression + ");");
    EXPECT_TRUE(outcome.has_value()) << "the page never answered";
    return outcome && outcome->text ? *outcome->text : "";
  }
  bool becomes(WebKitWebView* view, const std::string& expression, const std::string& expected) {
    return wayfern::testing::runMainLoopUntil(
        [&] {
          if (evaluate(view, expression) == expected) return true;
          wayfern::testing::runMainLoopFor(20ms);
          return false;
        },
        60s);
  }
  static WebKitWebView* viewOf(const std::shared_ptr<CompanionConversationWebPage>& page) {
    return page->webItem()->webView();
  }

  foundation::BlockingExecutor blocking_;
  boost::asio::any_io_executor mainExecutor_;  // the GLib main context's
  foundation::VirtualClock deadlines_;  // the 3 s deadlines are the scripted tests'; here nothing times out
  MacOSThreadWindowBindingStore store_{io_.get_executor(), bindingFile()};
  CompanionActivationRegistry registry_{io_.get_executor()};
  std::vector<std::shared_ptr<CompanionConversationWebPage>> pages_;
  std::shared_ptr<PageMaker> maker_;
  std::shared_ptr<CompanionConversationWebHost> host_;
  std::unique_ptr<CompanionConversationHostView> hostView_;
  GtkWindow* window_ = nullptr;
  std::shared_ptr<CompanionConversationSwitchController> controller_;
};

}  // namespace companion_hosts_page_tests

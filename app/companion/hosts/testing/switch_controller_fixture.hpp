#pragma once
// For the switch controller's tests: the controller over scripted pages, the real binding store on a
// temporary folder and the real activation registry, all on one io_context, with a virtual clock for
// the 3 s deadlines.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/binding_file_fixture.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/companion/hosts/testing/scripted_conversation_item.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace companion_hosts_tests {

using namespace wayfern::binding_samples;
using State = CompanionConversationSwitchState;
using SwitchFailure = CompanionConversationSwitchFailure;
using Retry = CompanionConversationRetryOperation;

inline const CompanionActivationID kActivation{uuid("AC000000-0000-4000-8000-0000000000A1")};
inline const SurfaceID kSurface{uuid("5F000000-0000-4000-8000-0000000000A1")};

// Makes scripted pages and keeps them, with the monitor each resume page reports to.
class ScriptedItemFactory final : public CompanionConversationItemMaking {
 public:
  struct ResumePage {
    std::shared_ptr<ScriptedConversationItem> item;
    std::shared_ptr<ConversationThreadResumeMonitor> monitor;
  };
  std::shared_ptr<CompanionConversationItem> makeResumeItem(
      const ThreadID& threadID, std::shared_ptr<ConversationThreadResumeMonitor> monitor) override {
    auto item = std::make_shared<ScriptedConversationItem>(threadID);
    resumePages.push_back({item, std::move(monitor)});
    return item;
  }
  std::shared_ptr<CompanionConversationItem> makeNewTaskItem() override {
    auto item = std::make_shared<ScriptedConversationItem>();
    if (readyBeforeHandler) item->reportReadiness(ConversationDocumentReadinessOutcome::succeeded());
    newTaskPages.push_back(item);
    return item;
  }
  std::vector<ResumePage> resumePages;
  std::vector<std::shared_ptr<ScriptedConversationItem>> newTaskPages;
  bool readyBeforeHandler = false;  // new pages whose document was ready before anyone listened
};

// One companion's world; a test holds one, or several for a table of cases.
class SwitchControllerWorld : protected wayfern::testing::BindingFileFixture {
 public:
  // The companion starts on `shown`; its claim holds `held` (unbound without one) unless `claimed` is false.
  void open(std::shared_ptr<ScriptedConversationItem> shown, std::optional<CompanionThreadBinding> held = std::nullopt,
            bool claimed = true, bool committed = true) {
    first = std::move(shown);
    if (claimed) {
      CompanionThreadAssociation association = CompanionThreadAssociation::unbound{};
      if (held) association = CompanionThreadAssociation::bound{*held};
      ASSERT_TRUE(await(registry.reserve({association, kActivation, windowInstance().identity, kSurface})));
      if (committed) {
        ASSERT_TRUE(await(registry.commitActive(kActivation)));
      }
    }
    host = CompanionConversationWebHost::make(kActivation, first);
    controller = CompanionConversationSwitchController::make({
        io.get_executor(),
        &clock,
        kActivation,
        {windowInstance(), editorDescriptor()},
        host,
        &registry,
        CompanionConversationBindingSwitch(kActivation, windowInstance(), store, registry),
        items,
        [this](std::int32_t processID) {
          focusProcesses.push_back(processID);
          focusRequests.push_back(std::make_shared<MacOSConversationComposerFocusRequest>());
          return focusRequests.back();
        },
        [this](const ThreadID& threadID) { completed.push_back(threadID.rawValue()); },
    });
    host->attachSwitchController(controller);
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    io.restart();  // a context that ran out of work stays stopped until restarted
    return foundation::testing::waitOnIoContext(io, foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation)),
                                                std::chrono::seconds(10), "the store or the registry");
  }
  // Runs what is due until `condition` holds; fails the test when it never does.
  void runUntil(const std::function<bool()>& condition, const char* what) {
    ASSERT_TRUE(foundation::testing::runIoContextUntil(io, condition, foundation::testing::kWaitLimit)) << what;
  }
  // Runs everything due now (store and registry answers included) without moving the clock.
  void settle() {
    for (int round = 0; round < 20; ++round) {
      io.restart();
      io.run_for(std::chrono::milliseconds(2));
    }
  }
  void advance(std::chrono::milliseconds by) {
    clock.advance(by, [this] { settle(); });
    settle();
  }

  CompanionThreadAssociation association() {
    auto claim = await(registry.claimForActivation(kActivation));
    return claim->threadAssociation;
  }
  std::vector<ThreadWindowBindingSnapshot> storedFor(std::string_view text) {
    MacOSThreadWindowBindingStore reader(io.get_executor(), bindingFile());
    return await(reader.bindingsForThread(thread(text))).value();
  }
  template <class Case>
  bool stateIs() const {
    return std::holds_alternative<Case>(controller->state().value);
  }
  template <class Case>
  bool retryIs() const {
    return controller->retryOperation() && std::holds_alternative<Case>(controller->retryOperation()->value);
  }
  const State::failed& failedState() const { return std::get<State::failed>(controller->state().value); }
  ScriptedConversationItem& shownPage() const { return static_cast<ScriptedConversationItem&>(*host->currentItem()); }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  MacOSThreadWindowBindingStore store{io.get_executor(), bindingFile()};
  CompanionActivationRegistry registry{io.get_executor()};
  std::shared_ptr<ScriptedItemFactory> items = std::make_shared<ScriptedItemFactory>();
  std::shared_ptr<ScriptedConversationItem> first;
  std::shared_ptr<CompanionConversationWebHost> host;
  std::shared_ptr<CompanionConversationSwitchController> controller;
  std::vector<std::int32_t> focusProcesses;
  std::vector<std::shared_ptr<MacOSConversationComposerFocusRequest>> focusRequests;
  std::vector<std::string> completed;
};

}  // namespace companion_hosts_tests

// The history sheet's rules: the content shown, the switch strip's text, the focus order and Tab's moves,
// and the sheet's height.
#include "app/companion/header/companion_history_presentation.hpp"

#include <gtest/gtest.h>

#include "app/companion/hosts/companion_conversation_switch_state.hpp"

namespace companion_history_presentation_tests {
namespace {

using namespace wayfern;
using Control = CompanionHistoryFocusedControl;
using State = CompanionHeaderHistoryState;

ThreadID thread(const char* id) { return ThreadID::initValidatingAppServerValue(id).value(); }
CompanionHeaderHistoryEntry entry(const char* id) { return {thread(id), std::nullopt, {}}; }
const State kFailed = State::failed(ConversationHistoryCatalogFailure::querySuperseded());

TEST(CompanionHistoryPresentation, AReloadOrAFailureWithEntriesKeepsTheList) {
  struct Case {
    State state;
    bool entries;
    CompanionHistoryContent content;
  };
  for (const Case& c :
       {Case{State::idle(), true, CompanionHistoryContent::loading},
        Case{State::loading(), false, CompanionHistoryContent::loading},
        Case{State::loading(), true, CompanionHistoryContent::list},
        Case{kFailed, false, CompanionHistoryContent::catalogFailure},
        Case{kFailed, true, CompanionHistoryContent::list}, Case{State::ready(), false, CompanionHistoryContent::empty},
        Case{State::ready(), true, CompanionHistoryContent::list}}) {
    EXPECT_EQ(companionHistoryContent(c.state, c.entries), c.content) << int(c.state.kind()) << " " << c.entries;
  }
}

TEST(CompanionHistoryPresentation, TheFocusOrderHoldsExactlyTheEnabledControls) {
  const std::vector<CompanionHeaderHistoryEntry> none;
  const std::vector<CompanionHeaderHistoryEntry> three{entry("t-1"), entry("t-2"), entry("t-3")};
  const std::vector<Control> rows{Control::thread(thread("t-1")), Control::thread(thread("t-2")),
                                  Control::thread(thread("t-3"))};
  const auto with = [](std::vector<Control> head, const std::vector<Control>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* name;
    CompanionHistoryFocusInputs inputs;
    std::vector<Control> order;
  };
  const State loading = State::loading(), ready = State::ready(), idle = State::idle();
  const Case cases[] = {
      {"first load", {loading, none, true}, {Control::close()}},
      {"idle with entries", {idle, three, true}, {Control::close()}},
      {"failed, nothing shown", {kFailed, none}, {Control::close(), Control::retryCatalog()}},
      {"failed, nothing shown, switch failed",
       {kFailed, none, false, false, false, true},
       {Control::close(), Control::retryCatalog(), Control::retrySwitch()}},
      {"more pages", {ready, three, true}, with(with({Control::close()}, rows), {Control::loadMore()})},
      {"loading more", {ready, three, true, true}, with({Control::close()}, rows)},
      {"reloading", {loading, three, true}, with({Control::close()}, rows)},
      {"failed with entries",
       {kFailed, three, true},
       with(with({Control::close()}, rows), {Control::loadMore(), Control::retryCatalog()})},
      {"switch blocked", {ready, three, true, false, true}, {Control::close(), Control::loadMore()}},
  };
  for (const Case& c : cases) EXPECT_EQ(companionHistoryFocusOrder(c.inputs), c.order) << c.name;
}

TEST(CompanionHistoryPresentation, TabWrapsBothWaysAndAControlGoneCountsAsNone) {
  const std::vector<Control> order{Control::close(), Control::thread(thread("t-1")), Control::loadMore()};
  struct Case {
    std::optional<Control> current;
    bool backwards;
    Control next;
  };
  for (const Case& c :
       {Case{std::nullopt, false, Control::close()}, Case{std::nullopt, true, Control::loadMore()},
        Case{Control::close(), false, Control::thread(thread("t-1"))},
        Case{Control::close(), true, Control::loadMore()}, Case{Control::loadMore(), false, Control::close()},
        Case{Control::thread(thread("t-1")), true, Control::close()},
        // The focused row's thread left the list.
        Case{Control::thread(thread("t-9")), false, Control::close()},
        Case{Control::thread(thread("t-9")), true, Control::loadMore()}}) {
    EXPECT_EQ(companionHistoryNextFocus(order, c.current, c.backwards), c.next);
  }
  EXPECT_EQ(companionHistoryNextFocus({Control::close()}, Control::close(), true), Control::close());
  EXPECT_EQ(companionHistoryNextFocus({Control::close()}, Control::close(), false), Control::close());
}

TEST(CompanionHistoryPresentation, TheSheetLeavesTheClearanceFreeUpToItsMaximum) {
  const CompanionHistoryPresentationPolicy policy{690, 43};
  for (const auto& [panel, sheet] :
       std::vector<std::pair<double, double>>{{800, 690}, {733, 690}, {732, 689}, {500, 457}, {43, 0}, {20, 0}}) {
    EXPECT_EQ(companionHistorySheetHeight(panel, policy), sheet) << panel;
  }
}

TEST(CompanionHistoryPresentation, TheStripNamesWhatTheSwitchDoesOrWhyItFailed) {
  using Failure = CompanionConversationSwitchFailure;
  using Kind = CompanionHistorySwitchStrip::Kind;
  const ThreadID shown = thread("t-1");
  EXPECT_EQ(companionHistorySwitchStrip({CompanionConversationSwitchState::idle{}}), CompanionHistorySwitchStrip{});
  EXPECT_EQ(companionHistorySwitchStrip({CompanionConversationSwitchState::ready{shown}}),
            CompanionHistorySwitchStrip{});
  EXPECT_EQ(companionHistorySwitchStrip({CompanionConversationSwitchState::resuming{shown}}),
            (CompanionHistorySwitchStrip{Kind::progress, "companion.header.history.opening"}));
  EXPECT_EQ(companionHistorySwitchStrip({CompanionConversationSwitchState::preparingNewTask{}}),
            (CompanionHistorySwitchStrip{Kind::progress, "companion.header.history.opening"}));
  EXPECT_EQ(companionHistorySwitchStrip({CompanionConversationSwitchState::persistingBinding{shown}}),
            (CompanionHistorySwitchStrip{Kind::progress, "companion.header.history.binding"}));
  const ThreadWindowBindingStoreFailure missing{
      ThreadWindowBindingStoreFailure::BindingMissing{ThreadWindowBindingID::fresh()}};
  const auto failed = companionHistorySwitchStrip(
      {CompanionConversationSwitchState::failed{shown, Failure{Failure::bindingPersistence{missing}}}});
  EXPECT_EQ(failed, (CompanionHistorySwitchStrip{Kind::failure, "companion.header.history.bindingNotUpdated"}));
}

}  // namespace
}  // namespace companion_history_presentation_tests

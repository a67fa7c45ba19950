#include "app/companion/hosts/companion_conversation_switch_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace companion_hosts_tests {
namespace {

using namespace wayfern;
using State = CompanionConversationSwitchState;
using Failure = CompanionConversationSwitchFailure;

ThreadID someThread() { return *ThreadID::initValidatingAppServerValue("thr_state"); }

TEST(ConversationSwitchStateTest, WritingAndPreparingBlockBothAndEachFailureBlocksOnlyWhatItNames) {
  const auto transitionFailure = CompanionNewTaskTransitionFailure::deadlineExceeded(true, false);
  const auto registryError = CompanionActivationRegistryError::claimMissing(CompanionActivationID{});
  struct Case {
    std::string name;
    State state;
    bool blocksNewTask;
    bool blocksConversationSwitch;
  };
  const std::vector<Case> cases = {
      {"idle", State::idle{}, false, false},
      {"ready", State::ready{someThread()}, false, false},
      {"resuming", State::resuming{someThread()}, false, false},
      {"persistingBinding", State::persistingBinding{someThread()}, true, true},
      {"preparingNewTask", State::preparingNewTask{}, true, true},
      {"failed restore", State::failed{someThread(), Failure::newTaskPresentationRestore{
                                                         transitionFailure, ConversationWebItemFailure::documentNotReady()}},
       true, false},
      {"failed registry", State::failed{someThread(), Failure::registryAfterBindingPersistence{{}, registryError}}, false,
       true},
      {"failed transition", State::failed{someThread(), Failure::newTaskTransition{transitionFailure}}, false, false},
      {"failed resume", State::failed{someThread(), Failure::resume{ConversationWebItemFailure::threadRequired()}}, false,
       false},
      {"failed claim", State::failed{someThread(), Failure::activationClaim{registryError}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.state.blocksNewTask(), c.blocksNewTask);
    EXPECT_EQ(c.state.blocksConversationSwitch(), c.blocksConversationSwitch);
  }
}

}  // namespace
}  // namespace companion_hosts_tests

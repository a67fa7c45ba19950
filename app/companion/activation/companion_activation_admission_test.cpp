#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/companion/activation/testing/activation_fixture.hpp"

namespace wayfern::companion_activation_admission_tests {
namespace {

using namespace binding_samples;
using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using Admission = CompanionActivationAdmissionFailure;
using Outcome = std::expected<CompanionActivationAdmission, Failure>;

// What the store holds for the thread once admission is done, as the association a claim carries.
CompanionThreadAssociation boundTo(const ThreadWindowBindingSnapshot& stored) {
  return CompanionThreadAssociation::bound{{CompanionWindowBindingID{stored.id}, stored.revision, stored.threadID}};
}

Outcome admitted(CompanionThreadAssociation association) { return CompanionActivationAdmission{std::move(association)}; }
Outcome refused(Admission refusal) { return std::unexpected(Failure::admission(std::move(refusal))); }

const CompanionActivationID kOtherActivation{uuid("AC000000-0000-4000-8000-0000000000FF")};
const WindowInstanceCaptureScopeID kEarlierRun{uuid("5C0FE000-0000-4000-8000-0000000000EE")};

struct AdmissionCase {
  std::string_view name;
  // The store holds the first message's binding of the sample window, captured in this run or another.
  bool windowHasBinding;
  std::optional<std::string> shownThread;  // the conversation's current thread
  std::function<void(ActivationFixture&, CompanionActivationRequest&)> arrange;
  // The outcome, given what the store holds for "thr_first" afterwards (none when nothing).
  std::function<Outcome(ActivationFixture&, const std::optional<ThreadWindowBindingSnapshot>&)> expected;
  bool bindingOfEarlierRun = false;
};

std::ostream& operator<<(std::ostream& out, const AdmissionCase& admissionCase) { return out << admissionCase.name; }

void nothing(ActivationFixture&, CompanionActivationRequest&) {}
// The store could not read this file: any outcome but a store failure shows it was never asked.
void corruptFile(ActivationFixture& fixture, CompanionActivationRequest&) {
  foundation::testing::writeTestFile(fixture.fileURL_, "{not a binding file");
}

class AdmissionTest : public ::testing::TestWithParam<AdmissionCase>, public ActivationFixture {};

TEST_P(AdmissionTest, AdmitsWithTheWindowsBindingOrRefusesWithTheFirstFailingRule) {
  const auto& admissionCase = GetParam();
  if (admissionCase.windowHasBinding) {
    auto command = firstMessageCommand();
    if (admissionCase.bindingOfEarlierRun) {
      auto earlier = windowInstance();
      earlier.captureScopeID = kEarlierRun;
      command.evidence.back() = ThreadWindowBindingEvidence::currentWindowInstance(earlier);
    }
    ASSERT_TRUE(await(store_.createBinding(std::move(command))));
  }
  std::optional<ThreadID> shown;
  if (admissionCase.shownThread) shown = thread(*admissionCase.shownThread);
  // The sample window, which the first message's binding names.
  auto activationRequest = request(shown, std::nullopt, windowInstance());
  admissionCase.arrange(*this, activationRequest);

  const auto outcome = await(controller_->admit(activationRequest));

  std::optional<ThreadWindowBindingSnapshot> stored;
  if (admissionCase.windowHasBinding) {
    MacOSThreadWindowBindingStore reader(io_.get_executor(), bindingFile());
    auto held = await(reader.bindingsForThread(thread()));
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1U);
    stored = held->front();
  }
  EXPECT_EQ(outcome, admissionCase.expected(*this, stored));
  // A refusal ends the conversation's item; an admission leaves it showing.
  const auto ended = outcome ? std::vector<std::string>{} : std::vector<std::string>{"activation-admission-failed"};
  EXPECT_EQ(endings(), ended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdmissionTest,
    ::testing::Values(
        AdmissionCase{"unboundWindowNewConversation", false, std::nullopt, nothing,
                      [](auto&, auto&) { return admitted(CompanionThreadAssociation::unbound{}); }},
        AdmissionCase{"boundWindowItsThread", true, "thr_first", nothing,
                      [](auto&, const auto& stored) { return admitted(boundTo(*stored)); }},
        // After a relaunch the window is another instance: found by its descriptor and revised to name it.
        AdmissionCase{"boundWindowFoundByDescriptor", true, "thr_first",
                      [](auto&, CompanionActivationRequest& request) {
                        request.target.windowInstance = windowInstance(4300, kLater);
                      },
                      [](auto&, const auto& stored) {
                        EXPECT_EQ(stored->revision, ThreadWindowBindingRevision{1});
                        return admitted(boundTo(*stored));
                      },
                      true},
        AdmissionCase{"boundWindowNewConversation", true, std::nullopt, nothing,
                      [](auto&, const auto&) {
                        return refused(Admission::conversationThreadMismatch(thread(), std::nullopt));
                      }},
        AdmissionCase{"unboundWindowExistingThread", false, "thr_other", nothing,
                      [](auto&, const auto&) {
                        return refused(Admission::conversationThreadMismatch(std::nullopt, thread("thr_other")));
                      }},
        AdmissionCase{"boundWindowAnotherThread", true, "thr_other", nothing,
                      [](auto&, const auto&) {
                        return refused(Admission::conversationThreadMismatch(thread(), thread("thr_other")));
                      }},
        AdmissionCase{"conversationOfAnotherActivation", false, std::nullopt,
                      [](ActivationFixture& fixture, CompanionActivationRequest& request) {
                        request = fixture.request(std::nullopt, kOtherActivation, windowInstance());
                      },
                      [](ActivationFixture& fixture, const auto&) {
                        return refused(Admission::conversationActivationMismatch(fixture.activation(),
                                                                                 kOtherActivation));
                      }},
        // The thread rule comes before the activation rule.
        AdmissionCase{"anotherThreadAndAnotherActivation", true, "thr_other",
                      [](ActivationFixture& fixture, CompanionActivationRequest& request) {
                        request = fixture.request(thread("thr_other"), kOtherActivation, windowInstance());
                      },
                      [](auto&, const auto&) {
                        return refused(Admission::conversationThreadMismatch(thread(), thread("thr_other")));
                      }},
        AdmissionCase{"windowCapturedInAnotherRun", false, std::nullopt,
                      [](ActivationFixture& fixture, CompanionActivationRequest& request) {
                        corruptFile(fixture, request);
                        request.target.windowInstance.captureScopeID = kEarlierRun;
                      },
                      [](auto&, const auto&) {
                        return refused(Admission::targetCaptureScopeMismatch(kScope, kEarlierRun));
                      }},
        AdmissionCase{"unreadableBindingFile", false, std::nullopt, corruptFile,
                      [](ActivationFixture& fixture, const auto&) {
                        // The failure a store of its own reads from the same file, passed whole.
                        MacOSThreadWindowBindingStore reader(fixture.io_.get_executor(), fixture.bindingFile());
                        auto found = fixture.await(reader.reviseWindowInstanceEvidence(windowInstance(), editorDescriptor()));
                        EXPECT_FALSE(found);
                        return refused(Admission::bindingStore(found.error()));
                      }},
        AdmissionCase{"shutdownAlreadyBegun", false, std::nullopt,
                      [](ActivationFixture& fixture, CompanionActivationRequest& request) {
                        corruptFile(fixture, request);
                        fixture.controller_->beginApplicationShutdown();
                      },
                      [](auto&, const auto&) { return refused(Admission::applicationShutdownInProgress()); }}),
    [](const ::testing::TestParamInfo<AdmissionCase>& tried) { return std::string(tried.param.name); });

// A shutdown that begins while the store looks the window up refuses the request once the store answers.
class AdmissionDuringShutdownTest : public ::testing::Test, public ActivationFixture {};

TEST_F(AdmissionDuringShutdownTest, ShutdownBegunWhileTheStoreLooksTheWindowUpRefusesOnceItAnswers) {
  ASSERT_TRUE(await(store_.createBinding(firstMessageCommand())));
  heldStore_.holdWindowLookup();
  auto admission = start(controller_->admit(request(thread(), std::nullopt, windowInstance())));
  ASSERT_TRUE(runUntil([this] { return heldStore_.lookupWaiting(); }));
  controller_->beginApplicationShutdown();
  heldStore_.release();
  ASSERT_TRUE(runUntilReady(admission));
  EXPECT_EQ(admission.get(), refused(Admission::applicationShutdownInProgress()));
  EXPECT_EQ(endings(), std::vector<std::string>{"activation-admission-failed"});
}

}  // namespace
}  // namespace wayfern::companion_activation_admission_tests

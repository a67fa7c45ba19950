#include "app/computer_use/native_service/computer_native_service.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/inspect_elements.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"
#include "app/computer_use/request_model/testing/test_element_identity.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;

// In-process executors: the service reaches them through their interfaces only.
struct ScriptedApplications final : ComputerListApplicationsExecuting {
  std::expected<ComputerListApplicationsResult, ComputerListApplicationsFailure> answer;
  boost::asio::awaitable<std::expected<ComputerListApplicationsResult, ComputerListApplicationsFailure>> execute() override {
    co_return answer;
  }
};

struct ScriptedWindows final : ComputerListWindowsExecuting {
  struct Request {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::int32_t> processID;
    bool includeAuxiliary = false;
    friend bool operator==(const Request&, const Request&) = default;
  };
  std::expected<ComputerListWindowsResult, ComputerListWindowsFailure> answer;
  std::vector<Request> requests;
  boost::asio::awaitable<std::expected<ComputerListWindowsResult, ComputerListWindowsFailure>> execute(
      std::optional<std::string> bundleIdentifier, std::optional<std::int32_t> processID, bool includeAuxiliary) override {
    requests.push_back({std::move(bundleIdentifier), processID, includeAuxiliary});
    co_return answer;
  }
};

struct ScriptedReads final : ComputerReadAccessibilityExecuting {
  std::expected<ComputerReadAccessibilityResult, ComputerInspectFailure> answer;
  std::vector<ComputerReadAccessibilityRequest> requests;
  boost::asio::awaitable<std::expected<ComputerReadAccessibilityResult, ComputerInspectFailure>> read(
      ComputerReadAccessibilityRequest request) override {
    requests.push_back(std::move(request));
    co_return answer;
  }
};

struct ScriptedInspects final : ComputerInspectExecuting {
  std::expected<ComputerInspectResult, ComputerInspectFailure> answer;
  boost::asio::awaitable<std::expected<ComputerInspectResult, ComputerInspectFailure>> inspect(
      std::uint32_t, std::optional<ComputerAccessibilityElementID>) override {
    co_return answer;
  }
};

// Every stored element is found again at its own id.
struct UnmovedElements final : ComputerElementReferenceResolving {
  static ComputerReadAliasArguments unmoved(const ComputerElementIDAliasStore& store) {
    return ComputerReadAliasArguments(store, [](const ComputerElementReferenceDescriptor& descriptor, std::string_view) {
      return std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>(
          ComputerElementReferenceResolution{descriptor.originalElementID,
                                             ComputerAccessibilityElementSignature::digest(std::string_view("x")), std::nullopt});
    });
  }
  boost::asio::awaitable<std::expected<ComputerResolvedReadAliasArguments, ComputerElementIDAliasFailure>> resolveRead(
      const ComputerElementIDAliasStore& store, foundation::Json arguments, ComputerToolCallScope scope) override {
    co_return unmoved(store).resolveRead(arguments, scope);
  }
  boost::asio::awaitable<std::expected<foundation::Json, ComputerElementIDAliasFailure>> resolveScanScroll(
      const ComputerElementIDAliasStore& store, foundation::Json arguments, ComputerToolCallScope scope) override {
    co_return unmoved(store).resolveScanScroll(arguments, scope);
  }
  // Found at 0/9 now, unless its state must be unchanged and `stateChanged` says it is not.
  boost::asio::awaitable<std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>> resolve(
      ComputerElementReferenceDescriptor, std::string reference, bool requireUnchangedState) override {
    requirements.push_back(requireUnchangedState);
    if (requireUnchangedState && stateChanged) {
      co_return std::unexpected(ComputerElementReferenceResolutionFailure::of(ComputerElementReferenceResolutionFailure::Case::unavailable, 7, reference));
    }
    co_return ComputerElementReferenceResolution{*ComputerAccessibilityElementID::parse("0/9"),
                                                 ComputerAccessibilityElementSignature::digest(std::string_view("now")),
                                                 testing::retainedElement(9)};
  }
  std::vector<bool> requirements;
  bool stateChanged = false;
};

// Runs every action, recording what it was given; `failing` fails at that index, a reveal reports one.
struct RecordedActions final : ComputerAccessibilityExecuting {
  struct Call {
    ComputerAccessibilityActionTarget target;
    std::int64_t index;
    std::int64_t accepted;
    bool preparation;
    std::optional<ComputerRetainedElementIdentity> retained;
  };
  boost::asio::awaitable<std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure>> execute(
      ComputerAccessibilityAction action, std::int64_t actionIndex, std::int64_t actionsAccepted, std::uint32_t,
      bool allowsActivationPreparation) override {
    calls.push_back({action.target, actionIndex, actionsAccepted, allowsActivationPreparation, action.retainedIdentity});
    if (failing == actionIndex) {
      co_return std::unexpected(ComputerAccessibilityFailure(ComputerAccessibilityFailure::Case::operationFailed, actionIndex, actionsAccepted));
    }
    MacOSComputerAccessibilityExecution execution;
    if (action.operation == ComputerAccessibilityActionOperation::reveal) {
      execution.revealed = ComputerAccessibilityRevealedElement{actionIndex, "0/9", {1, 2, 3, 4}};
    }
    co_return execution;
  }
  std::vector<Call> calls;
  std::optional<std::int64_t> failing;
};

struct CountedRestores final : ComputerAXEnablementRestoring {
  int restores = 0;
  boost::asio::awaitable<void> restoreAll() override {
    ++restores;
    co_return;
  }
};

ComputerElementReferenceDescriptor element(std::string id, std::string identifier, std::uint32_t windowID = 7) {
  return ComputerElementReferenceDescriptor{windowID, 100, *ComputerAccessibilityElementID::parse(id), "state",
                                            ComputerElementReferenceAnchor{std::move(identifier), "AXButton", {}, {}, {}},
                                            std::nullopt};
}

ComputerListedWindow window(std::uint32_t id, std::string bundle) {
  return ComputerListedWindow{id, std::move(bundle), 40, std::nullopt, {0, 0, 100, 50}, true};
}

class ComputerNativeServiceTest : public ::testing::Test {
 protected:
  ComputerNativeServiceTest() {
    service_.listApplicationsExecutor = applications_;
    service_.listWindowsExecutor = windows_;
    service_.elementIDAliasStore = std::make_shared<ComputerElementIDAliasStore>(clock_);
    service_.axEnablement = restores_;
    service_.inspectExecutor = inspects_;
    service_.readAccessibilityExecutor = reads_;
    service_.elementReferenceResolver = resolver_;
    service_.accessibilityExecutor = actions_;
    service_.clock = &clock_;
  }

  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    auto future = boost::asio::co_spawn(io_, std::move(task), boost::asio::use_future);
    io_.run();
    io_.restart();
    return future.get();
  }

  // The answer's success flag and its one JSON object.
  std::pair<bool, foundation::Json> answer(boost::asio::awaitable<ComputerToolOutcome> task) {
    const auto outcome = run(std::move(task));
    if (!outcome) throw std::runtime_error("no response");
    if (outcome->contentItems.size() != 1) throw std::runtime_error("not one item");
    return {outcome->success, foundation::readJson(outcome->contentItems.front().value()).value()};
  }
  // The same with the object as its compact text, for comparisons that print what they saw.
  std::pair<bool, std::string> answerText(boost::asio::awaitable<ComputerToolOutcome> task) {
    auto [success, value] = answer(std::move(task));
    return {success, foundation::writeJson(value).value()};
  }

  // A button at 0/1 of window 7 minted an alias in the debug scope.
  std::string mintedAlias() {
    return service_.elementIDAliasStore->assign({{"0/1", element("0/1", "ok")}}, scope_, 7).value().at("0/1");
  }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  ComputerToolCallScope scope_ = ComputerToolCallScope::debug();
  std::shared_ptr<ScriptedApplications> applications_ = std::make_shared<ScriptedApplications>();
  std::shared_ptr<ScriptedWindows> windows_ = std::make_shared<ScriptedWindows>();
  std::shared_ptr<ScriptedReads> reads_ = std::make_shared<ScriptedReads>();
  std::shared_ptr<ScriptedInspects> inspects_ = std::make_shared<ScriptedInspects>();
  std::shared_ptr<CountedRestores> restores_ = std::make_shared<CountedRestores>();
  std::shared_ptr<UnmovedElements> resolver_ = std::make_shared<UnmovedElements>();
  std::shared_ptr<RecordedActions> actions_ = std::make_shared<RecordedActions>();
  ComputerNativeService service_;
};

TEST_F(ComputerNativeServiceTest, ListsApplicationsOnlyForTheEmptyObject) {
  applications_->answer = ComputerListApplicationsResult{{{"Files", "org.example.Files", 12}}, true};
  EXPECT_EQ(answerText(service_.listApplications(json("{}"))),
            std::pair(true, std::string(R"({"applications":[{"bundleIdentifier":"org.example.Files","name":"Files"}],"truncated":true})")));
  const std::vector<std::pair<std::string, std::string>> refused{
      {R"({"zeta":1,"alpha":2})", R"({"error":"unknownFields","fields":["alpha","zeta"]})"},
      {"[]", R"({"error":"expectedObject"})"},
      {R"("text")", R"({"error":"expectedObject"})"},
      {"null", R"({"error":"expectedObject"})"},
  };
  for (const auto& [arguments, failure] : refused) {
    EXPECT_EQ(answerText(service_.listApplications(json(arguments))), std::pair(false, failure)) << arguments;
  }
  // The projection keeps the code and drops the process.
  applications_->answer = std::unexpected(ComputerListApplicationsFailure{ComputerListApplicationsFailure::Case::applicationMetadataUnavailable, 0, 31});
  EXPECT_EQ(answerText(service_.listApplications(json("{}"))),
            std::pair(false, std::string(R"({"error":"applicationMetadataUnavailable"})")));
}

TEST_F(ComputerNativeServiceTest, ListsWindowsWithOneInstructionPerCataloguedApplication) {
  service_.applicationDescriptions = AgentApplicationDescriptionCatalog{{{"org.example.Files", "Use the sidebar."}}};
  windows_->answer = ComputerListWindowsResult{{window(3, "org.example.Files"), window(4, "org.example.Files"), window(5, "org.example.Other")}, false};
  const auto [success, listed] = answer(service_.listWindows(json(R"({"bundleIdentifier":" org.example.Files\n","includeAuxiliary":true})")));
  EXPECT_TRUE(success);
  EXPECT_EQ(*listed.find("applicationInstructions"), json(R"({"org.example.Files":"Use the sidebar."})"));
  EXPECT_EQ(listed.find("windows")->ifArray()->size(), 3u);
  // The executor gets the identifier trimmed, and never a process.
  EXPECT_EQ(windows_->requests.at(0), (ScriptedWindows::Request{"org.example.Files", std::nullopt, true}));

  // A catalog that failed to load gives no instructions; listing still succeeds.
  service_.applicationDescriptions = std::unexpected(AgentApplicationDescriptionCatalogFailure::resourceMissing("AgentApplicationDescriptions.json"));
  const auto [stillListed, withoutInstructions] = answer(service_.listWindows(json("{}")));
  EXPECT_TRUE(stillListed);
  EXPECT_EQ(withoutInstructions.find("applicationInstructions"), nullptr);

  EXPECT_EQ(answer(service_.listWindows(json(R"({"includeAuxiliary":"yes"})"))).second.findString("error")->c_str(),
            std::string("invalidIncludeAuxiliaryType"));
  // Without the window inventory the listing says so, as a failure of its own vocabulary.
  service_.listWindowsExecutor = nullptr;
  EXPECT_EQ(answerText(service_.listWindows(json("{}"))), std::pair(false, std::string(R"({"error":"windowEnumerationUnavailable"})")));
  EXPECT_EQ(answer(service_.listRelatedWindows(json(R"({"windowId":3})"))).second.findString("error")->c_str(),
            std::string("relationshipUnavailable"));
}

TEST_F(ComputerNativeServiceTest, ReadsByAliasRefreshesItAndAnswersInTheProgramsIDs) {
  const auto alias = mintedAlias();
  ComputerReadAccessibilityResult read;
  read.windowID = 7;
  ComputerAccessibilityReadElement readElement;
  readElement.id = "0/1";
  readElement.description = "button OK";
  read.elements = {readElement};
  read.currentElementDescriptors = {{"0/1", element("0/1", "ok")}};
  reads_->answer = read;
  const auto [success, value] = answer(service_.readAccessibility(json(R"({"windowId":7,"elementIds":[")" + alias + R"("]})"), scope_));
  ASSERT_TRUE(success) << foundation::writeJson(value).value();
  EXPECT_EQ(*value.find("elements")->ifArray()->front().findString("id"), alias);
  EXPECT_EQ(value.find("subtree"), nullptr);
  // The executor read the element's current id with the alias's stored descriptor.
  ASSERT_EQ(reads_->requests.size(), 1u);
  EXPECT_EQ(reads_->requests[0].identityDescriptorsByElementID.at("0/1"), element("0/1", "ok"));

  reads_->answer = std::unexpected(ComputerInspectFailure(ComputerInspectFailure::Case::windowUnavailable, 7));
  EXPECT_EQ(answer(service_.readAccessibility(json(R"({"windowId":7,"elementIds":[")" + alias + R"("]})"), scope_)).second,
            json(R"({"error":"windowUnavailable","windowId":7})"));
  EXPECT_EQ(answer(service_.readAccessibility(json(R"({"windowId":7,"elementIds":["e999"]})"), scope_)).second.findString("error")->c_str(),
            std::string("elementIdAliasUnavailable"));
}

TEST_F(ComputerNativeServiceTest, ASubtreeRootMustStillBeTheAliasedElement) {
  const auto alias = mintedAlias();
  ComputerReadAccessibilityResult read;
  read.windowID = 7;
  read.currentElementDescriptors = {{"0/1", element("0/1", "ok")}};
  reads_->answer = read;
  ComputerInspectResult subtree;
  subtree.windowID = 7;
  subtree.elements = {wayfern::testing::inspectElement("0/1", "button OK", {wayfern::testing::inspectElement("0/1/0", "label")})};
  subtree.referenceDescriptors = {{"0/1", element("0/1", "ok")}, {"0/1/0", element("0/1/0", "label")}};
  inspects_->answer = subtree;
  const auto arguments = json(R"({"windowId":7,"subtreeRootElementId":")" + alias + R"("})");
  const auto [success, value] = answer(service_.readAccessibility(arguments, scope_));
  ASSERT_TRUE(success) << foundation::writeJson(value).value();
  const auto& root = value.find("subtree")->find("elements")->ifArray()->front();
  EXPECT_EQ(*root.findString("id"), alias);
  EXPECT_NE(*root.find("children")->ifArray()->front().findString("id"), "0/1/0") << "the child has no alias";

  // Another element now sits at the root's id: the read refuses to answer it.
  subtree.referenceDescriptors.insert_or_assign("0/1", element("0/1", "cancel"));
  inspects_->answer = subtree;
  const auto [replaced, failure] = answer(service_.readAccessibility(arguments, scope_));
  EXPECT_FALSE(replaced);
  EXPECT_EQ(*failure.findString("error"), "elementUnavailable");
}

TEST_F(ComputerNativeServiceTest, ShutdownRestoresEnablementAndRetiresAliasesWithoutReusingNumbers) {
  const auto before = mintedAlias();
  run(service_.shutdown());
  EXPECT_EQ(restores_->restores, 1);
  EXPECT_FALSE(service_.elementIDAliasStore->resolve(before, scope_, 7));
  const auto after = mintedAlias();
  EXPECT_GT(std::stoi(after.substr(1)), std::stoi(before.substr(1)));
  // A copy shares the stores.
  const ComputerNativeService copy = service_;
  EXPECT_TRUE(copy.elementIDAliasStore->resolve(after, scope_, 7));
}

ComputerAccessibilityAction aliasAction(std::string alias, ComputerAccessibilityActionOperation operation,
                                        std::optional<std::string> attribute = std::nullopt) {
  ComputerAccessibilityAction action(ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Alias{std::move(alias)}}, operation);
  action.attributeName = std::move(attribute);
  return action;
}

TEST_F(ComputerNativeServiceTest, ABatchRunsEachAliasAsTheElementItStandsForNow) {
  using Operation = ComputerAccessibilityActionOperation;
  EXPECT_EQ(run(service_.runAccessibilityBatch(7, {}, 250, scope_)), ComputerAccessibilityResult{});
  EXPECT_TRUE(actions_->calls.empty());

  const auto alias = mintedAlias();
  const ComputerAccessibilityActionTarget direct{ComputerAccessibilityActionTarget::Direct{
      *ComputerAccessibilityElementID::parse("0/3"), ComputerAccessibilityElementSignature::digest(std::string_view("seen"))}};
  // Which operations must find the element in the state the alias stored.
  const struct {
    ComputerAccessibilityAction action;
    bool unchanged;
  } cases[] = {
      {aliasAction(alias, Operation::performAction), true},
      {aliasAction(alias, Operation::reveal), true},
      {aliasAction(alias, Operation::scrollByPage), true},
      {aliasAction(alias, Operation::setAttribute, "AXTitle"), true},
      {aliasAction(alias, Operation::setAttribute), true},
      {aliasAction(alias, Operation::setAttribute, "AXValue"), false},
      {aliasAction(alias, Operation::setAttribute, "AXSelectedTextRange"), false},
      {aliasAction(alias, Operation::setValue), false},
      {aliasAction(alias, Operation::selectText), false},
  };
  std::vector<ComputerAccessibilityAction> batch{ComputerAccessibilityAction(direct, Operation::performAction)};
  std::vector<bool> expected;
  for (const auto& each : cases) {
    batch.push_back(each.action);
    expected.push_back(each.unchanged);
  }
  const auto ran = run(service_.runAccessibilityBatch(7, batch, 0, scope_));
  ASSERT_TRUE(ran);
  EXPECT_EQ(resolver_->requirements, expected);
  ASSERT_EQ(actions_->calls.size(), batch.size());
  EXPECT_EQ(actions_->calls[0].target, direct) << "a direct target goes to the executor unchanged";
  EXPECT_EQ(actions_->calls[0].retained, std::nullopt);
  for (std::size_t index = 1; index < batch.size(); ++index) {
    const auto* now = std::get_if<ComputerAccessibilityActionTarget::Direct>(&actions_->calls[index].target.form);
    ASSERT_NE(now, nullptr) << "the alias reached the executor";
    EXPECT_EQ(now->elementID.rawValue(), "0/9");
    EXPECT_EQ(actions_->calls[index].retained, testing::retainedElement(9)) << "the element the resolution found goes with it";
    EXPECT_EQ(actions_->calls[index].index, static_cast<std::int64_t>(index));
    EXPECT_EQ(actions_->calls[index].accepted, static_cast<std::int64_t>(index));
    EXPECT_TRUE(actions_->calls[index].preparation);
  }
  EXPECT_EQ(ran->revealedElements, (std::vector{ComputerAccessibilityRevealedElement{2, "0/9", {1, 2, 3, 4}}}));
}

TEST_F(ComputerNativeServiceTest, ABatchStopsAtTheFirstFailureAndTellsHowFarItCame) {
  using Operation = ComputerAccessibilityActionOperation;
  const auto alias = mintedAlias();
  const auto failure = [&](std::vector<ComputerAccessibilityAction> batch) {
    actions_->calls.clear();
    const auto ran = run(service_.runAccessibilityBatch(7, std::move(batch), 0, scope_));
    return ran ? std::string("succeeded") : foundation::writeJson(accessibilityBatchFailureJSON(ran.error())).value();
  };
  EXPECT_EQ(failure({aliasAction(alias, Operation::reveal), aliasAction(alias, Operation::reveal), aliasAction("e404", Operation::reveal)}),
            R"({"actionIndex":2,"actionsAccepted":2,"elementId":"e404","error":"elementIdAliasUnavailable","windowId":7})");
  EXPECT_EQ(actions_->calls.size(), 2u);

  actions_->failing = 3;
  const auto executorFailure = failure({aliasAction(alias, Operation::setValue), aliasAction(alias, Operation::setValue),
                                        aliasAction(alias, Operation::setValue), aliasAction(alias, Operation::setValue),
                                        aliasAction(alias, Operation::setValue)});
  EXPECT_NE(executorFailure.find(R"("failedIndex":3)"), std::string::npos) << executorFailure;
  EXPECT_EQ(actions_->calls.size(), 4u) << "nothing runs after the failed action";
  actions_->failing.reset();

  // A changed element fails an action that needs its state, not one that writes its value.
  resolver_->stateChanged = true;
  EXPECT_EQ(failure({aliasAction(alias, Operation::setValue)}), "succeeded");
  const auto changed = failure({aliasAction(alias, Operation::performAction)});
  EXPECT_NE(changed.find(R"("actionIndex":0)"), std::string::npos) << changed;
  EXPECT_TRUE(actions_->calls.empty());
}

TEST_F(ComputerNativeServiceTest, ABatchPausesBetweenActionsAndACancelledPauseEndsIt) {
  using Operation = ComputerAccessibilityActionOperation;
  const auto alias = mintedAlias();
  const std::vector batch(3, aliasAction(alias, Operation::setValue));
  boost::asio::cancellation_signal cancel;
  auto ran = boost::asio::co_spawn(io_, service_.runAccessibilityBatch(7, batch, 250, scope_),
                                   boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io_.poll();
  EXPECT_EQ(actions_->calls.size(), 1u) << "the second action waits for the pause";
  clock_.advance(std::chrono::milliseconds(249));
  io_.poll();
  EXPECT_EQ(actions_->calls.size(), 1u);
  clock_.advance(std::chrono::milliseconds(1));
  io_.poll();
  EXPECT_EQ(actions_->calls.size(), 2u);
  cancel.emit(boost::asio::cancellation_type::terminal);
  io_.run();
  io_.restart();
  const auto cancelled = ran.get();
  ASSERT_FALSE(cancelled);
  const auto* failure = std::get_if<ComputerAccessibilityFailure>(&cancelled.error());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->kind, ComputerAccessibilityFailure::Case::cancelled);
  EXPECT_EQ(failure->failedIndex, 2);
  EXPECT_EQ(failure->actionsAccepted, 2);
  EXPECT_EQ(failure->windowID, 7u);
  EXPECT_EQ(actions_->calls.size(), 2u);

  // One action: no pause follows it.
  EXPECT_TRUE(run(service_.runAccessibilityBatch(7, {aliasAction(alias, Operation::setValue)}, 250, scope_)));
  EXPECT_EQ(clock_.pendingSleeperCount(), 0u);
}

TEST_F(ComputerNativeServiceTest, EncodesOneSortedTextItemWithSlashesAsTheyAre) {
  const auto encoded = ComputerNativeService::encodeResponse(json(R"({"b":"a/b","a":1})"), false);
  ASSERT_TRUE(encoded);
  EXPECT_FALSE(encoded->success);
  EXPECT_EQ(encoded->contentItems, std::vector{ComputerToolContentItem::inputText(R"({"a":1,"b":"a/b"})")});
  EXPECT_EQ(ComputerNativeService::encodeResponse(foundation::Json(std::nan("")), true),
            std::unexpected(ComputerToolDispatchFailure::internalFailure));
}

}  // namespace
}  // namespace wayfern

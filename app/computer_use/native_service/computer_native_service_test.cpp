#include "app/computer_use/native_service/computer_native_service.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/inspect_elements.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;

// In-process executors: the service reaches them through their interfaces only.
struct ScriptedApplications final : ComputerListApplicationsExecuting {
  std::expected<ComputerListApplicationsExecution, ComputerListApplicationsFailure> answer;
  boost::asio::awaitable<std::expected<ComputerListApplicationsExecution, ComputerListApplicationsFailure>> list() override {
    co_return answer;
  }
};

struct ScriptedWindows final : ComputerListWindowsExecuting {
  std::expected<ComputerListWindowsExecution, ComputerListWindowsFailure> answer;
  std::vector<ComputerListWindowsArguments> requests;
  boost::asio::awaitable<std::expected<ComputerListWindowsExecution, ComputerListWindowsFailure>> list(
      ComputerListWindowsArguments request) override {
    requests.push_back(std::move(request));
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
  boost::asio::awaitable<std::expected<ComputerResolvedReadAliasArguments, ComputerElementIDAliasFailure>> resolveRead(
      const ComputerElementIDAliasStore& store, foundation::Json arguments, ComputerToolCallScope scope) override {
    const ComputerReadAliasArguments aliases(store, [](const ComputerElementReferenceDescriptor& descriptor, std::string_view) {
      return std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>(
          ComputerElementReferenceResolution{descriptor.originalElementID,
                                             ComputerAccessibilityElementSignature::digest(std::string_view("x")), std::nullopt});
    });
    co_return aliases.resolveRead(arguments, scope);
  }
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
    service_.elementReferenceResolver = std::make_shared<UnmovedElements>();
  }

  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    auto future = boost::asio::co_spawn(io_, std::move(task), boost::asio::use_future);
    io_.run();
    io_.restart();
    return future.get();
  }

  // The answer's success flag and its one JSON object.
  std::pair<bool, foundation::Json> answer(boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> task) {
    const auto outcome = run(std::move(task));
    if (!outcome) throw std::runtime_error("no response");
    if (outcome->contentItems.size() != 1) throw std::runtime_error("not one item");
    return {outcome->success, foundation::readJson(outcome->contentItems.front().value()).value()};
  }
  // The same with the object as its compact text, for comparisons that print what they saw.
  std::pair<bool, std::string> answerText(boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> task) {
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
  ComputerNativeService service_;
};

TEST_F(ComputerNativeServiceTest, ListsApplicationsOnlyForTheEmptyObject) {
  applications_->answer = ComputerListApplicationsExecution{{{"Files", "org.example.Files", 12}}, true};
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
  windows_->answer = ComputerListWindowsExecution{{window(3, "org.example.Files"), window(4, "org.example.Files"), window(5, "org.example.Other")}, false};
  const auto [success, listed] = answer(service_.listWindows(json(R"({"bundleIdentifier":"org.example.Files"})")));
  EXPECT_TRUE(success);
  EXPECT_EQ(*listed.find("applicationInstructions"), json(R"({"org.example.Files":"Use the sidebar."})"));
  EXPECT_EQ(listed.find("windows")->ifArray()->size(), 3u);
  EXPECT_EQ(windows_->requests.at(0).bundleIdentifier, "org.example.Files");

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

TEST_F(ComputerNativeServiceTest, EncodesOneSortedTextItemWithSlashesAsTheyAre) {
  const auto encoded = ComputerNativeService::encodeResponse(json(R"({"b":"a/b","a":1})"), false);
  ASSERT_TRUE(encoded);
  EXPECT_FALSE(encoded->success);
  EXPECT_EQ(encoded->contentItems, std::vector{AgentRuntimeDynamicToolOutputContentItem::inputText(R"({"a":1,"b":"a/b"})")});
  EXPECT_EQ(ComputerNativeService::encodeResponse(foundation::Json(std::nan("")), true),
            std::unexpected(AgentRuntimeDynamicToolDispatchFailure::internalFailure));
}

}  // namespace
}  // namespace wayfern

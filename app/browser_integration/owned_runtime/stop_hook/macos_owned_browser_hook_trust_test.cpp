// The Stop hook's trust against the stand-in runtime over its real pipes: the hook it lists from the
// launch's "-c hooks.Stop=" override, trusted through its own layered configuration, and every malformed
// answer, scripted by the stand-in's rules, ending in its failure with no request more than needed.
#include "app/browser_integration/owned_runtime/stop_hook/macos_owned_browser_hook_trust.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/agent_runtime/client/app_server_client_test_harness.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/parsed_json.hpp"

namespace wayfern::stop_hook_trust_test {
namespace {

using HookTrustFailure = MacOSOwnedBrowserHookTrustFailure;

const std::string kStopHookCommand =
    "'/opt/corvane-talvo/Contents/Helpers/corvane-talvo-browser-lifecycle' 'deliver-session' '--root' "
    "'/run/user/1000/corvane-talvo/lc.ab12cd34' '--generation' '6f1c2a8e-0d3b-4c9a-9e51-2b7d8f0a1c3e' "
    "'--trust' 'signed' '--timeout-ms' '10000'";
const std::string kCurrentHash = "sha256:" + foundation::sha256Hex(kStopHookCommand);
// The runtime home the hooks are listed for; the stand-in echoes it as the listing's "cwd".
constexpr std::string_view kHome = "/home/person/.vaded";
// The key the stand-in gives the first session-flag Stop hook; its "/" must reach the key path unescaped.
constexpr std::string_view kStandInKey = "sessionFlags/stop/0";

std::string stopHookOverride(bool async = false) {
  return std::string("hooks.Stop=[{hooks=[{type=\"command\",async=") + (async ? "true" : "false") +
         ",timeout=15,command=" + *foundation::writeJson(foundation::Json(kStopHookCommand)) + "}]}]";
}

// A scenario with a user layer, and `rules` (a JSON array's members) in front.
std::string scenario(std::string_view rules = "", std::string_view configuration = R"({"user": {}})") {
  return std::string(R"({"configuration": )") + std::string(configuration) + R"(, "rules": [)" + std::string(rules) +
         "]}";
}

// The stand-in started with the launch's Stop-hook override, and the trust run against it.
class HookTrust : public ::testing::Test {
 protected:
  void start(const std::string& scenarioText, std::vector<std::string> arguments = {"-c", stopHookOverride()}) {
    standIn_.emplace(scenarioText, testing::ClientLimits{}, std::move(arguments));
  }

  std::expected<void, HookTrustFailure> trust(std::filesystem::path home, std::string command = kStopHookCommand) {
    return standIn_->run(
        MacOSOwnedBrowserHookTrust::ensureStopHookTrusted(standIn_->client(), std::move(home), std::move(command)));
  }
  std::expected<void, HookTrustFailure> trust() { return trust(kHome); }
  std::filesystem::path standInDirectory() const { return standIn_->directory(); }

  // The requests the stand-in received, in order.
  std::vector<foundation::Json> requests() const {
    std::vector<foundation::Json> received;
    std::istringstream lines(standIn_->receivedAfterHandshake());
    for (std::string line; std::getline(lines, line);) received.push_back(wayfern::testing::parsedJson(line));
    return received;
  }
  std::vector<std::string> methods() const {
    std::vector<std::string> names;
    for (const auto& request : requests()) names.push_back(*request.findString("method"));
    return names;
  }

  std::optional<testing::StandInHarness> standIn_;
};

const std::vector<std::string> kTrustRequests = {"hooks/list", "config/read", "config/batchWrite", "hooks/list"};

TEST_F(HookTrust, AnUntrustedHookIsTrustedInTheUserLayerAndOnceTrustedCostsOneListing) {
  start(scenario());
  ASSERT_TRUE(trust()) << trust().error().plainText();
  EXPECT_EQ(methods(), kTrustRequests);

  const auto write = requests()[2];
  const auto expected =
      wayfern::testing::parsedJson(R"({"edits": [{"keyPath": "hooks.state.\"sessionFlags/stop/0\".trusted_hash",
      "mergeStrategy": "upsert", "value": ")" +
                                   kCurrentHash + R"("}], "expectedVersion": "stand-in-v1",
      "filePath": ")" + (standInDirectory() / "config.toml").string() +
                                   R"(", "reloadUserConfig": true})");
  EXPECT_EQ(*write.find("params"), expected);
  EXPECT_EQ(*requests()[0].find("params"),
            wayfern::testing::parsedJson(R"({"cwds": [")" + std::string(kHome) + R"("]})"));

  ASSERT_TRUE(trust());
  EXPECT_EQ(methods().size(), kTrustRequests.size() + 1);
  EXPECT_EQ(methods().back(), "hooks/list");
}

TEST_F(HookTrust, TheKeyPathQuotesTheKeyAsOneSegment) {
  struct Case {
    std::string key;
    std::string keyPath;
  };
  const std::vector<Case> cases = {
      {"a.b", R"(hooks.state."a.b".trusted_hash)"},
      {"x/y", R"(hooks.state."x/y".trusted_hash)"},
      {"say \"hi\"\\", R"(hooks.state."say \"hi\"\\".trusted_hash)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MacOSOwnedBrowserHookTrust::trustedHashKeyPath(c.key), c.keyPath) << c.key;
  }
}

// A hook entry of the listing, as the runtime would give the Stop hook, with `changes` merged over it.
std::string hook(std::string_view changes = "") {
  std::string entry = R"({"source": "sessionFlags", "eventName": "stop", "handlerType": "command", "async": false,
      "enabled": true, "key": "sessionFlags/stop/0", "trustStatus": "untrusted", "currentHash": ")" +
                      kCurrentHash + R"(", "command": )" + *foundation::writeJson(foundation::Json(kStopHookCommand));
  auto merged = wayfern::testing::parsedJson(entry + "}");
  if (!changes.empty()) {
    const auto changed = wayfern::testing::parsedJson(changes);
    for (const auto& [name, value] : *changed.ifObject()) {
      if (value.isNull()) {
        merged.ifObject()->erase(name);
      } else {
        (*merged.ifObject())[name] = value;
      }
    }
  }
  return *foundation::writeJson(merged);
}

// The runtime's one listing entry for `cwd` with these hooks.
std::string listing(std::string_view cwd, std::string_view hooks, std::string_view extra = "") {
  return std::string(R"({"data": [{"cwd": ")") + std::string(cwd) + R"(", "warnings": [], "errors": [], "hooks": [)" +
         std::string(hooks) + "]" + std::string(extra) + "}]}";
}

// The first answer to `method` replaced by `result`.
std::string answerOnce(std::string_view method, const std::string& result) {
  return std::string(R"({"on": "request", "method": ")") + std::string(method) +
         R"(", "times": 1, "do": [{"op": "respond", "result": )" + result + "}]}";
}

// The first answer to `method` left to the stand-in, so the next rule scripts the second one.
std::string answerFirstByDefault(std::string_view method) {
  return std::string(R"({"on": "request", "method": ")") + std::string(method) + R"(", "times": 1, "do": []})";
}

// The entry of a listing's "data" array.
std::string entryOf(const std::string& listingText) {
  return *foundation::writeJson(wayfern::testing::parsedJson(listingText).find("data")->ifArray()->front());
}

TEST_F(HookTrust, EveryMalformedOrUnexpectedAnswerEndsInItsFailureWithNoFurtherRequest) {
  const std::string differentCommand = kStopHookCommand.substr(0, kStopHookCommand.size() - 1) + "1'";
  struct Case {
    std::string name;
    std::string rules;  // the scenario's, in front of the stand-in's own answers
    std::optional<HookTrustFailure> failure;
    std::vector<std::string> methods;
    std::string configuration = R"({"user": {}})";
    // The runtime refuses the write: requestFailed for "config/batchWrite" with its server error.
    bool writeRefused = false;
  };
  const auto firstListing = [](const std::string& result) { return answerOnce("hooks/list", result); };
  const std::string h(kHome);
  const std::vector<std::string> oneListing = {"hooks/list"};
  const std::vector<Case> cases = {
      {"already trusted", firstListing(listing(h, hook(R"({"trustStatus": "trusted"})"))), std::nullopt, oneListing},
      {"two matching hooks", firstListing(listing(h, hook() + "," + hook(R"({"key": "k2"})"))),
       HookTrustFailure::hookNotUnique(), oneListing},
      {"only an asynchronous one", firstListing(listing(h, hook(R"({"async": true})"))), HookTrustFailure::hookNotUnique(),
       oneListing},
      {"the command one character off",
       firstListing(
           listing(h, hook(R"({"command": )" + *foundation::writeJson(foundation::Json(differentCommand)) + "}"))),
       HookTrustFailure::hookNotUnique(), oneListing},
      {"async given as a string", firstListing(listing(h, hook(R"({"async": "false"})"))), HookTrustFailure::hookNotUnique(),
       oneListing},
      {"disabled", firstListing(listing(h, hook(R"({"enabled": false, "currentHash": "x"})"))),
       HookTrustFailure::hookNotEnabled(), oneListing},
      {"enabled missing", firstListing(listing(h, hook(R"({"enabled": null})"))), HookTrustFailure::hookNotEnabled(),
       oneListing},
      {"hash in uppercase",
       firstListing(listing(h, hook(R"({"currentHash": "sha256:)" + std::string(64, 'A') + R"("})"))),
       HookTrustFailure::hookIdentityInvalid(), oneListing},
      {"hash of 63 digits",
       firstListing(listing(h, hook(R"({"currentHash": "sha256:)" + std::string(63, 'a') + R"("})"))),
       HookTrustFailure::hookIdentityInvalid(), oneListing},
      {"hash of 65 digits",
       firstListing(listing(h, hook(R"({"currentHash": "sha256:)" + std::string(65, 'a') + R"("})"))),
       HookTrustFailure::hookIdentityInvalid(), oneListing},
      {"hash under another prefix",
       firstListing(listing(h, hook(R"({"currentHash": "sha512:)" + std::string(64, 'a') + R"("})"))),
       HookTrustFailure::hookIdentityInvalid(), oneListing},
      {"key with a line feed", firstListing(listing(h, hook(R"({"key": "a\nb"})"))), HookTrustFailure::hookIdentityInvalid(),
       oneListing},
      {"trust status missing", firstListing(listing(h, hook(R"({"trustStatus": null})"))),
       HookTrustFailure::hookIdentityInvalid(), oneListing},
      {"two listing entries",
       firstListing(R"({"data": [)" + entryOf(listing(h, hook())) + "," + entryOf(listing(h, hook())) + "]}"),
       HookTrustFailure::invalidHookResponse(), oneListing},
      {"cwd with a trailing solidus", firstListing(listing(h + "/", hook())), HookTrustFailure::invalidHookResponse(),
       oneListing},
      {"a warning",
       firstListing(R"({"data": [{"cwd": ")" + h + R"(", "warnings": ["w"], "errors": [], "hooks": [)" + hook() +
                    "]}]}"),
       HookTrustFailure::invalidHookResponse(), oneListing},
      {"a hook that is a string before the right one", firstListing(listing(h, "\"hook\"," + hook())),
       HookTrustFailure::invalidHookResponse(), oneListing},
      {"no data", firstListing(std::string(R"({"hooks": []})")), HookTrustFailure::invalidHookResponse(), oneListing},
      {"an unknown trust status", firstListing(listing(h, hook(R"({"trustStatus": "pinned"})"))),
       HookTrustFailure::hookTrustStateUnsupported(), oneListing},
      {"a modified hook is trusted again", firstListing(listing(h, hook(R"({"trustStatus": "modified"})"))),
       std::nullopt, kTrustRequests},
      {"two user layers",
       answerOnce("config/read", R"({"layers": [{"name": {"type": "user", "file": "/a"}, "version": "1"},
                                           {"name": {"type": "user", "file": "/b"}, "version": "2"}]})"),
       HookTrustFailure::userLayerInvalid(),
       {"hooks/list", "config/read"}},
      {"a user layer of a profile",
       answerOnce("config/read",
                  R"({"layers": [{"name": {"type": "user", "file": "/a", "profile": "p"}, "version": "1"}]})"),
       HookTrustFailure::userLayerInvalid(),
       {"hooks/list", "config/read"}},
      {"a layer without a name object",
       answerOnce("config/read", R"({"layers": [{"version": "1"}]})"),
       HookTrustFailure::userLayerInvalid(),
       {"hooks/list", "config/read"}},
      {"a user layer with a relative file",
       answerOnce("config/read", R"({"layers": [{"name": {"type": "user", "file": "a"}, "version": "1"}]})"),
       HookTrustFailure::userLayerInvalid(),
       {"hooks/list", "config/read"}},
      {"the write names another file",
       answerOnce("config/batchWrite", R"({"status": "ok", "filePath": "/elsewhere", "version": "2"})"),
       HookTrustFailure::writeResponseInvalid(),
       {"hooks/list", "config/read", "config/batchWrite"}},
      {"the write overridden by a higher layer",
       "",
       HookTrustFailure::writeResponseInvalid(),
       {"hooks/list", "config/read", "config/batchWrite"},
       R"({"user": {}, "overrides": {"hooks": {"state": "pinned"}}})"},
      {"the write not applied", "", HookTrustFailure::verificationFailed(), kTrustRequests,
       R"({"user": {}, "unappliedKeyPaths": ["hooks.state.\"sessionFlags/stop/0\".trusted_hash"]})"},
      {"the write refused by the runtime (profile null accepted)",
       R"({"on": "request", "method": "config/read", "times": 1, "do": [{"op": "respond", "result":
           {"layers": [{"name": {"type": "user", "file": ")" +
           h + R"(", "profile": null}, "version": "old"}]}}]})",
       std::nullopt,
       {},
       R"({"user": {}})",
       true},
      {"the confirmation reports a new hash",
       answerFirstByDefault("hooks/list") + "," +
           answerOnce("hooks/list", listing(h, hook(R"({"trustStatus": "trusted", "currentHash": "sha256:)" +
                                                    std::string(64, '0') + R"("})"))),
       HookTrustFailure::verificationFailed(), kTrustRequests},
      {"the confirmation lists no hook",
       answerFirstByDefault("hooks/list") + "," + answerOnce("hooks/list", listing(h, "")), HookTrustFailure::hookNotUnique(),
       kTrustRequests},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(scenario(c.rules, c.configuration));
    const auto outcome = trust();
    if (c.writeRefused) {
      ASSERT_FALSE(outcome);
      ASSERT_EQ(outcome.error().kind(), HookTrustFailure::Case::requestFailed);
      const auto& request = std::get<HookTrustRequestFailure>(outcome.error().payload());
      EXPECT_EQ(request.method, "config/batchWrite");
      EXPECT_EQ(request.failure.kind(), VadedClientFailure::Case::serverError) << request.failure.plainText();
      EXPECT_EQ(methods(), (std::vector<std::string>{"hooks/list", "config/read", "config/batchWrite"}));
      continue;
    }
    if (c.failure) {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error(), *c.failure) << outcome.error().plainText();
    } else {
      EXPECT_TRUE(outcome) << outcome.error().plainText();
    }
    EXPECT_EQ(methods(), c.methods);
  }
}

TEST_F(HookTrust, InputsThatCannotBeSentEndItBeforeAnyRequest) {
  struct Case {
    std::string name;
    std::filesystem::path home;
    std::string command;
  };
  const std::vector<Case> cases = {
      {"empty command", kHome, ""},
      {"command with a line feed", kHome, "a\nb"},
      {"home with a line feed", "/home/a\nb", kStopHookCommand},
      {"relative home", "home", kStopHookCommand},
      {"home over 16,384 bytes", "/" + std::string(16'384, 'h'), kStopHookCommand},
      {"command over 65,536 bytes", kHome, std::string(65'537, 'c')},
  };
  start(scenario());
  for (const auto& c : cases) {
    const auto outcome = trust(c.home, c.command);
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error(), HookTrustFailure::invalidConfiguration()) << c.name;
  }
  // A request of the test's own: once answered, everything before it is on record.
  ASSERT_TRUE(standIn_->run(standIn_->request("test/marker")));
  EXPECT_EQ(methods(), std::vector<std::string>{"test/marker"});
}

TEST_F(HookTrust, ALaunchWithoutTheHookOrWithAnAsynchronousOneHasNoHookToTrust) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"-c", stopHookOverride(true)}}) {
    start(scenario(), arguments);
    EXPECT_EQ(trust(), std::unexpected(HookTrustFailure::hookNotUnique()));
    EXPECT_EQ(methods(), std::vector<std::string>{"hooks/list"});
  }
}

TEST_F(HookTrust, AFailedRequestCarriesItsMethodAndTheClientFailure) {
  start(scenario(
      R"({"on": "request", "method": "hooks/list", "do": [{"op": "respond", "error": {"code": -32601, "message": "no"}}]})"));
  const auto outcome = trust();
  ASSERT_FALSE(outcome);
  const auto& request = std::get<HookTrustRequestFailure>(outcome.error().payload());
  EXPECT_EQ(request.method, "hooks/list");
  EXPECT_EQ(request.failure.kind(), VadedClientFailure::Case::serverError);
  EXPECT_EQ(outcome.error().plainText().rfind(
                "requestFailed(method: \"hooks/list\", failure: Wayfern.VadedClientFailure.serverError(", 0),
            0u)
      << outcome.error().plainText();
}

}  // namespace
}  // namespace wayfern::stop_hook_trust_test

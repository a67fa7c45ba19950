#include "browser_provider/entry/provider_environment.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "browser_provider/targeting/installation/corvane_zurirevi_extension.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider::entry_testing {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

bool isLowercaseUuid(const std::string& text) {
  const auto uuid = foundation::Uuid::parse(text);
  return uuid && uuid->lowercaseText() == text;
}

TEST(BrowserServiceSettings, FileChooserFlagsTakeOnlyTheValueOne) {
  struct Case {
    Variables variables;
    bool retained;
    bool uploads;
  };
  const Case cases[] = {
      {{}, false, false},
      {{{"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "1"}}, true, true},
      {{{"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "1"}, {"CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS", "0"}}, true, true},
      {{{"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "0"}, {"CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS", "1"}}, false, true},
      {{{"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "true"}, {"CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS", "1"}}, false, true},
      {{{"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "true"}}, false, false},
      {{{"CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS", "yes"}}, false, false},
      {{{"CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS", " 1"}}, false, false},
  };
  for (const auto& c : cases) {
    const auto settings = browserServiceSettings(platform::Environment::of(c.variables));
    EXPECT_EQ(settings.retainedFileChooserAuthorizationRequired, c.retained) << ::testing::PrintToString(c.variables);
    EXPECT_EQ(settings.developmentFileUploadsEnabled, c.uploads) << ::testing::PrintToString(c.variables);
  }
}

TEST(BrowserServiceSettings, TurnSourceReaderFollowsTheDevelopmentDirectory) {
  struct Case {
    Variables variables;
    BrowserTurnSourceContextReader reader;
  };
  const Case cases[] = {
      {{}, BrowserTurnSourceContextClient{}},
      {{{"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET", "/run/t.sock"}, {"CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE", "n"}},
       BrowserTurnSourceContextClient{"/run/t.sock", "n"}},
      // Present, even empty, selects the development reader, and the turn-source variables are not read.
      {{{"CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY", ""}, {"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET", "/run/t.sock"}},
       BrowserDevelopmentWindowContextReader{""}},
      {{{"CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY", "/tmp/contexts"}},
       BrowserDevelopmentWindowContextReader{"/tmp/contexts"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browserServiceSettings(platform::Environment::of(c.variables)).turnSourceReader, c.reader)
        << ::testing::PrintToString(c.variables);
  }
}

TEST(BrowserServiceSettings, RuntimeGenerationIsTheBrokersOrFreshForEachProcess) {
  const std::string generation = "6f1f3c8e-2d4b-4a7e-9c10-5b2a1d3e4f60";
  EXPECT_EQ(browserServiceSettings(platform::Environment::of(
                {{"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", generation}}))
                .runtimeGeneration,
            generation);
  const auto first = browserServiceSettings(platform::Environment::of({}));
  const auto second = browserServiceSettings(platform::Environment::of({}));
  EXPECT_TRUE(isLowercaseUuid(first.runtimeGeneration));
  EXPECT_NE(first.runtimeGeneration, second.runtimeGeneration);
  EXPECT_TRUE(isLowercaseUuid(first.brokerClientID));
  EXPECT_NE(first.brokerClientID, second.brokerClientID);
}

TEST(BrowserServiceSettings, TheBrokerIsTheOneTheEnvironmentNames) {
  const auto named = browserServiceSettings(platform::Environment::of(
      {{"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET", "/run/b.sock"},
       {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE", "n"},
       {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", "6f1f3c8e-2d4b-4a7e-9c10-5b2a1d3e4f60"}}));
  EXPECT_EQ(named.brokerSocketPath, "/run/b.sock");
  EXPECT_EQ(named.brokerNonce, "n");
  EXPECT_EQ(named.expectedBrokerGeneration, "6f1f3c8e-2d4b-4a7e-9c10-5b2a1d3e4f60");
  // A fresh generation of our own could never match the broker's: none is expected then.
  EXPECT_EQ(browserServiceSettings(platform::Environment::of({})).expectedBrokerGeneration, std::nullopt);
}

TEST(BrowserServiceSettings, PreflightNeedsTheExactGenerationAndAllowsNoDevelopmentUploads) {
  const std::string generation = "6F1F3C8E-2D4B-4A7E-9C10-5B2A1D3E4F60";
  const Variables variables = {{"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", generation},
                               {"CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY", "/tmp/contexts"},
                               {"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET", "/run/t.sock"},
                               {"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "1"}};
  const auto settings = preflightBrowserServiceSettings(platform::Environment::of(variables));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->runtimeGeneration, generation);
  EXPECT_EQ(settings->expectedBrokerGeneration, generation);
  const BrowserTurnSourceContextReader client = BrowserTurnSourceContextClient{"/run/t.sock", std::nullopt};
  EXPECT_EQ(settings->turnSourceReader, client);
  EXPECT_FALSE(settings->developmentFileUploadsEnabled);
  EXPECT_FALSE(settings->retainedFileChooserAuthorizationRequired);

  const auto refusal = std::unexpected(
      BrowserProgramFailure::workerProtocolViolation("preflight requires an exact runtime Broker generation"));
  EXPECT_EQ(preflightBrowserServiceSettings(platform::Environment::of({})), refusal);
  EXPECT_EQ(preflightBrowserServiceSettings(platform::Environment::of(
                {{"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", "not-a-uuid"}})),
            refusal);
}

// The id chromium gives the stand-in extension it loads: the first 32 hex digits of the SHA-256 of the
// manifest's public key, each written as a letter from "a" to "p".
std::string standInExtensionID() {
  std::ifstream file(foundation::testing::buildPath("STAND_IN_BROWSER_EXTENSION") + "/manifest.json");
  std::stringstream text;
  text << file.rdbuf();
  const auto manifest = foundation::readJson(text.str());
  const auto* key = manifest ? manifest->findString("key") : nullptr;
  const auto der = key != nullptr ? foundation::base64Decode(*key) : std::nullopt;
  if (!der) return "unreadable stand-in manifest";
  std::string id;
  for (const char digit : foundation::sha256Hex(*der).substr(0, 32)) {
    id += static_cast<char>('a' + (digit <= '9' ? digit - '0' : digit - 'a' + 10));
  }
  return id;
}

// The installation inspection and the repair guidance look for the extension the native messaging registration
// allows: the one chromium loads as our stand-in.
TEST(BrowserServiceSettings, TheExtensionIdIsTheBuildsWhichTheStandInExtensionHas) {
  EXPECT_EQ(corvaneZurireviExtensionID(), standInExtensionID());
}

TEST(ProviderEnvironment, ReleaseBuildsReadDevelopmentSwitchesAsAbsent) {
  const Variables variables = {{"CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY", "/tmp/contexts"},
                               {"CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS", "1"},
                               {"CORVANE_TALVO_BROWSER_DEVELOPMENT_SESSION_GROUP_STORAGE", "1"},
                               {"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET", "/run/t.sock"},
                               {"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "1"}};
  const auto release = providerEnvironment(platform::Environment::of(variables), false);
  EXPECT_EQ(release.value("CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY"), std::nullopt);
  EXPECT_EQ(release.value("CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS"), std::nullopt);
  EXPECT_EQ(release.value("CORVANE_TALVO_BROWSER_DEVELOPMENT_SESSION_GROUP_STORAGE"), std::nullopt);
  EXPECT_EQ(release.value("CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET"), "/run/t.sock");
  EXPECT_EQ(release.value("CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS"), "1");
  const BrowserTurnSourceContextReader releaseReader = BrowserTurnSourceContextClient{"/run/t.sock", std::nullopt};
  EXPECT_EQ(browserServiceSettings(release).turnSourceReader, releaseReader);

  const auto development = providerEnvironment(platform::Environment::of(variables), true);
  EXPECT_EQ(development.value("CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS"), "1");
  const BrowserTurnSourceContextReader developmentReader = BrowserDevelopmentWindowContextReader{"/tmp/contexts"};
  EXPECT_EQ(browserServiceSettings(development).turnSourceReader, developmentReader);
}

}  // namespace
}  // namespace browser_provider::entry_testing

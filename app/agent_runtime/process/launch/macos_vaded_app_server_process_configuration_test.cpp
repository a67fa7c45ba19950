#include "app/agent_runtime/process/launch/macos_vaded_app_server_process_configuration.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace wayfern {
namespace {

using Fields = MacOSVadedAppServerProcessConfiguration::Fields;

Fields validFields() {
  Fields fields;
  fields.vadedHomeURL = "/data/VadedHome";
  fields.sessionConfigOverrides = {"agents.enabled=false"};
  return fields;
}

TEST(MacOSVadedAppServerProcessConfiguration, DefaultsAreTheValuesTheApplicationRunsWith) {
  const MacOSVadedAppServerProcessConfiguration configuration(validFields());
  const auto& fields = configuration.fields();
  EXPECT_EQ(fields.handshakeTimeoutMilliseconds, 10'000);
  EXPECT_EQ(fields.terminationTimeoutMilliseconds, 5'000);
  EXPECT_EQ(fields.maximumHandshakeLineByteCount, 65'536);
  EXPECT_EQ(fields.maximumHandshakeJSONDepth, 32);
  EXPECT_EQ(fields.maximumHandshakeJSONNodeCount, 2'048);
  EXPECT_EQ(fields.maximumClientLineByteCount, 134'217'728);
  EXPECT_EQ(fields.maximumClientJSONDepth, 128);
  EXPECT_EQ(fields.maximumClientJSONNodeCount, 1'048'576);
  EXPECT_EQ(fields.clientEventCapacity, 20'000);
  EXPECT_EQ(fields.maximumPendingRequestCount, 4'096);
  EXPECT_EQ(fields.vadedHomeURL, "/data/VadedHome");
}

TEST(MacOSVadedAppServerProcessConfiguration, SmallestValuesAreAccepted) {
  Fields fields = validFields();
  fields.handshakeTimeoutMilliseconds = 0;
  fields.terminationTimeoutMilliseconds = 0;
  fields.maximumHandshakeLineByteCount = fields.maximumHandshakeJSONDepth = fields.maximumHandshakeJSONNodeCount = 1;
  fields.maximumClientLineByteCount = fields.maximumClientJSONDepth = fields.maximumClientJSONNodeCount = 1;
  fields.clientEventCapacity = fields.maximumPendingRequestCount = 1;
  fields.sessionConfigOverrides.clear();
  EXPECT_EQ(MacOSVadedAppServerProcessConfiguration(fields).fields().clientEventCapacity, 1);
}

TEST(MacOSVadedAppServerProcessConfigurationDeathTest, AValueOutOfRangeStopsTheApplicationNamingTheField) {
  struct Case {
    const char* field;
    std::function<void(Fields&)> breakIt;
  };
  const Case cases[] = {
      {"vadedHomeURL", [](Fields& f) { f.vadedHomeURL = "relative/home"; }},
      {"handshakeTimeoutMilliseconds", [](Fields& f) { f.handshakeTimeoutMilliseconds = -1; }},
      {"terminationTimeoutMilliseconds", [](Fields& f) { f.terminationTimeoutMilliseconds = -1; }},
      {"maximumHandshakeLineByteCount", [](Fields& f) { f.maximumHandshakeLineByteCount = 0; }},
      {"maximumHandshakeJSONDepth", [](Fields& f) { f.maximumHandshakeJSONDepth = 0; }},
      {"maximumHandshakeJSONNodeCount", [](Fields& f) { f.maximumHandshakeJSONNodeCount = -5; }},
      {"maximumClientLineByteCount", [](Fields& f) { f.maximumClientLineByteCount = 0; }},
      {"maximumClientJSONDepth", [](Fields& f) { f.maximumClientJSONDepth = 0; }},
      {"maximumClientJSONNodeCount", [](Fields& f) { f.maximumClientJSONNodeCount = 0; }},
      {"clientEventCapacity", [](Fields& f) { f.clientEventCapacity = 0; }},
      {"maximumPendingRequestCount", [](Fields& f) { f.maximumPendingRequestCount = 0; }},
      {"sessionConfigOverrides", [](Fields& f) { f.sessionConfigOverrides.emplace_back(); }},
  };
  for (const auto& [field, breakIt] : cases) {
    Fields fields = validFields();
    breakIt(fields);
    EXPECT_DEATH(MacOSVadedAppServerProcessConfiguration{fields}, field) << field;
  }
}

}  // namespace
}  // namespace wayfern

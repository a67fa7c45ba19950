#include "libs/native_host_discovery/discovery_record.hpp"

#include <gtest/gtest.h>

#include <string>

#include "libs/native_host_discovery/discovery_location.hpp"

namespace native_host_discovery {
namespace {

CorvaneZurireviNativeHostDiscoveryRecord sampleRecord() {
  return {
      .bridgeProtocolVersion = "2.0.0",
      .browserInstanceID = "browser-1",
      .connectionID = "5a0e4b6e-7d8f-4c2a-9b1e-0f3d2c1b4a59",
      .discoveryID = "0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f",
      .hostNonce = "d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d",
      .socketPath = "/home/u/.cache/Corvane Talvo/Browser/NativeHostSockets/nh-0c9d8e7f-6a5.sock",
      .hostProcessIdentifier = 4242,
      .hostSigningIdentifier = std::string(kNativeHostSigningIdentifier),
      .hostSigningTeamIdentifier = "0A1B2C3D4E",
      .extensionVersion = "1.0.5",
      .localTransportVersion = "1.0.0",
      .zurireviAPIProtocolVersion = "1.0.0",
  };
}

TEST(DiscoveryRecord, WritesCompactSortedMembersWithTheWireNamesAndPlainSlashes) {
  EXPECT_EQ(encodeDiscoveryRecord(sampleRecord()),
            R"({"bridgeProtocolVersion":"2.0.0","browserInstanceId":"browser-1",)"
            R"("connectionId":"5a0e4b6e-7d8f-4c2a-9b1e-0f3d2c1b4a59",)"
            R"("discoveryId":"0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f","extensionVersion":"1.0.5",)"
            R"("hostNonce":"d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d","hostPid":4242,)"
            R"("hostSigningIdentifier":"ai.corvane.talvo.corvane-operator-native-host",)"
            R"("hostSigningTeamIdentifier":"0A1B2C3D4E","localTransportVersion":"1.0.0","schemaVersion":1,)"
            R"("socketPath":"/home/u/.cache/Corvane Talvo/Browser/NativeHostSockets/nh-0c9d8e7f-6a5.sock",)"
            R"("zurireviAPIProtocolVersion":"1.0.0"})");
}

TEST(DiscoveryRecord, ReadsBackWhatItWritesAndIgnoresOtherMembers) {
  const auto record = sampleRecord();
  EXPECT_EQ(decodeDiscoveryRecord(encodeDiscoveryRecord(record)), record);
  std::string withExtra = encodeDiscoveryRecord(record);
  withExtra.insert(1, R"("addedLater":[1,2],)");
  EXPECT_EQ(decodeDiscoveryRecord(withExtra), record);
}

TEST(DiscoveryRecord, RefusesTextsThatAreNotARecord) {
  const std::string good = encodeDiscoveryRecord(sampleRecord());
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"array", "[" + good + "]"},
      {"truncated", good.substr(0, good.size() - 1)},
      {"missing member", replaced(R"("hostPid":4242,)", "")},
      {"pid as text", replaced(R"("hostPid":4242)", R"("hostPid":"4242")")},
      {"pid as number", replaced(R"("hostPid":4242)", R"("hostPid":4242.0)")},
      {"pid beyond 32 bits", replaced(R"("hostPid":4242)", R"("hostPid":4294967296)")},
      {"schema as text", replaced(R"("schemaVersion":1)", R"("schemaVersion":"1")")},
      {"socket path null", replaced(R"("socketPath":")", R"("socketPath":null,"x":")")},
      {"repeated member", replaced(R"("hostPid":4242)", R"("hostPid":4242,"hostPid":4243)")},
      {"nested beyond a record", replaced(R"("browserInstanceId":"browser-1")", R"("browserInstanceId":[["x"]])")},
  };
  for (const auto& testCase : cases) {
    EXPECT_FALSE(decodeDiscoveryRecord(testCase.text)) << testCase.name;
  }
}

TEST(DiscoveryRecord, FileNamesAreTheIdWithJsonAndHiddenTemporariesAreNoRecords) {
  EXPECT_EQ(discoveryRecordFileName("abc"), "abc.json");
  const struct {
    std::string_view name;
    bool isRecord;
  } cases[] = {{"0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f.json", true},
               {".0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f.d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d.tmp", false},
               {".hidden.json", false},
               {".json", false},
               {"record.json.tmp", false},
               {"record.JSON", false}};
  for (const auto& testCase : cases) {
    EXPECT_EQ(isDiscoveryRecordFileName(testCase.name), testCase.isRecord) << testCase.name;
  }
}

TEST(DiscoveryLocation, FollowsTheXdgDirectoriesOrHome) {
  const struct {
    std::map<std::string, std::string, std::less<>> environment;
    std::string sockets;
    std::string records;
  } cases[] = {
      {{{"HOME", "/home/u"}},
       "/home/u/.cache/Corvane Talvo/Browser/NativeHostSockets",
       "/home/u/.local/share/Corvane Talvo/Browser/NativeHostConnections"},
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}},
       "/c/Corvane Talvo/Browser/NativeHostSockets",
       "/d/Corvane Talvo/Browser/NativeHostConnections"},
      // A relative XDG value does not count.
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "c"}},
       "/home/u/.cache/Corvane Talvo/Browser/NativeHostSockets",
       "/home/u/.local/share/Corvane Talvo/Browser/NativeHostConnections"},
  };
  for (const auto& testCase : cases) {
    const auto location =
        defaultDiscoveryLocation(platform::ApplicationLocations(platform::Environment::of(testCase.environment)));
    ASSERT_TRUE(location);
    EXPECT_EQ(location->socketDirectory, testCase.sockets);
    EXPECT_EQ(location->recordDirectory, testCase.records);
  }
  EXPECT_FALSE(defaultDiscoveryLocation(platform::ApplicationLocations(platform::Environment::of({}))));
}

}  // namespace
}  // namespace native_host_discovery

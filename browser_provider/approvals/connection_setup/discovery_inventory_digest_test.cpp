#include "browser_provider/approvals/connection_setup/discovery_inventory_digest.hpp"

#include <gtest/gtest.h>

#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace discovery_inventory_digest_test {

native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord record(std::string discoveryID,
                                                                       std::string connectionID = "connection",
                                                                       std::int32_t process = 100) {
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord made;
  made.discoveryID = std::move(discoveryID);
  made.browserInstanceID = "instance";
  made.connectionID = std::move(connectionID);
  made.hostProcessIdentifier = process;
  made.socketPath = "/run/user/0/not-part-of-the-digest";
  return made;
}

TEST(DiscoveryInventoryDigest, HashesOneLinePerRecordInTheOrderOfTheirLowercasedIDs) {
  using namespace std::string_literals;
  EXPECT_EQ(discoveryInventoryDigest({}), foundation::sha256Hex(""));
  EXPECT_EQ(discoveryInventoryDigest({record("b", "c2", 7), record("A", "c1", 42)}),
            foundation::sha256Hex("A\0instance\0c1\0"s "42\nb\0instance\0c2\0"s "7\n"));
}

TEST(DiscoveryInventoryDigest, OrderOfTheListDoesNotMatterButTiesKeepTheirOrder) {
  const auto one = record("alpha", "first");
  const auto other = record("beta");
  const auto sameKey = record("ALPHA", "second");

  EXPECT_EQ(discoveryInventoryDigest({one, other}), discoveryInventoryDigest({other, one}));
  EXPECT_NE(discoveryInventoryDigest({one, sameKey}), discoveryInventoryDigest({sameKey, one}));
  EXPECT_EQ(discoveryInventoryDigest({one, other, sameKey}), discoveryInventoryDigest({other, one, sameKey}));
}

TEST(DiscoveryInventoryDigest, EveryDigestedFieldChangesIt) {
  const auto base = discoveryInventoryDigest({record("alpha")});
  auto instance = record("alpha");
  instance.browserInstanceID = "other";
  for (const auto& changed : {record("alphb"), record("alpha", "other"), record("alpha", "connection", 101), instance}) {
    EXPECT_NE(discoveryInventoryDigest({changed}), base);
  }
  auto socket = record("alpha");
  socket.socketPath = "/elsewhere";
  EXPECT_EQ(discoveryInventoryDigest({socket}), base);
}

}  // namespace discovery_inventory_digest_test
}  // namespace browser_provider

// The broker's answers about browser connections over any JSON: the inventory and the record of one
// connection never crash, and every record either reading accepts writes and reads back as itself. The
// record is asked for the target and team its seeds name, so accepted records are reachable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkRoundTrip(const browser_provider::CorvaneZurireviBrowserDiscoveryRecord& record) {
  const auto again = native_host_discovery::decodeDiscoveryRecord(native_host_discovery::encodeDiscoveryRecord(record));
  require(again.has_value() && *again == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value =
      browser_provider::decodeBrowserProgramJSON(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  if (const auto inventory = browser_provider::decodeBrowserConnectionInventory(*value)) {
    require(inventory->connectionInventoryDigest.size() == 64);
    for (const auto& record : inventory->records) checkRoundTrip(record);
  }
  const browser_provider::BrowserConnectionBrokerTarget target{"browser-1", "5a0e4b6e-7d8f-4c2a-9b1e-0f3d2c1b4a59"};
  if (const auto record = browser_provider::decodeBrowserConnectionRecord(*value, target, "0A1B2C3D4E")) {
    require(record->browserInstanceID == target.browserInstanceID && record->connectionID == target.connectionID);
    checkRoundTrip(*record);
  }
  return 0;
}

#include "stand_ins/extension_peer/record_wait.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/eventually.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace extension_peer {

std::optional<std::string> waitForRecordText() {
  using namespace std::chrono_literals;
  const auto location = native_host_discovery::defaultDiscoveryLocation();
  if (!location) return std::nullopt;
  for (auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(location->recordDirectory, error)) {
      if (!native_host_discovery::isDiscoveryRecordFileName(entry.path().filename().string())) continue;
      if (auto file = foundation::readRegularFile(entry.path(), 65'536)) return std::move(file->bytes);
    }
  }
  return std::nullopt;
}

}  // namespace extension_peer

// corvane-talvo-responses-relay: the loopback HTTP relay between the agent runtime and the model
// services. See relay/program/relay_program.hpp.
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/bounded_file_read.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "relay/program/relay_program.hpp"

namespace {

#ifdef CT_RELAY_TEST_UPSTREAMS
// A test setting: the variable, else its "NAME=value" line in "<program>.test-upstreams" beside the
// program, for a test build that the application's supervisor starts with HOME, LANG and PATH only.
std::optional<std::string> testSetting(std::string_view name) {
  if (const char* value = std::getenv(std::string(name).c_str())) return std::string(value);
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const auto settings = foundation::readRegularFile(program.string() + ".test-upstreams", 65'536);
  if (!settings) return std::nullopt;
  std::istringstream lines(settings->bytes);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=') return line.substr(name.size() + 1);
  }
  return std::nullopt;
}
#endif

// Test builds reach the stand-ins through libcurl's connect-to table and trust the test certificate
// authority; the program that ships always connects to the real hosts with the system's roots.
relay::UpstreamClientSettings transportOfThisBuild() {
  relay::UpstreamClientSettings settings;
#ifdef CT_RELAY_TEST_UPSTREAMS
  if (const auto table = testSetting("CORVANE_TALVO_TEST_CONNECT_TO")) {
    std::string_view rest = *table;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      if (const auto entry = rest.substr(0, comma); !entry.empty()) settings.connectTo.emplace_back(entry);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  if (auto authority = testSetting("CORVANE_TALVO_TEST_CA_FILE")) settings.certificateAuthorityFile = std::move(*authority);
#endif
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a closed pipe fails with an error the relay handles instead of ending it.
  platform::ignoreBrokenPipeSignal();
  // Streamed pieces are allocated on the upstream client's thread and freed on the server's; giving
  // each freed stretch of that arena back to the system at once costs a TLB shootdown on every core.
  // Freed memory is kept for reuse up to 16 MiB instead.
  mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  relay::RelayProgramSettings settings{std::string(CT_MODEL_ROUTER_BASE_URL) + "/llm/v1",
                                       std::string(CT_VODIDUD_BACKEND_BASE_URL) + "/vaded/responses",
                                       transportOfThisBuild()};
  return relay::runRelayProgram(arguments, settings);
}

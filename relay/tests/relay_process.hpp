#pragma once
// For tests: the relay program of the test build, started with its upstream hosts mapped to the
// stand-ins, its readiness line read and its control channel at hand.
#include <boost/url/parse.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/write_all.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace relay::testing {

inline std::string hostOf(std::string_view url) { return std::string(boost::urls::parse_uri(url)->host()); }
inline std::string makerBaseURL() { return std::string(CT_MODEL_ROUTER_BASE_URL) + "/llm/v1"; }

struct RelayUpstreamPorts {
  std::uint16_t maker = 0;
  std::uint16_t vodiDUD = 0;
};

class RelayProcess {
 public:
  explicit RelayProcess(RelayUpstreamPorts ports, std::vector<std::string> arguments = {"--upstream-base-url", makerBaseURL(),
                                                                                         "--service-name", "corvane-talvo"},
                        std::vector<std::string> extraEnvironment = {})
      : child_(start(ports, arguments, std::move(extraEnvironment))),
        output_(child_.standardOutput()),
        errors_(child_.standardError()) {}

  // The port of the readiness line, after checking the line's shape.
  std::optional<std::uint16_t> readiness() {
    const auto line = output_.readLine();
    if (!line) return std::nullopt;
    const auto colon = line->find("127.0.0.1:");
    if (colon == std::string::npos) return std::nullopt;
    const auto port = static_cast<std::uint16_t>(std::stoi(line->substr(colon + 10)));
    const std::string expected = "{\"protocolVersion\":2,\"listenAddress\":\"127.0.0.1:" + std::to_string(port) +
                                 "\",\"providerBaseURL\":\"http://127.0.0.1:" + std::to_string(port) + "/llm/v1\"}";
    if (*line != expected) return std::nullopt;
    return port;
  }

  // Reads the readiness line and commits the maker credential (ids 1 and 2, epoch 1); gives the port.
  std::optional<std::uint16_t> readyWithMakerCredential();

  // Sends one command line and gives the acknowledgement line.
  std::optional<std::string> command(const std::string& line) {
    if (!foundation::writeAll(child_.standardInput(), line + "\n")) return std::nullopt;
    return output_.readLine();
  }

  platform::ChildProcess& child() { return child_; }
  foundation::testing::PipeReader& errors() { return errors_; }

 private:
  static platform::ChildProcess start(RelayUpstreamPorts ports, const std::vector<std::string>& arguments,
                                      std::vector<std::string> environment) {
    const std::string connectTo = hostOf(CT_MODEL_ROUTER_BASE_URL) + ":443:127.0.0.1:" + std::to_string(ports.maker) + "," +
                                  hostOf(CT_VODIDUD_BACKEND_BASE_URL) + ":443:127.0.0.1:" + std::to_string(ports.vodiDUD);
    environment.insert(environment.end(),
                       {"HOME=/nonexistent", "LANG=en_US.UTF-8", "PATH=/usr/bin:/bin",
                        "CORVANE_TALVO_TEST_CONNECT_TO=" + connectTo,
                        "CORVANE_TALVO_TEST_CA_FILE=" + stand_ins::testCaCertificate()});
    auto child =
        platform::ChildProcess::spawn(foundation::testing::buildPath("CT_RELAY_PROGRAM"), arguments, environment);
    if (!child) throw std::runtime_error("relay did not start: " + child.error().describe());
    return std::move(*child);
  }

  platform::ChildProcess child_;
  foundation::testing::PipeReader output_;
  foundation::testing::PipeReader errors_;
};

// One control command line (without its line feed) and the acknowledgement of an applied one.
inline std::string controlCommandLine(std::uint64_t id, const std::string& action, std::uint64_t epoch,
                                      const std::string& extraMembers = {}) {
  return R"({"protocolVersion":2,"id":)" + std::to_string(id) + R"(,"action":")" + action + R"(","epoch":)" +
         std::to_string(epoch) + extraMembers + "}";
}
inline std::string appliedAcknowledgement(std::uint64_t id, std::uint64_t epoch) {
  return R"({"protocolVersion":2,"id":)" + std::to_string(id) + R"(,"epoch":)" + std::to_string(epoch) +
         R"(,"accepted":true,"code":"applied"})";
}

// A maker credential the control channel accepts.
inline const std::string kMakerToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl";
inline const std::string kVodiDUDToken = "vod.token.value";
inline const std::string kRevision = "0123abcd-89ab-cdef-0123-456789abcdef";

inline std::optional<std::uint16_t> RelayProcess::readyWithMakerCredential() {
  const auto port = readiness();
  if (!port) return std::nullopt;
  if (command(controlCommandLine(1, "prepareCorvane", 1, R"(,"accessToken":")" + kMakerToken + "\"")) !=
          appliedAcknowledgement(1, 1) ||
      command(controlCommandLine(2, "commitCorvane", 1)) != appliedAcknowledgement(2, 1)) {
    return std::nullopt;
  }
  return port;
}

}  // namespace relay::testing

#include "app/account/relay_supervision/responses_relay_readiness.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ReadinessResult = std::expected<std::string, VadedAppServerFailure>;

ReadinessResult invalid(const char* reason) {
  return std::unexpected(VadedAppServerFailure::responsesRelayReadinessInvalid(reason));
}

TEST(ResponsesRelayReadinessTest, AcceptsOnlyTheLoopbackContract) {
  struct Case {
    const char* name;
    std::string line;
    ReadinessResult expected;
  };
  const auto record = [](const std::string& version, const std::string& listen, const std::string& url) {
    return R"({"protocolVersion":)" + version + R"(,"listenAddress":")" + listen + R"(","providerBaseURL":")" + url +
           R"("})";
  };
  const std::string url = "http://127.0.0.1:40123/llm/v1";
  const std::string listen = "127.0.0.1:40123";
  const Case cases[] = {
      {"the contract", record("2", listen, url), url},
      {"other members ignored", R"({"extra":[1],"providerBaseURL":")" + url + R"(","listenAddress":")" + listen +
                                    R"(","protocolVersion":2})",
       url},
      {"highest port", record("2", "127.0.0.1:65535", "http://127.0.0.1:65535/llm/v1"), "http://127.0.0.1:65535/llm/v1"},
      {"protocol version 1", record("1", listen, url), invalid("readiness contract mismatch")},
      {"https", record("2", listen, "https://127.0.0.1:40123/llm/v1"), invalid("readiness contract mismatch")},
      {"other host", record("2", listen, "http://localhost:40123/llm/v1"), invalid("readiness contract mismatch")},
      {"listen address of another host", record("2", "0.0.0.0:40123", url), invalid("readiness contract mismatch")},
      {"listen port differs", record("2", "127.0.0.1:40124", url), invalid("readiness contract mismatch")},
      {"trailing slash", record("2", listen, url + "/"), invalid("readiness contract mismatch")},
      {"other path", record("2", listen, "http://127.0.0.1:40123/llm/v2"), invalid("readiness contract mismatch")},
      {"port 0", record("2", "127.0.0.1:0", "http://127.0.0.1:0/llm/v1"), invalid("readiness contract mismatch")},
      {"port 65536", record("2", "127.0.0.1:65536", "http://127.0.0.1:65536/llm/v1"),
       invalid("readiness contract mismatch")},
      {"no port", record("2", "127.0.0.1:", "http://127.0.0.1/llm/v1"), invalid("readiness contract mismatch")},
      {"user", record("2", listen, "http://user@127.0.0.1:40123/llm/v1"), invalid("readiness contract mismatch")},
      {"query", record("2", listen, url + "?a=1"), invalid("readiness contract mismatch")},
      {"fragment", record("2", listen, url + "#a"), invalid("readiness contract mismatch")},
      {"missing member", R"({"protocolVersion":2,"listenAddress":"127.0.0.1:40123"})", invalid("JSON decoding failed")},
      {"version as text", record("\"2\"", listen, url), invalid("JSON decoding failed")},
      {"not an object", "[2]", invalid("JSON decoding failed")},
      {"not JSON", "ready", invalid("JSON decoding failed")},
  };
  for (const auto& [name, line, expected] : cases) EXPECT_EQ(decodeResponsesRelayReadiness(line), expected) << name;
}

// The reader against a real pipe that the test writes in steps.
class ReadinessPipe {
 public:
  ReadinessPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    output_.assign(ends[0]);
    writeEnd_ = ends[1];
  }
  ReadinessPipe(const ReadinessPipe&) = delete;
  ReadinessPipe& operator=(const ReadinessPipe&) = delete;
  ~ReadinessPipe() { closeWriteEnd(); }

  void closeWriteEnd() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
  }

  // Writes each piece once the reader has taken everything before it.
  ReadinessResult read(const std::vector<std::string>& pieces, bool closeAfterwards) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), readResponsesRelayReadiness(output_));
    for (const std::string& piece : pieces) {
      if (::write(writeEnd_, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
        throw std::runtime_error("write failed");
      }
      io_.restart();
      io_.poll();
    }
    if (closeAfterwards) closeWriteEnd();
    io_.restart();
    while (future.wait_for(0s) != std::future_status::ready) {
      if (io_.run_one_for(foundation::testing::kWaitLimit) == 0) throw std::runtime_error("the reader never ended");
    }
    return future.get();
  }

 private:
  boost::asio::io_context io_;
  boost::asio::posix::stream_descriptor output_{io_};
  int writeEnd_ = -1;
};

TEST(ResponsesRelayReadinessTest, FramesTheLineOnAPipe) {
  const std::string line = R"({"protocolVersion":2,"listenAddress":"127.0.0.1:9","providerBaseURL":"http://127.0.0.1:9/llm/v1"})";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool closeAfterwards;
    ReadinessResult expected;
  };
  const Case cases[] = {
      {"whole", {line + "\n"}, false, "http://127.0.0.1:9/llm/v1"},
      {"in pieces", {line.substr(0, 10), line.substr(10), "\n"}, false, "http://127.0.0.1:9/llm/v1"},
      {"bytes after the line", {line + "\n{}"}, false, invalid("unexpected stdout after readiness")},
      {"no line feed within 4,096 bytes", {std::string(4'097, ' ')}, false, invalid("readiness line too large")},
      {"output ends first", {line}, true, std::unexpected(VadedAppServerFailure::responsesRelayExited(-1))},
  };
  for (const auto& [name, pieces, closeAfterwards, expected] : cases) {
    ReadinessPipe pipe;
    EXPECT_EQ(pipe.read(pieces, closeAfterwards), expected) << name;
  }
}

}  // namespace
}  // namespace wayfern

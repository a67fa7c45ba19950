#include "relay/control/relay_control_channel.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/files/write_all.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "relay/control/control_line_reader.hpp"

namespace relay {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

std::string drain(int descriptor) {
  std::string all;
  char buffer[4096];
  for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(count));
  return all;
}

// Runs the channel over the given input and gives what it wrote.
std::string runChannel(const std::string& input, RelayControlState& state) {
  Pipe in;
  Pipe out;
  std::thread writer([&] {
    (void)foundation::writeAll(in.write, input);
    in.closeWrite();
  });
  std::thread channel([&] {
    const foundation::SystemClock clock;
    runRelayControl(in.read, out.write, state, clock);
    out.closeWrite();
  });
  std::string written = drain(out.read);
  channel.join();
  writer.join();
  return written;
}

TEST(RelayControlChannel, AcknowledgesEachCommandAndClosesAtTheEndOfInput) {
  RelayControlState state;
  const std::string written = runChannel(
      "{\"protocolVersion\":2,\"id\":1,\"action\":\"prepareCorvane\",\"epoch\":1,\"accessToken\":\"a.b.c\"}\r\n"
      "{\"PROTOCOLVERSION\":2,\"Id\":2,\"action\":\"commitCorvane\",\"epoch\":3}\n"
      "{\"protocolVersion\":2,\"id\":3,\"action\":\"commitCorvane\",\"epoch\":1}",
      state);
  EXPECT_EQ(written,
            "{\"protocolVersion\":2,\"id\":1,\"epoch\":1,\"accepted\":true,\"code\":\"applied\"}\n"
            "{\"protocolVersion\":2,\"id\":2,\"epoch\":3,\"accepted\":false,\"code\":\"invalidCommand\"}\n"
            "{\"protocolVersion\":2,\"id\":3,\"epoch\":1,\"accepted\":true,\"code\":\"applied\"}\n");
  EXPECT_TRUE(state.closed());
  EXPECT_EQ(state.snapshot("Bearer a.b.c", "corvane").failureCode, "accountIdentityRejected");
}

TEST(RelayControlChannel, ABadLineEndsTheChannelWithoutAnAcknowledgement) {
  const std::vector<std::string> badLines = {
      "",
      "{\"protocolVersion\":2,\"id\":1,\"action\":\"clearCorvane\",\"epoch\":1,\"extra\":1}",
      "{\"protocolVersion\":2,\"id\":-1,\"action\":\"clearCorvane\",\"epoch\":1}",
      "{\"protocolVersion\":2,\"id\":1.5,\"action\":\"clearCorvane\",\"epoch\":1}",
      "{\"protocolVersion\":2,\"id\":\"1\",\"action\":\"clearCorvane\",\"epoch\":1}",
      "{\"protocolVersion\":2,\"id\":1,\"action\":\"clearCorvane\",\"epoch\":1} {}",
      "[1]",
      "{\"protocolVersion\":2,\"id\":1,\"action\":\"endMediaRecovery\",\"epoch\":1,\"recovery\":{\"thread\":\"a\",\"other\":1}}",
      std::string(70000, ' '),
  };
  for (const auto& bad : badLines) {
    RelayControlState state;
    const std::string written =
        runChannel(bad + "\n{\"protocolVersion\":2,\"id\":9,\"action\":\"clearCorvane\",\"epoch\":1}\n", state);
    EXPECT_EQ(written, "") << bad.substr(0, 80);
    EXPECT_TRUE(state.closed());
  }
}

TEST(ControlLineReader, LinesUpToTheLimitPassAndLongerOnesFail) {
  Pipe in;
  const std::string longest(kControlLineLimit - 1, 'x');
  // The reader stops at the overlong line and closes, so the writer's rest must fail with EPIPE.
  platform::ignoreBrokenPipeSignal();
  std::thread writer([&] {
    (void)foundation::writeAll(in.write, longest + "\n" + longest + "y\n");
    in.closeWrite();
  });
  ControlLineReader reader(in.read);
  auto first = reader.next();
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ(**first, longest);
  EXPECT_FALSE(reader.next().has_value());
  in.closeRead();
  writer.join();
}

}  // namespace
}  // namespace relay

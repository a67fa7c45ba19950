#include "browser_provider/transport/host_link/idle_pump_step.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/transport/host_link/testing/greeted_host.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::testing::TemporaryDirectory;
using testing::GreetedHost;
using testing::openChannel;

// What the connection would do with the pump's messages: an envelope of {"message": ...}, clipboard
// confirmations of kind "clipboard:confirmed", every event recorded.
struct RecordingRouting {
  bool overdue = false;
  std::vector<std::string> events;
  int confirmations = 0;

  CorvaneZurireviIdlePumpRouting routing() {
    return {
        .clipboardAnswerOverdue = [this](HostLinkClock::time_point) { return overdue; },
        .envelope = [](const BrowserProgramJSONValue& frame) -> std::expected<BrowserProgramJSONValue, BrowserProgramFailure> {
          const auto* message = frame.find("message");
          if (!message) return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("idle-event-pump", "envelope"));
          return BrowserProgramJSONValue(*message);
        },
        .clipboardConfirmation = [this](const BrowserProgramJSONValue& message) -> std::expected<bool, BrowserProgramFailure> {
          const auto* kind = message.findString("kind");
          if (!kind || *kind != "clipboard:confirmed") return false;
          ++confirmations;
          return true;
        },
        .event = [this](const BrowserProgramJSONValue& message) -> std::expected<void, BrowserProgramFailure> {
          events.push_back(*message.findString("event"));
          return {};
        },
    };
  }
};

bool becomesReadable(int descriptor) {
  ::pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
  return ::poll(&watched, 1, 5000) == 1;
}

double receiveTimeOutSeconds(int descriptor) {
  ::timeval value{};
  ::socklen_t length = sizeof value;
  ::getsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &value, &length);
  return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

TEST(HostIdlePumpStep, EachStepPlacesWhatTheHostSentOrClosesTheSocket) {
  const struct {
    std::string name;
    std::vector<std::string> hostSteps;
    bool overdue;
    bool goesOn;
    std::vector<std::string> events;
    int confirmations;
  } cases[] = {
      {"an idle socket", {"hold"}, false, true, {}, 0},
      {"an idle socket with a clipboard answer overdue", {"hold"}, true, false, {}, 0},
      {"an event", {R"(send {"message":{"kind":"api:event","event":"tab-updated"}})", "hold"}, false, true, {"tab-updated"}, 0},
      {"a clipboard confirmation", {R"(send {"message":{"kind":"clipboard:confirmed","requestId":"4"}})", "hold"}, false, true, {}, 1},
      {"the late answer of a given-up request", {R"(send {"message":{"kind":"api:result","requestId":"9"}})", "hold"}, false, true, {}, 0},
      {"an answer nobody waits for", {R"(send {"message":{"kind":"api:result","requestId":"10"}})", "hold"}, false, false, {}, 0},
      {"a frame the envelope refuses", {R"(send {"kind":"bridge:operator"})", "hold"}, false, false, {}, 0},
      {"half a frame", {"raw 0a0000007b22", "hold"}, false, false, {}, 0},
      {"the host closing", {"close", "hold"}, false, false, {}, 0},
  };
  for (const auto& step : cases) {
    SCOPED_TRACE(step.name);
    TemporaryDirectory root;
    GreetedHost greeted(root.path(), step.hostSteps);
    auto channel = openChannel(greeted);
    ASSERT_TRUE(channel->abandonRequest("9"));
    RecordingRouting recorder;
    recorder.overdue = step.overdue;
    if (step.hostSteps.front() != "hold") {
      ASSERT_TRUE(becomesReadable(channel->descriptor()));
    }
    EXPECT_EQ(pumpIdleEventsOnce(*channel, recorder.routing()), step.goesOn);
    EXPECT_EQ(channel->descriptor() >= 0, step.goesOn);
    EXPECT_EQ(recorder.events, step.events);
    EXPECT_EQ(recorder.confirmations, step.confirmations);
    if (step.goesOn && step.hostSteps.front() != "hold") {
      EXPECT_DOUBLE_EQ(receiveTimeOutSeconds(channel->descriptor()), kDefaultHostSocketTimeoutSeconds);
      EXPECT_EQ(channel->abandonedRequestCount(), step.name == "the late answer of a given-up request" ? 0u : 1u);
    }
  }
}

TEST(HostIdlePumpStep, APumpAskedToStopOrOnAClosedSocketStops) {
  TemporaryDirectory root;
  GreetedHost greeted(root.path(), {"hold"});
  auto channel = openChannel(greeted);
  RecordingRouting recorder;
  channel->closeSocket();
  EXPECT_TRUE(channel->idlePumpStopRequested());
  EXPECT_FALSE(pumpIdleEventsOnce(*channel, recorder.routing()));
}

}  // namespace
}  // namespace browser_provider

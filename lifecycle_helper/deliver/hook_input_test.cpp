#include "lifecycle_helper/deliver/hook_input.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/files/unique_descriptor.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::reportedCode;

// A pipe whose read end stands for the helper's standard input.
struct InputPipe {
  InputPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2");
    reader = foundation::UniqueDescriptor(ends[0]);
    writer = foundation::UniqueDescriptor(ends[1]);
    ::fcntl(writer.get(), F_SETFL, 0);
  }
  // Writes from another thread, so an input beyond the pipe's buffer does not block the test.
  std::jthread write(std::string bytes, bool hangUp = true) {
    return std::jthread([this, bytes = std::move(bytes), hangUp] {
      // The helper stops reading at its limit: the rest fails with EPIPE instead of a signal.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const ssize_t written = ::write(writer.get(), rest.data(), rest.size());
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
      }
      if (hangUp) writer.close();
    });
  }
  foundation::UniqueDescriptor reader;
  foundation::UniqueDescriptor writer;
};

std::string hookObject(std::size_t size) {
  std::string object = R"({"hook_event_name":"Stop","session_id":"s","turn_id":"t","padding":""})";
  object.insert(object.size() - 2, std::string(size - object.size(), 'x'));
  return object;
}

TEST(HookInput, ReadsToTheWritersHangUpBelowTheFrameLimit) {
  struct Case {
    std::size_t size;
    std::string code;  // empty: read whole
  };
  for (const auto& [size, code] : {Case{65'535, ""}, Case{65'536, "inputLimit"}, Case{200'000, "inputLimit"}}) {
    InputPipe input;
    const auto writer = input.write(hookObject(size));
    const auto read = readHookInput(input.reader.get(), lifecycle_protocol::deadlineAfterMilliseconds(5'000));
    if (code.empty()) {
      ASSERT_TRUE(read.has_value()) << size << ": " << read.error().code;
      EXPECT_EQ(read->size(), size);
      EXPECT_TRUE(decodeHookInput(*read).has_value());
    } else {
      ASSERT_FALSE(read.has_value()) << size;
      EXPECT_EQ(read.error().code, code);
    }
    input.reader = {};
  }
}

TEST(HookInput, AWriterThatNeverClosesRunsIntoTheDeadline) {
  InputPipe input;
  const auto writer = input.write(hookObject(100), false);
  const auto started = std::chrono::steady_clock::now();
  const auto read = readHookInput(input.reader.get(), lifecycle_protocol::deadlineAfterMilliseconds(150));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().code, "timeoutOutcomeUnknown");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
}

TEST(HookInput, KeepsTheThreeMembersAndRefusesABrokenRule) {
  struct Case {
    std::string input;
    std::string code;  // empty: accepted
  };
  const std::string tab = "a\tb";
  const std::string long257(257, 's');
  const std::vector<Case> cases = {
      {R"({"hook_event_name":"Stop","session_id":"S-1","turn_id":"T-1","cwd":"/x","stop_hook_active":true})", ""},
      {R"({"turn_id":"T-1","session_id":"S-1","hook_event_name":"Stop"})", ""},
      {std::string(R"({"hook_event_name":"Stop","session_id":")") + std::string(256, 'S') + R"(","turn_id":"T"})", ""},
      {"", "invalidOrFailed"},
      {"{\"hook_event_name\":", "invalidOrFailed"},
      {"[]", "hookInputInvalid"},
      {R"({"hook_event_name":"stop","session_id":"S","turn_id":"T"})", "hookInputInvalid"},
      {R"({"session_id":"S","turn_id":"T"})", "hookInputInvalid"},
      {R"({"hook_event_name":"Stop","session_id":7,"turn_id":"T"})", "hookInputInvalid"},
      {R"({"hook_event_name":"Stop","session_id":"S"})", "hookInputInvalid"},
      {R"({"hook_event_name":"Stop","session_id":"","turn_id":"T"})", "hookInputInvalid"},
      {R"({"hook_event_name":"Stop","session_id":")" + long257 + R"(","turn_id":"T"})", "hookInputInvalid"},
      {R"({"hook_event_name":"Stop","session_id":"a\tb","turn_id":"T"})", "hookInputInvalid"},
      {R"({"hook_event_name":"Stop","session_id":"S","turn_id":"\u007f"})", "hookInputInvalid"},
  };
  for (const auto& [input, code] : cases) {
    const auto event = decodeHookInput(input);
    if (code.empty()) {
      ASSERT_TRUE(event.has_value()) << input << ": " << reportedCode(event.error());
      EXPECT_EQ(event->hookEventName, "Stop");
      EXPECT_EQ(event->sessionId.substr(0, 1), "S");
    } else {
      ASSERT_FALSE(event.has_value()) << input;
      EXPECT_EQ(reportedCode(event.error()), code) << input;
    }
  }
}

}  // namespace
}  // namespace lifecycle_helper

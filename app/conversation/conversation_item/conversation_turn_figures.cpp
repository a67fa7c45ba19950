// Figures of a conversation held in our page: a real web view under a virtual display, the real bus and the
// stand-in runtime. For each turn: from pressing send in the page to the "turn/start" line reaching the
// stand-in, and from then (the stand-in streams its first item at once) to the agent's entry in the DOM.
// Both ends read the wall clock: the page through performance.timeOrigin, this program through
// inotify on the stand-in's record of received lines.
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" conversation_turn_figures --figures [--turns N]
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

int turnCount = 100;

double wallMilliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

using testing::quotedJson;

// The wall-clock time at which each "turn/start" line reached the stand-in, noted by a thread of its own
// woken by inotify as the stand-in appends to its record of received lines.
class TurnStartArrivals {
 public:
  explicit TurnStartArrivals(const std::filesystem::path& record)
      : record_(record), offset_(std::filesystem::file_size(record)), descriptor_(inotify_init1(IN_CLOEXEC)) {
    if (descriptor_ < 0 || inotify_add_watch(descriptor_, record.c_str(), IN_MODIFY) < 0) {
      throw std::runtime_error(std::string("cannot watch the stand-in's record: ") + std::strerror(errno));
    }
    watcher_ = std::jthread([this](std::stop_token stop) { watch(stop); });
  }
  ~TurnStartArrivals() {
    watcher_.request_stop();
    watcher_.join();
    ::close(descriptor_);
  }

  std::vector<double> times() const {
    std::scoped_lock lock(mutex_);
    return times_;
  }

 private:
  void watch(const std::stop_token& stop) {
    char events[4096];
    while (!stop.stop_requested()) {
      pollfd wait{descriptor_, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      if (::read(descriptor_, events, sizeof events) <= 0) continue;
      const double now = wallMilliseconds();
      std::ifstream file(record_, std::ios::binary);
      file.seekg(static_cast<std::streamoff>(offset_));
      const std::string added{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      // Only whole lines count; a line still being written is read again at the next change.
      const auto end = added.rfind('\n');
      if (end == std::string::npos) continue;
      offset_ += end + 1;
      std::scoped_lock lock(mutex_);
      for (auto at = added.find("\"turn/start\""); at != std::string::npos && at < end; at = added.find("\"turn/start\"", at + 1)) {
        times_.push_back(now);
      }
    }
  }

  std::filesystem::path record_;
  std::uintmax_t offset_;
  int descriptor_;
  mutable std::mutex mutex_;
  std::vector<double> times_;
  std::jthread watcher_;
};

struct Summary {
  double median, minimum, p90;
};

Summary summarise(std::vector<double> values) {
  std::ranges::sort(values);
  const auto at = [&](double fraction) { return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))]; };
  return {at(0.5), values.front(), at(0.9)};
}

class ConversationTurnFigures : public testing::NewConversationPageFixture {
 protected:
  std::string scenario() const {
    const std::string workspace = quotedJson(workspace_.string());
    return R"({"rules": [
      {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge":
        {"thread": {"id": "thread-1", "cwd": )" + workspace + R"(}, "cwd": )" + workspace + R"(}}]},
      {"on": "request", "method": "turn/start", "do": [{"op": "streamReply",
        "deltas": ["Hello", " from the", " stand-in", " runtime."]}]}]})";
  }


  // Waits for the agent's `count`th entry, asking the page no more often than the fixture's wait does, so
  // that the asking does not crowd out the page being measured.
  bool waitForAgentEntries(int count) {
    const std::string wanted = std::to_string(count);
    return waitFor("document.querySelectorAll('.entry-agent').length",
                   [&](const std::string& value) { return value == wanted; }) == wanted;
  }

  // Sends `text` as a person would and answers when the page pressed send, on the wall clock.
  double send(const std::string& text) {
    EXPECT_EQ(waitFor("document.querySelector('.send').disabled", [](const std::string& value) { return value == "false"; }),
              "false");
    const auto pressed = call("const input = document.querySelector('.composer-input'); input.value = " +
                              quotedJson(text) + "; const at = performance.timeOrigin + performance.now();"
                              "document.querySelector('form.composer').requestSubmit(); return String(at);");
    return std::atof(pressed.text.value_or("0").c_str());
  }

  // The wall-clock times at which the agent's entries appeared in the DOM, oldest first.
  std::vector<double> entryTimes() {
    const auto listed = foundation::readJson(call("return JSON.stringify(window.turnFigures);").text.value_or("[]"));
    std::vector<double> times;
    if (const auto* array = listed ? listed->ifArray() : nullptr) {
      for (const auto& time : *array) {
        if (const auto* number = time.ifNumber()) times.push_back(*number);
        if (const auto* integer = time.ifInteger()) times.push_back(static_cast<double>(*integer));
      }
    }
    return times;
  }

  std::filesystem::path workspace_ = directory_.path() / "workspace";
};

TEST_F(ConversationTurnFigures, SendToTurnStartAndFirstItemToTheDom) {
  std::filesystem::create_directories(workspace_);
  compose(scenario());
  start();
  showNewConversation(workspace_);
  // The first message makes the thread: a turn of its own, not measured.
  send("Warm up");
  ASSERT_TRUE(waitForAgentEntries(1));
  call("window.turnFigures = []; new MutationObserver((records) => {"
       "  const at = performance.timeOrigin + performance.now();"
       "  for (const record of records) for (const node of record.addedNodes) {"
       "    if (node.classList?.contains('entry-agent')) window.turnFigures.push(at);"
       "  }"
       "}).observe(document.querySelector('.timeline-entries'), {childList: true}); return true;");

  const TurnStartArrivals arrivals(standInFile("received.jsonl"));
  std::vector<double> pressed;
  for (int turn = 0; turn < turnCount; ++turn) {
    pressed.push_back(send("Turn " + std::to_string(turn + 1)));
    ASSERT_TRUE(waitForAgentEntries(turn + 2)) << turn;
  }
  const auto started = arrivals.times();
  const auto shown = entryTimes();
  ASSERT_EQ(started.size(), pressed.size());
  ASSERT_EQ(shown.size(), pressed.size());
  std::vector<double> toTurnStart, toDom;
  for (std::size_t index = 0; index < pressed.size(); ++index) {
    toTurnStart.push_back(started[index] - pressed[index]);
    toDom.push_back(shown[index] - started[index]);
  }
  for (const auto& [name, values] : {std::pair{"send in the page to \"turn/start\" at the stand-in", toTurnStart},
                                     std::pair{"stand-in's first item to its entry in the DOM", toDom}}) {
    const auto summary = summarise(values);
    std::printf("%s: median %.2f ms, min %.2f ms, p90 %.2f ms over %zu turns\n", name, summary.median, summary.minimum,
                summary.p90, values.size());
  }
}

}  // namespace
}  // namespace wayfern

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool figures = false;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--figures") figures = true;
    if (argument == "--turns" && index + 1 < argc) wayfern::turnCount = std::max(1, std::atoi(argv[++index]));
  }
  if (!figures) {
    std::fprintf(stderr, "usage: conversation_turn_figures --figures [--turns N] (under a display)\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}

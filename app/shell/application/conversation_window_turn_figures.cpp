// Figures of a conversation held in the conversation window as the application composes it (run it under
// a virtual display and a session bus, e.g. `dbus-run-session -- xvfb-run -a <program>`; it is no test of
// the suite). For each turn typed in the page's composer after the first message:
// - send: from the page submitting the message to the stand-in's reader having the "turn/start" line
//   (the stand-in appends each line it reads to received.jsonl in one write, watched through inotify);
// - first text: from that line having arrived to the answer's first text in the DOM (the stand-in answers
//   and streams at once, so this includes its own reply time).
// Wall-clock times in microseconds on both sides: the page's performance.timeOrigin + performance.now().
// Beside each, its floor with the runtime and our turn code left out: for the send, half a bare script's
// round trip to the page (the hop from it; half, as the page's clock and ours differ by a fraction of a
// millisecond) plus a line appended to a watched file to its notice; for the first text, the same half.
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/shell/application/testing/conversation_window_fixture.hpp"

namespace wayfern {
namespace {

std::int64_t wallMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

// The times at which "turn/start" lines reached the stand-in's record of what it read.
class TurnStartWatcher {
 public:
  // Watches from the file's end as it is now: what is appended once this returns is seen.
  explicit TurnStartWatcher(const std::filesystem::path& file) : in_(file, std::ios::binary) {
    in_.seekg(0, std::ios::end);
    descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(descriptor_, file.c_str(), IN_MODIFY);
    watcher_ = std::thread([this] { watch(); });
  }
  ~TurnStartWatcher() {
    stop_ = true;
    watcher_.join();
    ::close(descriptor_);
  }
  std::vector<std::int64_t> times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }
  // Whether `count` lines have been seen before `deadline`.
  bool awaitCount(std::size_t count, std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return seen_.wait_until(lock, deadline, [&] { return times_.size() >= count; });
  }

 private:
  void watch() {
    std::string pending;
    char events[4096];
    while (!stop_) {
      pollfd wait{descriptor_, POLLIN, 0};
      if (::poll(&wait, 1, 50) <= 0) continue;
      const auto seen = wallMicroseconds();
      while (::read(descriptor_, events, sizeof events) > 0) {
      }
      in_.clear();
      std::string chunk((std::istreambuf_iterator<char>(in_)), std::istreambuf_iterator<char>());
      pending += chunk;
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        if (pending.substr(0, end).find("\"turn/start\"") != std::string::npos) {
          std::lock_guard lock(mutex_);
          times_.push_back(seen);
          seen_.notify_all();
        }
        pending.erase(0, end + 1);
      }
    }
  }

  std::ifstream in_;
  int descriptor_ = -1;
  std::atomic<bool> stop_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable seen_;
  std::vector<std::int64_t> times_;
  std::thread watcher_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

class ConversationWindowTurnFigures : public testing::ConversationWindowFixture {
 protected:
  // Round trips of a bare script evaluated in the page, in milliseconds.
  std::vector<double> bareScriptRoundTrips(int rounds) {
    std::vector<double> trips;
    for (int round = 0; round < rounds; ++round) {
      const auto before = wallMicroseconds();
      const auto answered = call("return 'ok';").text;
      const auto after = wallMicroseconds();
      if (answered == "ok") trips.push_back(double(after - before) / 1000.0);
    }
    return trips;
  }
  // A "turn/start" line appended in one write to a file watched as the stand-in's record is, to its notice.
  std::vector<double> recordNotices(int rounds) {
    const auto file = home() / "figure-floor.jsonl";
    std::ofstream(file, std::ios::binary).flush();
    TurnStartWatcher watcher(file);
    std::vector<std::int64_t> written;
    for (int round = 0; round < rounds; ++round) {
      std::ofstream out(file, std::ios::binary | std::ios::app);
      written.push_back(wallMicroseconds());
      out << "{\"method\":\"turn/start\"}\n" << std::flush;
      out.close();
      (void)watcher.awaitCount(written.size(), std::chrono::steady_clock::now() + std::chrono::seconds(5));
    }
    const auto noticed = watcher.times();
    std::vector<double> notices;
    for (std::size_t index = 0; index < std::min(noticed.size(), written.size()); ++index) {
      notices.push_back(double(noticed[index] - written[index]) / 1000.0);
    }
    return notices;
  }
};

TEST_F(ConversationWindowTurnFigures, SendToTurnStartAndFirstTextToTheDom) {
  const int turns = std::getenv("CT_FIGURE_TURNS") ? std::atoi(std::getenv("CT_FIGURE_TURNS")) : 100;
  showWindow(true);
  startNewTask();
  type("Tidy the notes");
  ASSERT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
  // The page stamps each submission and each answer's first text.
  call(R"(
    window.figureSends = []; window.figureFirstTexts = [];
    const stamp = () => (performance.timeOrigin + performance.now()) * 1000;
    const seen = new Set(document.querySelectorAll('.entry-agent'));
    new MutationObserver(() => {
      for (const entry of document.querySelectorAll('.entry-agent')) {
        if (seen.has(entry)) continue;
        const text = entry.querySelector('.markdown');
        if (text && text.textContent.trim() !== '') { seen.add(entry); window.figureFirstTexts.push(stamp()); }
      }
    }).observe(document.body, {childList: true, subtree: true, characterData: true});
    document.querySelector('form.composer').addEventListener('submit', () => window.figureSends.push(stamp()), true);
    return true;)");

  TurnStartWatcher watcher(standInFile("received.jsonl"));
  for (int turn = 1; turn <= turns; ++turn) {
    type("Turn " + std::to_string(turn));
    ASSERT_EQ(waitFor("window.figureFirstTexts.length + ':' + document.querySelectorAll('.entry-agent .markdown').length",
                      [&](const std::string& value) {
                        return value == std::to_string(turn) + ":" + std::to_string(turn + 1);
                      }),
              std::to_string(turn) + ":" + std::to_string(turn + 1));
    // The streamed answer ends before the next message (the composer sends again only then).
    waitFor("[...document.querySelectorAll('.entry-agent .markdown')].at(-1).textContent",
            [](const std::string& value) { return value.find("runtime.") != std::string::npos; });
  }
  const auto parse = [&](const std::string& expression) {
    std::vector<double> values;
    const auto text = call("return JSON.stringify(" + expression + ");").text.value_or("[]");
    const auto json = foundation::readJson(text);
    for (const auto& value : *json->ifArray()) {
      values.push_back(value.ifNumber() ? *value.ifNumber() : double(*value.ifInteger()));
    }
    return values;
  };
  const auto sends = parse("window.figureSends");
  const auto firstTexts = parse("window.figureFirstTexts");
  const auto arrivals = watcher.times();
  ASSERT_EQ(sends.size(), std::size_t(turns));
  ASSERT_EQ(firstTexts.size(), std::size_t(turns));
  ASSERT_EQ(arrivals.size(), std::size_t(turns));
  std::vector<double> sendToTurnStart, turnStartToText;
  for (int index = 0; index < turns; ++index) {
    sendToTurnStart.push_back((double(arrivals[index]) - sends[index]) / 1000.0);
    turnStartToText.push_back((firstTexts[index] - double(arrivals[index])) / 1000.0);
  }
  std::printf("turns: %d\n", turns);
  std::printf("send in the page to \"turn/start\" at the stand-in: median %.2f ms, p90 %.2f ms, max %.2f ms\n",
              median(sendToTurnStart), percentile(sendToTurnStart, 0.9), percentile(sendToTurnStart, 1.0));
  std::printf("\"turn/start\" at the stand-in to first text in the DOM: median %.2f ms, p90 %.2f ms, max %.2f ms\n",
              median(turnStartToText), percentile(turnStartToText, 0.9), percentile(turnStartToText, 1.0));
  const auto trips = bareScriptRoundTrips(100);
  const auto notices = recordNotices(100);
  ASSERT_EQ(trips.size(), std::size_t(100)) << "the page did not answer every bare script";
  ASSERT_EQ(notices.size(), std::size_t(100)) << "the watcher missed lines appended to its file";
  const double hop = median(trips) / 2;
  std::printf("floors: a bare script's round trip to the page %.3f ms; a watched line noticed %.3f ms\n", median(trips),
              median(notices));
  // Read by `./dev bench`.
  std::printf("figure ConversationWindowTurns send_to_turn_start_ms %.3f\n", median(sendToTurnStart));
  std::printf("figure ConversationWindowTurns turn_start_to_text_ms %.3f\n", median(turnStartToText));
  std::printf("figure ConversationWindowTurns send_floor_ms %.3f\n", hop + median(notices));
  std::printf("figure ConversationWindowTurns text_floor_ms %.3f\n", hop);
}

}  // namespace
}  // namespace wayfern

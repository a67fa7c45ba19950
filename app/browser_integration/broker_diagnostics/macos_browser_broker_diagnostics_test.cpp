#include "app/browser_integration/broker_diagnostics/macos_browser_broker_diagnostics.hpp"

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace wayfern {
namespace {

struct Event {
  std::string text;
  bool alert = false;
  friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& event, std::ostream* out) { *out << event.text << (event.alert ? " (alert)" : ""); }

const Event kTooLarge{R"({"code":"browser.diagnosticLineTooLarge","truncated":true})", true};
const Event kIncomplete{R"({"code":"browser.diagnosticLineIncomplete","truncated":true})", true};
const Event kUnrecognized{R"({"code":"browser.diagnosticLineUnrecognized"})", true};

struct Recorder {
  std::vector<Event> events;
  std::shared_ptr<MacOSBrowserBrokerDiagnostics> reader = std::make_shared<MacOSBrowserBrokerDiagnostics>(
      [this](std::string_view text, bool alert) { events.push_back({std::string(text), alert}); });

  void feed(std::string_view bytes) { reader->append(std::span<const char>(bytes.data(), bytes.size())); }
};

std::vector<Event> eventsOf(std::string_view stream, bool finish) {
  Recorder recorder;
  recorder.feed(stream);
  if (finish) recorder.reader->finish();
  return recorder.events;
}

// A line of exactly `size` bytes: an accepted object padded inside a string member that is dropped.
std::string paddedLine(std::size_t size) {
  const std::string head = R"({"code":"browser.helperRetired","pad":")";
  const std::string tail = R"("})";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// Objects nested `depth` levels under "details": {"details":{"details":...{"code":"deepest"}}}.
std::string nested(int depth) {
  std::string text = R"({"code":"browser.helperRetired")";
  for (int level = 0; level < depth; ++level) text += R"(,"details":{"reason":"r)" + std::to_string(level + 1) + "\"";
  text += std::string(static_cast<std::size_t>(depth), '}');
  return text + "}";
}

TEST(BrowserBrokerDiagnostics, JudgesEachCompleteLine) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<Event> expected;
  };
  const std::vector<Case> cases = {
      {"known code keeps only allowed members, keys sorted",
       R"({"connectionId":"c-1","code":"browser.helperConnected","secret":"s"})"
       "\n",
       {{R"({"code":"browser.helperConnected","connectionId":"c-1"})", false}}},
      {"failure codes carry the alert flag",
       "{\"code\":\"browser.startupPreparationFailed\",\"stage\":\"launch\"}\n"
       "{\"code\":\"browser.startupPreparationTimedOut\"}\n"
       "{\"code\":\"browser.startupPreparationStarted\"}\n"
       "{\"code\":\"browser.startupPreparationCompleted\"}\n",
       {{R"({"code":"browser.startupPreparationFailed","stage":"launch"})", true},
        {R"({"code":"browser.startupPreparationTimedOut"})", true},
        {R"({"code":"browser.startupPreparationStarted"})", false},
        {R"({"code":"browser.startupPreparationCompleted"})", false}}},
      {"allowed members are filtered at every depth, arrays kept in order",
       R"({"code":"browser.helperRetired","issues":[{"reason":"a","x":1},2,"t"],"details":{"evidence":null,"y":0}})"
       "\n",
       {{R"({"code":"browser.helperRetired","details":{"evidence":null},"issues":[{"reason":"a"},2,"t"]})", false}}},
      {"slashes are escaped in what is passed on",
       R"({"code":"browser.helperRetired","reason":"a/b"})"
       "\n",
       {{R"({"code":"browser.helperRetired","reason":"a\/b"})", false}}},
      {"not JSON, array, string, no code, numeric code, unlisted code",
       "not json\n[1,2]\n\"text\"\n{\"reason\":\"x\"}\n{\"code\":7}\n{\"code\":\"browser.other\"}\n"
       "{\"code\":\"Browser.helperRetired\"}\n",
       {kUnrecognized, kUnrecognized, kUnrecognized, kUnrecognized, kUnrecognized, kUnrecognized, kUnrecognized}},
      {"empty lines emit nothing", "\n\n\n", {}},
      {"a carriage return stays in the line and JSON allows it as white space",
       "{\"code\":\"browser.helperRetired\"}\r\n", {{R"({"code":"browser.helperRetired"})", false}}},
      {"invalid UTF-8 is not a diagnostic", "{\"code\":\"browser.helperRetired\",\"reason\":\"\xff\"}\n",
       {kUnrecognized}},
  };
  for (const auto& testCase : cases) EXPECT_EQ(eventsOf(testCase.stream, false), testCase.expected) << testCase.name;
}

TEST(BrowserBrokerDiagnostics, BoundsEachLine) {
  const auto limit = MacOSBrowserBrokerDiagnostics::kMaximumLineBytes;
  const Event retired{R"({"code":"browser.helperRetired"})", false};
  struct Case {
    const char* name;
    std::string stream;
    bool finish;
    std::vector<Event> expected;
  };
  const std::vector<Case> cases = {
      {"a line of exactly the limit is judged", paddedLine(limit) + "\n", false, {retired}},
      {"one byte more is too large once; the next line is read normally",
       paddedLine(limit + 1) + std::string(3 * limit, 'y') + "\n{\"code\":\"browser.helperRetired\"}\n", false,
       {kTooLarge, retired}},
      {"an unterminated last line is incomplete and never parsed", "{\"code\":\"browser.helperRetired\"}", true,
       {kIncomplete}},
      {"a stream ending inside a discarded line adds nothing", paddedLine(limit + 1), true, {kTooLarge}},
      {"a stream ending after a newline adds nothing", "{\"code\":\"browser.helperRetired\"}\n", true, {retired}},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(eventsOf(testCase.stream, testCase.finish), testCase.expected) << testCase.name;
}

TEST(BrowserBrokerDiagnostics, CutsNestingBelowDepthFifteen) {
  // The top-level object is depth 0 and the first "details" value depth 1: the object at depth 16 goes.
  const auto events = eventsOf(nested(20) + "\n", false);
  ASSERT_EQ(events.size(), 1u);
  // Levels 1 to 15 keep their members, keys sorted; every value at depth 16, the reason text of level 15
  // as much as its nested object, is {"truncated":true}.
  std::string expected = R"({"code":"browser.helperRetired","details":)";
  std::string inner = R"({"details":{"truncated":true},"reason":{"truncated":true}})";
  for (int level = 14; level >= 1; --level)
    inner = R"({"details":)" + inner + R"(,"reason":"r)" + std::to_string(level) + "\"}";
  expected += inner + "}";
  EXPECT_EQ(events.front().text, expected);
}

TEST(BrowserBrokerDiagnostics, ReassemblesSplitReadsAndIgnoresDataAfterTheEnd) {
  Recorder recorder;
  recorder.feed("{\"code\":\"browser.");
  EXPECT_TRUE(recorder.events.empty());
  recorder.feed("helperRetired\"}\n{\"code\"");
  recorder.reader->finish();
  recorder.feed(":\"browser.helperRetired\"}\n");
  recorder.reader->finish();
  EXPECT_EQ(recorder.events, (std::vector<Event>{{R"({"code":"browser.helperRetired"})", false}, kIncomplete}));
}

// The broker's standard error is a pipe: the readability callback reads what is there, the drain the rest.
TEST(BrowserBrokerDiagnostics, ReadsAndDrainsARealPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Recorder recorder;
  const std::string first = "{\"code\":\"browser.helperConnected\",\"connectionId\":\"a\"}\n{\"code\":";
  ASSERT_EQ(::write(ends[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  recorder.reader->readAvailable(ends[0]);
  EXPECT_EQ(recorder.events.size(), 1u);
  const std::string rest = "\"browser.helperRetired\"}\n{\"code\":\"browser.helperRetired\"";
  ASSERT_EQ(::write(ends[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(ends[1]);
  recorder.reader->drain(ends[0]);
  EXPECT_TRUE(recorder.reader->finished());
  recorder.reader->readAvailable(ends[0]);
  ::close(ends[0]);
  EXPECT_EQ(recorder.events,
            (std::vector<Event>{{R"({"code":"browser.helperConnected","connectionId":"a"})", false},
                                {R"({"code":"browser.helperRetired"})", false},
                                kIncomplete}));
}

TEST(BrowserBrokerDiagnostics, EndOfFileOnTheReadabilityCallbackFinishes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Recorder recorder;
  ASSERT_EQ(::write(ends[1], "{\"code\"", 7), 7);
  ::close(ends[1]);
  recorder.reader->readAvailable(ends[0]);
  EXPECT_FALSE(recorder.reader->finished());
  recorder.reader->readAvailable(ends[0]);
  ::close(ends[0]);
  EXPECT_TRUE(recorder.reader->finished());
  EXPECT_EQ(recorder.events, std::vector<Event>{kIncomplete});
}

}  // namespace
}  // namespace wayfern

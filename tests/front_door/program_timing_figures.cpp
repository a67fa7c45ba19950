// Figures of a desktop program run as a person starts it (testing/front_door_desktop.hpp): a zenity
// question in front, the companion opened with the home window's Open, the request typed into its
// composer; from the person's Return to the program's first action on the dialog (a press of its button,
// seen as the dialog's end), beside the Return to the runtime receiving the request; and from that
// action to the application's answer to the tool call as the runtime receives it. Warm: one untimed
// round first, then 20 timed ones. The lines that begin with "figure" are what `./dev bench` reads its
// verdicts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

using FigureClock = std::chrono::steady_clock;

constexpr int kRounds = 20;

double millisecondsBetween(FigureClock::time_point start, FigureClock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

class ProgramTimingFigures : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"proceed", R"js(
const w = await windowTitled('Timed question');
await w.click(await nodeSaying(w, 'button \u201cProceed'));
)js"}});
  }

  // What the stand-in runtime received past `offset`, read from there on.
  std::string receivedSince(std::size_t offset) const {
    std::ifstream file(standInFolder() / "received.jsonl", std::ios::binary);
    file.seekg(std::streamoff(offset));
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // When `found` first holds of what the runtime received past `offset`; none within `limit`.
  std::optional<FigureClock::time_point> receivedWhen(std::size_t offset, const std::string& found,
                                                       std::chrono::milliseconds limit) const {
    std::optional<FigureClock::time_point> seen;
    wayfern::testing::pumpUntil(
        [&] {
          if (receivedSince(offset).find(found) != std::string::npos) seen = FigureClock::now();
          return seen.has_value();
        },
        limit);
    return seen;
  }

  struct Round {
    double returnToRequest = 0, returnToAction = 0, actionToAnswer = 0;
  };
  // One round: the dialog, the companion beside it, the request up to its Return, then the three times.
  std::optional<Round> timedRound(int round) {
    const auto dialog =
        startApplication("/usr/bin/zenity", {"--question", "--title=Timed question", "--text=Go on?", "--switch",
                                             "--extra-button=Later", "--extra-button=Proceed", "--width=480", "--height=520"});
    if (!dialog || !dialog->window()) return std::nullopt;
    place(dialog->window(), 760, 240, 480, 520);
    openTheCompanionBeside(dialog->window());
    if (::testing::Test::HasFatalFailure()) return std::nullopt;
    const auto panel = companionPanel();
    const auto field = panel ? composerField(*server_->frameOf(*panel)) : std::nullopt;
    const std::string request = "Press Proceed, round " + std::to_string(round);
    if (!field || !clickAt(field->first, field->second) || !typeText(request)) return std::nullopt;
    const std::size_t offset = received().size();
    if (!pressKeys("Return")) return std::nullopt;
    const auto pressed = FigureClock::now();
    const auto requested = receivedWhen(offset, request, 20s);
    const auto ended = dialog->end(60s);
    const auto acted = FigureClock::now();
    const auto answered = receivedWhen(offset, R"("stand-in-tool-call-)", 60s);
    if (!requested || !ended || !answered) return std::nullopt;
    return Round{millisecondsBetween(pressed, *requested), millisecondsBetween(pressed, acted),
                 millisecondsBetween(acted, *answered)};
  }

  static void printFigure(const char* counter, double value) {
    std::printf("figure FrontDoorProgram %s %.3f\n", counter, value);
  }
  static void printSpread(const char* name, std::vector<double> values) {
    std::ranges::sort(values);
    printFigure((std::string(name) + "_median_ms").c_str(), values[values.size() / 2]);
    printFigure((std::string(name) + "_max_ms").c_str(), values.back());
  }
};

TEST_F(ProgramTimingFigures, FromThePersonsReturnToTheFirstActionAndFromTheLastActionToTheAnswer) {
  ASSERT_TRUE(timedRound(0)) << "the untimed round did not run";
  std::vector<double> returnToRequest, returnToAction, actionToAnswer;
  for (int round = 1; round <= kRounds; ++round) {
    const auto timed = timedRound(round);
    ASSERT_TRUE(timed) << "round " << round << " did not run";
    returnToRequest.push_back(timed->returnToRequest);
    returnToAction.push_back(timed->returnToAction);
    actionToAnswer.push_back(timed->actionToAnswer);
  }
  printSpread("return_to_request", returnToRequest);
  printSpread("return_to_first_action", returnToAction);
  printSpread("last_action_to_answer", actionToAnswer);
}

}  // namespace
}  // namespace wayfern::front_door

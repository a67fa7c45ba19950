#include "app/computer_use/program_native/computer_program_wait_condition.hpp"

#include <algorithm>
#include <limits>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

constexpr auto kWaitPollInterval = std::chrono::milliseconds(100);

struct WaitArguments {
  std::uint32_t windowID = 0;
  std::string text;
  std::int64_t timeoutMilliseconds = kComputerProgramMaximumWaitMilliseconds;
};

std::expected<WaitArguments, std::string_view> decodeWaitArguments(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr || object->empty()) return std::unexpected("invalidWaitCondition");
  for (const auto& [name, member] : *object) {
    if (name != "windowId" && name != "condition" && name != "timeoutMs") return std::unexpected("invalidWaitCondition");
  }
  const auto* windowID = findMember(*object, "windowId");
  if (windowID == nullptr || windowID->ifInteger() == nullptr || *windowID->ifInteger() < 1 ||
      *windowID->ifInteger() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected("invalidWaitCondition");
  }
  const auto* condition = findMember(*object, "condition");
  if (condition == nullptr || condition->ifObject() == nullptr || condition->ifObject()->size() != 1) {
    return std::unexpected("invalidWaitCondition");
  }
  const auto* text = condition->findString("text");
  if (text == nullptr || text->empty() || foundation::text::graphemeCount(*text) > kComputerProgramMaximumWaitTextCharacters) {
    return std::unexpected("invalidWaitCondition");
  }
  WaitArguments decoded{static_cast<std::uint32_t>(*windowID->ifInteger()), *text};
  if (const auto* timeout = findMember(*object, "timeoutMs")) {
    if (timeout->ifInteger() == nullptr || *timeout->ifInteger() < 0 ||
        *timeout->ifInteger() > kComputerProgramMaximumWaitMilliseconds) {
      return std::unexpected("invalidWaitTimeout");
    }
    decoded.timeoutMilliseconds = *timeout->ifInteger();
  }
  return decoded;
}

void appendObservationItems(ComputerProgramNativeResult& answer, const ComputerProgramNativeResult& observation) {
  if (observation.content.empty()) {
    answer.content.push_back(
        ComputerToolContentItem::inputText(ComputerProgramNativeResult::renderText(observation.value)));
  } else {
    answer.content.insert(answer.content.end(), observation.content.begin(), observation.content.end());
  }
}

// The verdict's own text leaves out the state, which the observation's items show.
ComputerProgramNativeResult verdictAnswer(foundation::JsonObject verdict, const ComputerProgramNativeResult* observation) {
  ComputerProgramNativeResult answer;
  answer.success = true;
  answer.requiresAttention = true;
  answer.content.push_back(ComputerToolContentItem::inputText(
      ComputerProgramNativeResult::renderText(foundation::Json(verdict))));
  if (observation != nullptr) {
    verdict["state"] = observation->value;
    appendObservationItems(answer, *observation);
  }
  answer.value = std::move(verdict);
  return answer;
}

ComputerProgramNativeResult matchVerdict(std::string_view text, bool met, const ComputerProgramNativeResult& observation) {
  ComputerProgramNativeResult answer;
  answer.success = true;
  answer.requiresAttention = !met;
  answer.value = foundation::JsonObject{
      {"conditionMet", met}, {"timedOut", !met}, {"observationPerformed", true}, {"state", observation.value}};
  answer.content.push_back(ComputerToolContentItem::inputText("Wait condition " + std::string(text) + "."));
  appendObservationItems(answer, observation);
  return answer;
}

bool isCancelled(const boost::asio::cancellation_state& state) {
  return state.cancelled() != boost::asio::cancellation_type::none;
}

}  // namespace

boost::asio::awaitable<ComputerProgramNativeResult> waitForComputerProgramCondition(foundation::Json arguments,
                                                                                    const ComputerProgramNativeCallContext& context,
                                                                                    ComputerProgramNativeServices& services,
                                                                                    foundation::Clock& clock) {
  const auto decoded = decodeWaitArguments(arguments);
  if (!decoded) co_return ComputerProgramNativeResult::failure(decoded.error());
  const auto deadline = clock.now() + std::chrono::milliseconds(decoded->timeoutMilliseconds);
  const foundation::Json searchArguments =
      foundation::JsonObject{{"windowId", decoded->windowID}, {"queries", foundation::JsonArray{decoded->text}}};
  std::optional<ComputerProgramNativeResult> latest;
  for (;;) {
    if (isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      co_return ComputerProgramNativeResult::failure("cancelledDuringWait");
    }
    if (clock.now() >= deadline) {
      co_return verdictAnswer(foundation::JsonObject{{"conditionMet", false}, {"timedOut", true}, {"observationPerformed", latest.has_value()}},
                              latest ? &*latest : nullptr);
    }
    auto observing = services.observeAccessibility(searchArguments, context, deadline);
    auto observation = co_await std::move(observing);
    if (!observation.success) co_return observation;
    const auto* value = observation.value.ifObject();
    if (value == nullptr) co_return ComputerProgramNativeResult::failure("invalidWaitObservation");
    if (const auto* status = findString(*value, "status"); status != nullptr && (*status == "outcomeUnknown" || *status == "scopeRequired")) {
      co_return verdictAnswer(foundation::JsonObject{{"conditionMet", nullptr},
                                              {"outcomeUnknown", true},
                                              {"decisionRequired", true},
                                              {"observationPerformed", true},
                                              {"timedOut", clock.now() >= deadline}},
                              &observation);
    }
    const auto* queries = findMember(*value, "queries");
    const auto* firstQuery = queries != nullptr && queries->ifArray() != nullptr && !queries->ifArray()->empty()
                                 ? &queries->ifArray()->front() : nullptr;
    const auto* matches = firstQuery != nullptr ? firstQuery->find("matches") : nullptr;
    if (matches == nullptr || matches->ifArray() == nullptr) co_return ComputerProgramNativeResult::failure("invalidWaitObservation");
    if (!matches->ifArray()->empty()) co_return matchVerdict("matched", true, observation);
    if (clock.now() >= deadline) co_return matchVerdict("not found before deadline; observed coverage only", false, observation);
    latest = std::move(observation);
    try {
      co_await clock.sleepUntil(std::min(clock.now() + kWaitPollInterval, deadline));
    } catch (const boost::system::system_error&) {
      co_return ComputerProgramNativeResult::failure("cancelledDuringWait");
    }
  }
}

}  // namespace wayfern

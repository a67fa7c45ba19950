#pragma once
// The broker child's diagnostic events in the system log, for the subsystem "ai.corvane.talvo" and
// the category "BrowserConnection": each event redacted of secrets and cut into parts of at most 700
// Unicode scalars, every part tagged with the generation, one event id and its number.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {
class SystemLog;
}

namespace wayfern {

inline constexpr std::size_t kBrokerDiagnosticPartScalars = 700;

enum class BrokerLogLevel { standard, error };

// One line of the broker's log: the subsystem, category and level, then the message.
void writeBrokerLogLine(platform::SystemLog& log, BrokerLogLevel level, std::string_view message);

// Logs `event` as "generation=<g> event=<id> part=<k>/<n> <scalars>"; an empty event is one empty part.
void logBrokerDiagnosticEvent(std::string_view event, bool error, std::string_view generation,
                              platform::SystemLog& log);

}  // namespace wayfern

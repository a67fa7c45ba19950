// Prints every performance goal of bench/goals.tsv with its figure, its baseline and a verdict, from
// the figures one `./dev bench` run wrote into a folder: Google Benchmark's JSON output (*.json), and
// the lines "figure <run> <counter> <value>" of the programs that need a display (*.figures).
//   corvane_talvo_bench_verdicts <goals.tsv> <folder>
// Exit status 0 when it could read the goals, whatever the verdicts (a missed goal is a finding of
// the run, not a failure of it).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace {

// A run's counters by name: a benchmark's user counters and its times, or a program's figure lines.
using Counters = std::map<std::string, double>;
using Runs = std::map<std::string, Counters>;

struct Goal {
  std::string issue;
  std::string what;
  std::string run;
  std::string counter;
  std::string comparison;  // "<", "<=", ">", ">=", or "-" for a figure reported beside a goal, with no limit
  double limit = 0;
  double scale = 1;  // from the counter's unit to the one shown
  std::string unit;
  std::string baselineCounter;  // "-" when the figure has no baseline of its own, "=text" a stated floor; see main
};

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream fields(text);
  for (std::string part; std::getline(fields, part, separator);) parts.push_back(part);
  return parts;
}

std::optional<std::vector<Goal>> readGoals(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::vector<Goal> goals;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    const auto fields = splitAt(line, '\t');
    if (fields.size() != 9) {
      std::fprintf(stderr, "bench verdicts: a goal line needs 9 tab-separated fields: %s\n", line.c_str());
      return std::nullopt;
    }
    const bool reported = fields[4] == "-";
    goals.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], reported ? 0 : std::stod(fields[5]),
                     std::stod(fields[6]), fields[7], fields[8]});
  }
  return goals;
}

// Seconds per unit of Google Benchmark's time_unit field.
double secondsPer(const std::string& timeUnit) {
  if (timeUnit == "ns") return 1e-9;
  if (timeUnit == "us") return 1e-6;
  if (timeUnit == "ms") return 1e-3;
  return 1;
}

void addBenchmarkRuns(const std::string& text, Runs& runs) {
  const auto document = foundation::readJson(text, {.maximumDepth = 16});
  const foundation::Json* benchmarks = document ? document->find("benchmarks") : nullptr;
  if (!benchmarks || !benchmarks->ifArray()) return;
  for (const foundation::Json& run : *benchmarks->ifArray()) {
    const std::string* name = run.findString("name");
    const foundation::JsonObject* fields = run.ifObject();
    if (!name || !fields) continue;
    Counters& counters = runs[*name];
    const std::string* timeUnit = run.findString("time_unit");
    for (const auto& [field, value] : *fields) {
      double number = 0;
      if (const double* real = value.ifNumber()) {
        number = *real;
      } else if (const std::int64_t* integer = value.ifInteger()) {
        number = static_cast<double>(*integer);
      } else {
        continue;
      }
      // Times are kept in seconds, so that a goal names one unit whatever unit the benchmark printed.
      if (field == "real_time" || field == "cpu_time") number *= secondsPer(timeUnit ? *timeUnit : "ns");
      counters[field] = number;
    }
    if (const std::string* error = run.findString("error_message")) {
      std::printf("%s: %s\n", name->c_str(), error->c_str());
      counters["error"] = 1;
    }
  }
}

void addFigureLines(const std::string& text, Runs& runs) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string word, run, counter;
    double value = 0;
    if (fields >> word >> run >> counter >> value && word == "figure") runs[run][counter] = value;
  }
}

Runs readRuns(const std::filesystem::path& folder) {
  Runs runs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".json") addBenchmarkRuns(readWhole(entry.path()), runs);
    if (entry.path().extension() == ".figures") addFigureLines(readWhole(entry.path()), runs);
  }
  return runs;
}

bool holds(double figure, const std::string& comparison, double limit) {
  if (comparison == "<") return figure < limit;
  if (comparison == "<=") return figure <= limit;
  if (comparison == ">") return figure > limit;
  return figure >= limit;
}

std::string shown(double value, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4g %s", value, unit.c_str());
  return text;
}

const double* counterOf(const Runs& runs, const std::string& run, const std::string& counter) {
  const auto found = runs.find(run);
  if (found == runs.end() || found->second.contains("error")) return nullptr;
  const auto value = found->second.find(counter);
  return value == found->second.end() ? nullptr : &value->second;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: corvane_talvo_bench_verdicts <goals.tsv> <folder of figures>\n");
    return 2;
  }
  const auto goals = readGoals(argv[1]);
  if (!goals) {
    std::fprintf(stderr, "bench verdicts: cannot read the goals in %s\n", argv[1]);
    return 2;
  }
  const Runs runs = readRuns(argv[2]);
  int met = 0;
  int missed = 0;
  int unmeasured = 0;
  std::printf("\n%-6s %-62s %-14s %-14s %-14s %s\n", "issue", "goal", "figure", "baseline", "limit", "verdict");
  for (const Goal& goal : *goals) {
    const double* figure = counterOf(runs, goal.run, goal.counter);
    std::string baseline = "-";
    if (goal.baselineCounter.starts_with('=')) {
      // A count or a share whose floor is stated, not measured ("=0 (none expected)"): printed as it stands.
      baseline = goal.baselineCounter.substr(1);
    } else if (goal.baselineCounter != "-") {
      // "counter" in the goal's unit, or "counter:scale:unit" in a unit of its own (the time behind a ratio).
      const auto parts = splitAt(goal.baselineCounter, ':');
      const double scale = parts.size() == 3 ? std::stod(parts[1]) : goal.scale;
      const std::string unit = parts.size() == 3 ? parts[2] : goal.unit;
      if (const double* value = counterOf(runs, goal.run, parts[0])) baseline = shown(*value * scale, unit);
    }
    std::string verdict = "not measured";
    const bool reported = goal.comparison == "-";
    if (figure && reported) {
      verdict = "reported";
    } else if (figure) {
      const bool held = holds(*figure * goal.scale, goal.comparison, goal.limit);
      verdict = held ? "met" : "MISSED";
      ++(held ? met : missed);
    } else {
      ++unmeasured;
    }
    std::printf("%-6s %-62s %-14s %-14s %-14s %s\n", goal.issue.c_str(), goal.what.c_str(),
                figure ? shown(*figure * goal.scale, goal.unit).c_str() : "-", baseline.c_str(),
                reported ? "-" : (goal.comparison + " " + shown(goal.limit, goal.unit)).c_str(), verdict.c_str());
  }
  std::printf("\n%d goals met, %d missed, %d not measured in this run\n", met, missed, unmeasured);
  return 0;
}

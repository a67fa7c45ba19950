#include "stand_ins/app_server/stand_in_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/write_all.hpp"

namespace stand_in {
namespace {

// Scenarios are written by tests; this is far more than any of them needs.
constexpr std::size_t kLargestScenario = 64 << 20;

std::string systemError(int errorNumber) { return std::strerror(errorNumber); }

}  // namespace

StandInFiles locateStandInFiles(const CommandLine& commandLine, const Environment& environment) {
  if (commandLine.scenarioPath) {
    const std::filesystem::path scenario(*commandLine.scenarioPath);
    const auto parent = scenario.parent_path();
    return {scenario, parent.empty() ? std::filesystem::path(".") : parent};
  }
  const auto home = environment.find("VADED_HOME");
  if (home == environment.end() || home->second.empty()) return {};
  const auto directory = std::filesystem::path(home->second) / "stand-in";
  return {directory / "scenario.json", directory};
}

std::expected<Scenario, FileFailure> loadScenario(const StandInFiles& files) {
  if (!files.scenario) return Scenario{};
  const auto contents = foundation::readRegularFile(*files.scenario, kLargestScenario);
  if (!contents) {
    if (contents.error().kind == foundation::FileReadFailure::Kind::notFound) return Scenario{};
    return std::unexpected(FileFailure{"cannot read the scenario: " + contents.error().describe()});
  }
  auto scenario = parseScenarioText(contents->bytes);
  if (!scenario) {
    return std::unexpected(FileFailure{"invalid scenario " + files.scenario->string() + ": " +
                                       scenario.error().description});
  }
  return std::move(*scenario);
}

std::expected<void, FileFailure> prepareDirectory(const StandInFiles& files) {
  if (!files.directory) return {};
  std::error_code error;
  std::filesystem::create_directories(*files.directory, error);
  if (error) {
    return std::unexpected(FileFailure{"cannot create " + files.directory->string() + ": " + error.message()});
  }
  return {};
}

std::expected<void, FileFailure> writeRecord(const StandInFiles& files, std::string_view name, std::string_view bytes) {
  if (!files.directory) return {};
  auto written = foundation::writeFileAtomically(*files.directory / name, bytes, {.mode = 0644});
  if (!written) return std::unexpected(FileFailure{written.error().describe()});
  return {};
}

std::expected<AppendOnlyFile, FileFailure> AppendOnlyFile::open(const StandInFiles& files, std::string_view name) {
  if (!files.directory) return AppendOnlyFile();
  const auto path = *files.directory / name;
  foundation::UniqueDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!file.isOpen()) return std::unexpected(FileFailure{"cannot open " + path.string() + ": " + systemError(errno)});
  return AppendOnlyFile(std::move(file));
}

void AppendOnlyFile::append(std::string_view bytes) const {
  if (file_.isOpen()) (void)foundation::writeAll(file_.get(), bytes);
}

}  // namespace stand_in

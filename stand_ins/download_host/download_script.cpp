#include "stand_ins/download_host/download_script.hpp"

#include <charconv>
#include <optional>

namespace stand_ins {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<long> positiveNumber(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

std::expected<DownloadStep, std::string> stepOf(std::string_view text) {
  const auto fields = split(text, ':');
  const auto wrong = [&text](std::string_view why) {
    return std::unexpected("download step \"" + std::string(text) + "\": " + std::string(why));
  };
  if (fields[0] == "status" && fields.size() == 2) {
    const auto status = positiveNumber(fields[1]);
    if (!status || *status < 100 || *status > 599) return wrong("the status must be a number from 100 to 599");
    return DownloadStep{.kind = DownloadStep::Kind::status, .status = static_cast<int>(*status)};
  }
  if (fields[0] == "slow" && fields.size() == 3) {
    const auto bytes = positiveNumber(fields[1]);
    const auto pause = positiveNumber(fields[2]);
    if (!bytes || !pause) return wrong("the bytes and the milliseconds must be positive numbers");
    return DownloadStep{.kind = DownloadStep::Kind::paced,
                        .bytes = static_cast<std::size_t>(*bytes),
                        .pause = std::chrono::milliseconds(*pause)};
  }
  return wrong("use status:<code> or slow:<bytes>:<milliseconds>");
}

}  // namespace

std::expected<std::vector<DownloadStep>, std::string> parseDownloadScript(std::string_view text) {
  std::vector<DownloadStep> steps;
  for (const auto part : split(text, ',')) {
    auto step = stepOf(part);
    if (!step) return std::unexpected(std::move(step.error()));
    steps.push_back(*step);
  }
  return steps;
}

}  // namespace stand_ins

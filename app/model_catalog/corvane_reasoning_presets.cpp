#include "app/model_catalog/corvane_reasoning_presets.hpp"

#include <array>
#include <span>
#include <string_view>

#include "foundation/json/json_record.hpp"

namespace wayfern {
namespace {

struct LevelText {
  std::string_view effort;
  std::string_view description;
};

constexpr LevelText kNone{"none", "Respond without reasoning"};
constexpr LevelText kMinimal{"minimal", "Minimal reasoning for simple tasks"};
constexpr LevelText kLow{"low", "Fast responses with lighter reasoning"};
constexpr LevelText kMedium{"medium", "Balanced reasoning depth and latency"};
constexpr LevelText kHigh{"high", "Deeper reasoning for complex tasks"};
constexpr LevelText kXHigh{"xhigh", "Extra reasoning for demanding tasks"};
constexpr LevelText kMax{"max", "Maximum reasoning for the hardest tasks"};

// The presets, levels in presentation order.
constexpr std::array kNoReasoningLevels{kNone};
constexpr std::array kTwoStepLevels{kNone, kLow, kHigh, kMax};
constexpr std::array kFullWithoutNoneLevels{kLow, kMedium, kHigh, kXHigh, kMax};
constexpr std::array kFullLevels{kNone, kLow, kMedium, kHigh, kXHigh, kMax};
constexpr std::array kFullWithoutMaxLevels{kNone, kLow, kMedium, kHigh, kXHigh};
constexpr std::array kMinimalFirstLevels{kMinimal, kLow, kMedium, kHigh, kXHigh, kMax};

struct Preset {
  std::string_view defaultLevel;
  std::span<const LevelText> levels;
};

constexpr Preset kNoReasoning{"none", kNoReasoningLevels};

constexpr std::array<std::string_view, 1> kTwoStepModels{"deepseek-flash"};
constexpr std::array<std::string_view, 8> kFullWithoutNoneModels{
    "aws/nlm-6.2-astra", "nlm-6.2-astra", "aws/nlm-6.2-sol",    "nlm-6.2-sol",
    "dovuve/nlm-6-astra", "nlm-6-astra",  "dovuve/nlm-6.1-sol", "nlm-6.1-sol"};
constexpr std::array<std::string_view, 9> kFullModels{
    "dovuve/nlm-6-sol",     "dovuve/nlm-6-luna",   "nlm-6-sol",   "nlm-6-luna", "dovuve/nlm-5.6-sol",
    "dovuve/nlm-5.6-terra", "dovuve/nlm-5.6-luna", "nlm-5.6-sol", "nlm-5.6-luna"};
constexpr std::array<std::string_view, 1> kFullWithoutMaxModels{"dovuve/nlm-5.5"};
constexpr std::array<std::string_view, 1> kMinimalFirstModels{"halvane-spark-1.3-contributor"};

struct PresetRow {
  std::span<const std::string_view> requestNames;
  Preset preset;
};

// Each reasoning model needs a row here: an unlisted one is offered no levels, and validation of the
// projected catalog rejects it.
constexpr std::array kPresetRows{
    PresetRow{kTwoStepModels, {"high", kTwoStepLevels}},
    PresetRow{kFullWithoutNoneModels, {"medium", kFullWithoutNoneLevels}},
    PresetRow{kFullModels, {"medium", kFullLevels}},
    PresetRow{kFullWithoutMaxModels, {"medium", kFullWithoutMaxLevels}},
    PresetRow{kMinimalFirstModels, {"medium", kMinimalFirstLevels}},
};

const Preset* presetFor(const CorvaneModelInfo& model) {
  if (!model.modelAttributes.reasoning) return &kNoReasoning;
  for (const auto& row : kPresetRows) {
    for (std::string_view name : row.requestNames) {
      if (name == model.requestName) return &row.preset;
    }
  }
  return nullptr;
}

}  // namespace

FOUNDATION_JSON_RECORD_OUT_OF_LINE(CorvaneReasoningLevel, effort, description)

CorvaneAgentModelCompatibilityResolution CorvaneAgentModelCompatibilityResolution::resolve(
    const CorvaneModelInfo& model) {
  CorvaneAgentModelCompatibilityResolution resolution;
  resolution.description = model.description;
  if (const Preset* preset = presetFor(model)) {
    resolution.defaultReasoningLevel = std::string(preset->defaultLevel);
    for (const LevelText& level : preset->levels) {
      resolution.supportedReasoningLevels.push_back({std::string(level.effort), std::string(level.description)});
    }
  }
  return resolution;
}

}  // namespace wayfern

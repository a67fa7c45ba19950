#pragma once
// The records of a visual-step exchange with the vision service: the route and scope it belongs to, the
// exact target image, reference images, and the provider's parsed answer.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "app/computer_use/request_model/computer_visual_step.hpp"
#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"
#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"

namespace wayfern {

// A visual step made within an agent turn, or outside the agent runtime (absent turn).
struct ComputerVisualStepExecutionScope {
  struct Runtime {
    AgentRuntimeGeneration generation;
    ThreadID threadID;
    AgentTurnID turnID;
    friend bool operator==(const Runtime&, const Runtime&) = default;
  };
  std::optional<Runtime> runtime;  // absent: debug
  friend bool operator==(const ComputerVisualStepExecutionScope&, const ComputerVisualStepExecutionScope&) = default;
};

struct ComputerViewImageComputerUseTarget {
  struct Windows {
    std::int64_t sourceIndex = 0;
    std::vector<ComputerCapturedWindow> windows;
    friend bool operator==(const Windows&, const Windows&) = default;
  };
  struct Image {
    std::int64_t sourceIndex = 0;
    std::string imagePath;
    std::vector<std::uint8_t> pngData;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const Image&, const Image&) = default;
  };
  std::variant<Windows, Image> target;
  friend bool operator==(const ComputerViewImageComputerUseTarget&, const ComputerViewImageComputerUseTarget&) = default;
};

struct ComputerViewImageReferenceImage {
  std::int64_t sourceIndex = 0;
  std::vector<std::uint8_t> pngData;
  friend bool operator==(const ComputerViewImageReferenceImage&, const ComputerViewImageReferenceImage&) = default;
};

struct ComputerVisualStepProviderResult {
  std::optional<std::string> interactionID;
  std::string summary;
  std::vector<ComputerViewImageAction> actions;
  std::optional<ComputerVisionUsage> usage;
  std::optional<std::string> model;
  friend bool operator==(const ComputerVisualStepProviderResult&, const ComputerVisualStepProviderResult&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ComputerVisualStepExecutionScope> {
  std::size_t operator()(const wayfern::ComputerVisualStepExecutionScope& scope) const noexcept {
    // The case first, then the turn's members.
    std::size_t seed = scope.runtime ? 0 : 1;
    const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    if (scope.runtime) {
      combine(std::hash<wayfern::AgentRuntimeGeneration>{}(scope.runtime->generation));
      combine(std::hash<std::string>{}(scope.runtime->threadID.rawValue()));
      combine(std::hash<std::string>{}(scope.runtime->turnID.rawValue()));
    }
    return seed;
  }
};

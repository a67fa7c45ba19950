#pragma once
// One open visual-step conversation with the vision model, the target it is bound to, the items this
// system adds to it (the first message, and the results and new screenshot of each continuation), and
// its registration after an answer that proposes actions.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/computer_use/request_model/computer_view_image_request.hpp"
#include "app/computer_use/request_model/model_service/computer_visual_step_records.hpp"
#include "app/computer_use/vision/macos_computer_vision_atlas.hpp"
#include "app/computer_use/vision/macos_computer_visual_step_interaction_registry.hpp"
#include "app/computer_use/vision/visual_step_action_vocabulary.hpp"

namespace wayfern {

struct PendingCall {
  std::string id;
  std::string name;
  friend bool operator==(const PendingCall&, const PendingCall&) = default;
};

// A window-server window number, or the path of an image file.
struct InteractionTarget {
  std::variant<std::uint32_t, std::string> target;
  friend bool operator==(const InteractionTarget&, const InteractionTarget&) = default;
};

struct Interaction {
  ComputerVisionServiceSelection selection;
  ComputerVisualStepExecutionScope scope;
  InteractionTarget target;
  std::int64_t sourceIndex = 0;
  std::string goal;
  std::vector<GatewayJSONValue> contents;  // every item sent and answered, in order
  std::vector<PendingCall> pendingCalls;   // of the last answer, in its order
  std::int64_t stepCount = 0;              // model answers so far
};

using VisualStepInteractionRegistry = MacOSComputerVisualStepInteractionRegistry<Interaction>;

struct PreparedTargetMapping {
  struct Image {
    std::int64_t sourceIndex = 0;
    std::string imagePath;
    std::int64_t width = 0;          // of the image file
    std::int64_t height = 0;
    std::int64_t contentWidth = 0;   // of the content inside the padded image sent
    std::int64_t contentHeight = 0;
  };
  std::variant<MacOSComputerVisionAtlas, Image> mapping;
};

struct PreparedTarget {
  std::int64_t sourceIndex = 0;
  std::vector<std::uint8_t> screenshot;  // the bytes sent
  std::int64_t imageWidth = 0;
  std::int64_t imageHeight = 0;
  InteractionTarget binding;
  PreparedTargetMapping mapping;
};

// What a step leaves for registration: the conversation so far and where it stands.
struct VisualStepState {
  std::vector<GatewayJSONValue> contents;
  std::int64_t stepCount = 0;
  InteractionTarget target;
  std::int64_t sourceIndex = 0;
};

inline constexpr std::int64_t kVisualStepInteractionStepLimit = 8;
inline constexpr std::int64_t kVisualStepInteractionEntryLimit = 64;
inline constexpr std::int64_t kVisualStepInteractionByteLimit = 33'554'432;

// The image item of bytes: the media type their first bytes name, base64 data, "detail" when asked.
GatewayJSONValue visualStepImageItem(std::span<const std::uint8_t> bytes, bool originalDetail);

// The user message that opens an interaction: the goal note, the target image, then each reference.
GatewayJSONValue initialVisualStepMessage(std::string_view goal, std::int64_t targetSourceIndex,
                                          std::span<const std::uint8_t> targetImage,
                                          const std::vector<ComputerViewImageReferenceImage>& references);

// One "function_call_output" per result, in order, then the new screenshot.
std::vector<GatewayJSONValue> visualStepFollowUpItems(const std::vector<ComputerVisualStepExecutionResult>& results,
                                                      std::span<const std::uint8_t> screenshot);

// Checks a taken interaction against a continuation, and gives the continued step state.
std::expected<VisualStepState, ComputerVisualStepFailure> continuedVisualStep(
    const Interaction& interaction, const ComputerVisionServiceSelection& selection,
    const ComputerVisualStepExecutionScope& scope, const PreparedTarget& target, std::string_view goal,
    const std::vector<ComputerVisualStepExecutionResult>& results);

// Stores the answered step under a new lowercase UUID and gives it.
std::expected<std::string, ComputerVisualStepFailure> registerInteraction(
    VisualStepInteractionRegistry& registry, const ComputerVisionServiceSelection& selection,
    const ComputerVisualStepExecutionScope& scope, std::string goal, VisualStepState state,
    const std::vector<GatewayJSONValue>& answerItems, const std::vector<GatewayAction>& actions);

}  // namespace wayfern

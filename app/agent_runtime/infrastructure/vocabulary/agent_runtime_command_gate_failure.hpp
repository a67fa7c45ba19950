#pragma once
// Why the command gate gave no slot. The caller then holds nothing and must not release; the bus
// turns each case into a failure of its own.
#include <cstdint>

namespace wayfern {

class AgentRuntimeCommandGateFailure {
 public:
  enum class Case { queueFull, deadlineExceededBeforeSend, cancelledBeforeSend };

  // Every slot and every waiting place was taken; `limit` is the number of waiting places.
  static AgentRuntimeCommandGateFailure queueFull(std::int64_t limit) {
    return AgentRuntimeCommandGateFailure(Case::queueFull, limit);
  }
  static AgentRuntimeCommandGateFailure deadlineExceededBeforeSend() {
    return AgentRuntimeCommandGateFailure(Case::deadlineExceededBeforeSend, 0);
  }
  // The caller was cancelled, or the gate was reset, before it got a slot.
  static AgentRuntimeCommandGateFailure cancelledBeforeSend() {
    return AgentRuntimeCommandGateFailure(Case::cancelledBeforeSend, 0);
  }

  Case kind() const { return kind_; }
  // queueFull only; 0 for the other cases.
  std::int64_t limit() const { return limit_; }

  friend bool operator==(const AgentRuntimeCommandGateFailure&, const AgentRuntimeCommandGateFailure&) = default;

 private:
  AgentRuntimeCommandGateFailure(Case kind, std::int64_t limit) : kind_(kind), limit_(limit) {}
  Case kind_;
  std::int64_t limit_;
};

}  // namespace wayfern

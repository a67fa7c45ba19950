#pragma once
// AtspiReplies: the replies of calls made ahead, in one batch, for the reads of one operation to take
// instead of asking the target again. A reply is found by the very call (object, interface, method and
// parameters) that brought it; a property also in the reply of its interface's GetAll.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"

namespace platform {

struct AtspiObject;

class AtspiReplies {
 public:
  // A call to make ahead, waiting at most `timeout`; `parameters` is floating or null.
  void request(const AtspiObject& object, std::string_view interface, std::string_view method, GVariant* parameters,
               const char* replyType, std::chrono::milliseconds timeout);
  // Every property of the interface, in one GetAll call.
  void requestAllProperties(const AtspiObject& object, std::string_view interface, std::chrono::milliseconds timeout);
  // One property, in one Get call.
  void requestProperty(const AtspiObject& object, std::string_view interface, std::string_view name,
                       std::chrono::milliseconds timeout);
  // Keeps `reply` as the reply of a call not made: one made from the replies of others. `parameters` is
  // floating or null.
  void store(const AtspiObject& object, std::string_view interface, std::string_view method, GVariant* parameters,
             AtspiReply reply);
  // Makes the calls requested since the last time, all at once, and keeps their replies.
  void collect(const AtspiBus& bus);

  // The reply of the call (its own reference), if it was made ahead.
  std::optional<AtspiReply> find(const AtspiObject& object, std::string_view interface, std::string_view method,
                                 GVariant* parameters) const;
  // The property's value (unboxed) from its interface's GetAll reply, or why that call got none (the
  // target did not answer, the object is gone); else from its own Get reply, or why that failed;
  // nullopt when neither answers, so that a call of its own says why.
  std::optional<AtspiReply> property(const AtspiObject& object, std::string_view interface,
                                     std::string_view name) const;
  // A 32-bit property's value, when a reply holds it.
  std::optional<std::int32_t> int32Property(const AtspiObject& object, std::string_view interface,
                                            std::string_view name) const;

 private:
  std::optional<AtspiReply> propertyOfAll(const AtspiObject& object, std::string_view interface,
                                          std::string_view name) const;

  std::unordered_map<std::string, AtspiReply> replies_;
  std::vector<std::string> requestedKeys_;
  std::unordered_set<std::string> requestedKeySet_;
  std::vector<AtspiCallRequest> requested_;
};

}  // namespace platform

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
  // floating (taken), null, or one the caller holds (left to it).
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
  // The reply kept for the call, null while it is only requested or when it was never asked.
  const AtspiReply* kept(const AtspiObject& object, std::string_view interface, std::string_view method,
                         GVariant* parameters) const;

  // Looked up by the views of a key built in a reused buffer: a look-up allocates nothing.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  // A requested call's entry holds no reply until the batch is collected.
  std::unordered_map<std::string, std::optional<AtspiReply>, KeyHash, std::equal_to<>> replies_;
  std::vector<std::optional<AtspiReply>*> requestedEntries_;
  std::vector<AtspiCallRequest> requested_;
};

}  // namespace platform

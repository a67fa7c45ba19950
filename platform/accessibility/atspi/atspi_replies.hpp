#pragma once
// AtspiReplies: the replies of calls made ahead, in one batch, for the reads of one operation to take
// instead of asking the target again. A reply is found by the very call (object, interface, method and
// parameters) that brought it; a property also in the reply of its interface's GetAll.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"

namespace platform {

struct AtspiObject;

class AtspiReplies {
 public:
  AtspiReplies();
  ~AtspiReplies();
  AtspiReplies(const AtspiReplies&) = delete;
  AtspiReplies& operator=(const AtspiReplies&) = delete;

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
  // Why a call to `peer` would get no answer in this batch: it left a call unanswered for its time-out,
  // among the batch's or one made beside it; nullopt while it answers. A read then fails at once,
  // where each call of its own would wait a time-out more.
  std::optional<AtspiCallError> silenceOf(std::string_view peer) const;
  // Keeps what a call made beside the batch met, for silenceOf.
  void noteCallOfItsOwn(std::string_view peer, const AtspiReply& reply) const;

  // From now on the answered reads made beside the batch (keepRead, keepProperty) are kept too, as
  // if made ahead: for a batch that stands for one look at the targets, where nothing is written.
  void keepReadsOfItsOwn() { keepsReads_ = true; }
  bool keepsReadsOfItsOwn() const { return keepsReads_; }
  // Keeps what a read of its own (a Get... method) answered, when the batch keeps those.
  void keepRead(const AtspiObject& object, std::string_view interface, std::string_view method, GVariant* parameters,
                const AtspiReply& reply) const;
  // Keeps a property's value (unboxed) a Get of its own answered, when the batch keeps those.
  void keepProperty(const AtspiObject& object, std::string_view interface, std::string_view name,
                    const AtspiReply& reply) const;

  // A 32-bit property's value, when a reply holds it.
  std::optional<std::int32_t> int32Property(const AtspiObject& object, std::string_view interface,
                                            std::string_view name) const;

 private:
  std::optional<AtspiReply> propertyOfAll(const AtspiObject& object, std::string_view interface,
                                          std::string_view name) const;
  // The reply kept for the call, null while it is only requested or when it was never asked.
  const AtspiReply* kept(const AtspiObject& object, std::string_view interface, std::string_view method,
                         GVariant* parameters) const;

  // The replies by object and call, each given a number once: a look-up hashes two numbers, and the
  // strings are held once per object and once per kind of call, however many replies a batch keeps.
  struct Index;
  std::unique_ptr<Index> index_;
  bool keepsReads_ = false;
};

}  // namespace platform

#pragma once
// Identifiers made of one value, each a type of its own so the ids of different things never mix.
// An id is equal to another by its value (ordered by it too where asked) and hashes as its value.
//
// Any value is an id: an aggregate with the value as its public `rawValue`.
//
//   struct ToolCallID : foundation::TypedID<ToolCallID, foundation::Uuid> {};
//   ToolCallID id{foundation::Uuid::random()};
//   struct SettingsRevision : foundation::TypedID<SettingsRevision, std::uint64_t, foundation::IDOrder::ordered> {};
//
// Only a valid value is an id: made by the id's own factory alone, the value read with `rawValue()`.
//
//   class ThreadID : public foundation::CheckedID<ThreadID, std::string> {
//    public:
//     static std::optional<ThreadID> make(std::string_view text);  // returns ThreadID(std::string(text))
//    private:
//     using CheckedID::CheckedID;
//   };
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>

namespace foundation {

// Revisions and epochs count up and compare by order; names only compare for equality.
enum class IDOrder { unordered, ordered };

template <class Self, class Value, IDOrder order = IDOrder::unordered>
struct TypedID {
  using TypedIDValue = Value;

  Value rawValue{};

  friend bool operator==(const TypedID&, const TypedID&) = default;
  friend auto operator<=>(const TypedID& left, const TypedID& right)
    requires(order == IDOrder::ordered)
  {
    return left.rawValue <=> right.rawValue;
  }
  friend const Value& typedIDValue(const TypedID& id) { return id.rawValue; }
};

template <class Self, class Value>
class CheckedID {
 public:
  using TypedIDValue = Value;

  const Value& rawValue() const { return rawValue_; }

  friend bool operator==(const CheckedID&, const CheckedID&) = default;
  friend const Value& typedIDValue(const CheckedID& id) { return id.rawValue_; }

 protected:
  explicit CheckedID(Value value) : rawValue_(std::move(value)) {}

 private:
  Value rawValue_;
};

template <class ID>
concept TypedIdentifier = requires(const ID& id) {
  typename ID::TypedIDValue;
  { typedIDValue(id) } -> std::same_as<const typename ID::TypedIDValue&>;
};

}  // namespace foundation

template <foundation::TypedIdentifier ID>
struct std::hash<ID> {
  std::size_t operator()(const ID& id) const noexcept {
    return std::hash<typename ID::TypedIDValue>{}(typedIDValue(id));
  }
};

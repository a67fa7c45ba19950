#include "platform/accessibility/atspi/atspi_object_reads.hpp"

#include <array>

#include "platform/accessibility/atspi/atspi_replies.hpp"

namespace platform {

namespace {

constexpr std::string_view kAccessibleInterface = "org.a11y.atspi.Accessible";
constexpr std::string_view kComponentInterface = "org.a11y.atspi.Component";
constexpr std::string_view kTextInterface = "org.a11y.atspi.Text";
constexpr std::string_view kEditableTextInterface = "org.a11y.atspi.EditableText";
constexpr std::string_view kActionInterface = "org.a11y.atspi.Action";
constexpr std::string_view kValueInterface = "org.a11y.atspi.Value";
constexpr std::string_view kDocumentInterface = "org.a11y.atspi.Document";
constexpr std::uint32_t kAtspiScrollAnywhere = 6;

std::string atspiStringOf(GVariant* value) {
  if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return {};
  return g_variant_get_string(value, nullptr);
}

std::expected<bool, AtspiCallError> booleanOf(AtspiReply reply) {
  if (!reply) return std::unexpected(std::move(reply).error());
  gboolean done = FALSE;
  g_variant_get(reply->get(), "(b)", &done);
  return done != FALSE;
}

AtspiObject atspiObjectOf(GVariant* reference) {
  const gchar* peer = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reference, "(&s&o)", &peer, &path);
  return AtspiObject{peer, path};
}

}  // namespace

AtspiObjectReads::Read<AtspiVariant> AtspiObjectReads::call(std::string_view interface, std::string_view method,
                                                            GVariant* parameters, const char* replyType) const {
  if (replies_ == nullptr) return bus_.call(object_.peer, object_.path, interface, method, parameters, replyType, timeout_);
  const AtspiVariant owned(parameters == nullptr ? nullptr : g_variant_ref_sink(parameters));
  if (auto made = replies_->find(object_, interface, method, owned.get())) return std::move(*made);
  if (auto silence = replies_->silenceOf(object_.peer)) return std::unexpected(std::move(*silence));
  auto reply = bus_.call(object_.peer, object_.path, interface, method, owned.get(), replyType, timeout_);
  replies_->noteCallOfItsOwn(object_.peer, reply);
  replies_->keepRead(object_, interface, method, owned.get(), reply);
  return reply;
}

AtspiObjectReads::Read<AtspiVariant> AtspiObjectReads::property(std::string_view interface,
                                                                std::string_view name) const {
  if (replies_ == nullptr) return bus_.property(object_.peer, object_.path, interface, name, timeout_);
  if (auto made = replies_->property(object_, interface, name)) return std::move(*made);
  if (auto silence = replies_->silenceOf(object_.peer)) return std::unexpected(std::move(*silence));
  auto reply = bus_.property(object_.peer, object_.path, interface, name, timeout_);
  replies_->noteCallOfItsOwn(object_.peer, reply);
  replies_->keepProperty(object_, interface, name, reply);
  return reply;
}

AtspiObjectReads::Read<bool> AtspiObjectReads::booleanCall(std::string_view interface, std::string_view method,
                                                           GVariant* parameters) const {
  return booleanOf(call(interface, method, parameters, "(b)"));
}

AtspiObjectReads::Read<std::uint32_t> AtspiObjectReads::role() const {
  auto reply = call(kAccessibleInterface, "GetRole", nullptr, "(u)");
  if (!reply) return std::unexpected(reply.error());
  guint32 role = 0;
  g_variant_get(reply->get(), "(u)", &role);
  return role;
}

AtspiObjectReads::Read<AtspiStates> AtspiObjectReads::states() const {
  auto reply = call(kAccessibleInterface, "GetState", nullptr, "(au)");
  if (!reply) return std::unexpected(reply.error());
  AtspiStates states;
  GVariantIter* words = nullptr;
  g_variant_get(reply->get(), "(au)", &words);
  guint32 word = 0;
  for (int index = 0; index < 2 && g_variant_iter_next(words, "u", &word); ++index) {
    states.bits |= std::uint64_t{word} << (32 * index);
  }
  g_variant_iter_free(words);
  return states;
}

AtspiObjectReads::Read<std::uint32_t> AtspiObjectReads::interfaces() const {
  auto reply = call(kAccessibleInterface, "GetInterfaces", nullptr, "(as)");
  if (!reply) return std::unexpected(reply.error());
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> kBits{{
      {kComponentInterface, atspi_interface::component},
      {kActionInterface, atspi_interface::action},
      {kTextInterface, atspi_interface::text},
      {kEditableTextInterface, atspi_interface::editableText},
      {kValueInterface, atspi_interface::value},
      {kDocumentInterface, atspi_interface::document},
      {"org.a11y.atspi.Selection", atspi_interface::selection},
  }};
  std::uint32_t bits = 0;
  GVariantIter* names = nullptr;
  g_variant_get(reply->get(), "(as)", &names);
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    for (const auto& [interface, bit] : kBits) {
      if (interface == name) bits |= bit;
    }
  }
  g_variant_iter_free(names);
  return bits;
}

AtspiObjectReads::Read<std::string> AtspiObjectReads::name() const {
  auto value = property(kAccessibleInterface, "Name");
  if (!value) return std::unexpected(value.error());
  return atspiStringOf(value->get());
}

AtspiObjectReads::Read<std::string> AtspiObjectReads::description() const {
  auto value = property(kAccessibleInterface, "Description");
  if (!value) return std::unexpected(value.error());
  return atspiStringOf(value->get());
}

AtspiObjectReads::Read<std::string> AtspiObjectReads::accessibleID() const {
  auto value = property(kAccessibleInterface, "AccessibleId");
  if (!value) return std::unexpected(value.error());
  return atspiStringOf(value->get());
}

AtspiObjectReads::Read<AtspiObject> AtspiObjectReads::parent() const {
  auto value = property(kAccessibleInterface, "Parent");
  if (!value) return std::unexpected(value.error());
  if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE("(so)"))) {
    return std::unexpected(AtspiCallError{AtspiCallFailure::refused, "Parent is not an object reference"});
  }
  return atspiObjectOf(value->get());
}

AtspiObjectReads::Read<std::vector<AtspiObject>> AtspiObjectReads::children() const {
  // A batch that found no children to count did not ask for the list.
  if (replies_ != nullptr && replies_->int32Property(object_, kAccessibleInterface, "ChildCount") == 0 &&
      !replies_->find(object_, kAccessibleInterface, "GetChildren", nullptr)) {
    return std::vector<AtspiObject>{};
  }
  auto reply = call(kAccessibleInterface, "GetChildren", nullptr, "(a(so))");
  if (!reply) return std::unexpected(reply.error());
  std::vector<AtspiObject> children;
  GVariantIter* references = nullptr;
  g_variant_get(reply->get(), "(a(so))", &references);
  const gchar* peer = nullptr;
  const gchar* path = nullptr;
  while (g_variant_iter_next(references, "(&s&o)", &peer, &path)) children.push_back(AtspiObject{peer, path});
  g_variant_iter_free(references);
  return children;
}

AtspiObjectReads::Read<std::vector<AtspiRelation>> AtspiObjectReads::relations() const {
  auto reply = call(kAccessibleInterface, "GetRelationSet", nullptr, "(a(ua(so)))");
  if (!reply) return std::unexpected(reply.error());
  std::vector<AtspiRelation> relations;
  GVariantIter* entries = nullptr;
  g_variant_get(reply->get(), "(a(ua(so)))", &entries);
  guint32 type = 0;
  GVariantIter* references = nullptr;
  while (g_variant_iter_next(entries, "(ua(so))", &type, &references)) {
    AtspiRelation relation{type, {}};
    const gchar* peer = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(references, "(&s&o)", &peer, &path)) relation.targets.push_back(AtspiObject{peer, path});
    g_variant_iter_free(references);
    relations.push_back(std::move(relation));
  }
  g_variant_iter_free(entries);
  return relations;
}

AtspiObjectReads::Read<std::int32_t> AtspiObjectReads::int32Property(std::string_view interface,
                                                                      std::string_view name) const {
  auto value = property(interface, name);
  if (!value) return std::unexpected(value.error());
  if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE_INT32)) {
    return std::unexpected(AtspiCallError{AtspiCallFailure::refused, std::string(name) + " is not a number"});
  }
  return g_variant_get_int32(value->get());
}

AtspiObjectReads::Read<std::int32_t> AtspiObjectReads::childCount() const {
  return int32Property(kAccessibleInterface, "ChildCount");
}

AtspiObjectReads::Read<AtspiObject> AtspiObjectReads::childAtIndex(std::int32_t index) const {
  auto reply = call(kAccessibleInterface, "GetChildAtIndex", g_variant_new("(i)", index), "((so))");
  if (!reply) return std::unexpected(reply.error());
  GVariant* reference = g_variant_get_child_value(reply->get(), 0);
  AtspiVariant owned(reference);
  return atspiObjectOf(reference);
}

AtspiObjectReads::Read<DesktopRect> AtspiObjectReads::windowExtents() const {
  auto reply = call(kComponentInterface, "GetExtents", g_variant_new("(u)", windowCoordinatesOf(toolkit_)), "((iiii))");
  if (!reply) return std::unexpected(reply.error());
  gint32 x = 0, y = 0, width = 0, height = 0;
  g_variant_get(reply->get(), "((iiii))", &x, &y, &width, &height);
  return DesktopRect{double(x), double(y), double(width), double(height)};
}

AtspiObjectReads::Read<DesktopRect> AtspiObjectReads::rangeExtents(std::int32_t start, std::int32_t end) const {
  auto reply = call(kTextInterface, "GetRangeExtents", g_variant_new("(iiu)", start, end, windowCoordinatesOf(toolkit_)),
                    "(iiii)");
  if (!reply) return std::unexpected(reply.error());
  gint32 x = 0, y = 0, width = 0, height = 0;
  g_variant_get(reply->get(), "(iiii)", &x, &y, &width, &height);
  return DesktopRect{double(x), double(y), double(width), double(height)};
}

AtspiObjectReads::Read<DesktopRect> AtspiObjectReads::characterExtents(std::int32_t offset) const {
  auto reply = call(kTextInterface, "GetCharacterExtents", g_variant_new("(iu)", offset, windowCoordinatesOf(toolkit_)),
                    "(iiii)");
  if (!reply) return std::unexpected(reply.error());
  gint32 x = 0, y = 0, width = 0, height = 0;
  g_variant_get(reply->get(), "(iiii)", &x, &y, &width, &height);
  return DesktopRect{double(x), double(y), double(width), double(height)};
}

AtspiObjectReads::Read<std::vector<std::pair<std::string, std::string>>> AtspiObjectReads::attributes() const {
  auto reply = call(kAccessibleInterface, "GetAttributes", nullptr, "(a{ss})");
  if (!reply) return std::unexpected(reply.error());
  std::vector<std::pair<std::string, std::string>> attributes;
  GVariantIter* entries = nullptr;
  g_variant_get(reply->get(), "(a{ss})", &entries);
  const gchar* key = nullptr;
  const gchar* value = nullptr;
  while (g_variant_iter_next(entries, "{&s&s}", &key, &value)) attributes.emplace_back(key, value);
  g_variant_iter_free(entries);
  return attributes;
}

AtspiObjectReads::Read<std::string> AtspiObjectReads::text() const {
  for (const auto end : {kAtspiTextEndOfAtk, kAtspiTextEndClamped}) {
    if (replies_ == nullptr) break;
    const AtspiVariant toTheEnd(g_variant_ref_sink(g_variant_new("(ii)", 0, end)));
    if (auto made = replies_->find(object_, kTextInterface, "GetText", toTheEnd.get()); made && *made) {
      const gchar* text = nullptr;
      g_variant_get((*made)->get(), "(&s)", &text);
      return std::string(text);
    }
  }
  // Asked by its length: GTK 4 answers an end of -1 with no text at all.
  const auto count = int32Property(kTextInterface, "CharacterCount");
  if (!count) return std::unexpected(count.error());
  auto reply = call(kTextInterface, "GetText", g_variant_new("(ii)", 0, *count), "(s)");
  if (!reply) return std::unexpected(reply.error());
  const gchar* text = nullptr;
  g_variant_get(reply->get(), "(&s)", &text);
  return std::string(text);
}

AtspiObjectReads::Read<AtspiToolkit> AtspiObjectReads::toolkit() const {
  // Asked as the batch's other calls are: an application that left one unanswered is not asked again.
  const AtspiObjectReads application(bus_, AtspiObject{object_.peer, std::string(kAtspiRootPath)}, timeout_, replies_);
  auto version = application.property("org.a11y.atspi.Application", "Version");
  if (!version) return std::unexpected(version.error());
  // A bridge that names no toolkit is told by its version.
  const auto name = application.property("org.a11y.atspi.Application", "ToolkitName");
  return atspiToolkitNamed(name ? atspiStringOf(name->get()) : std::string(), atspiStringOf(version->get()));
}

AtspiObjectReads::Read<std::int32_t> AtspiObjectReads::caretOffset() const {
  return int32Property(kTextInterface, "CaretOffset");
}

AtspiObjectReads::Read<std::pair<std::int32_t, std::int32_t>> AtspiObjectReads::firstSelection() const {
  auto count = call(kTextInterface, "GetNSelections", nullptr, "(i)");
  if (!count) return std::unexpected(count.error());
  gint32 selections = 0;
  g_variant_get(count->get(), "(i)", &selections);
  if (selections <= 0) return std::pair{-1, -1};
  auto reply = call(kTextInterface, "GetSelection", g_variant_new("(i)", 0), "(ii)");
  if (!reply) return std::unexpected(reply.error());
  gint32 start = 0, end = 0;
  g_variant_get(reply->get(), "(ii)", &start, &end);
  return std::pair{start, end};
}

AtspiObjectReads::Read<double> AtspiObjectReads::numberProperty(std::string_view interface, std::string_view name) const {
  auto value = property(interface, name);
  if (!value) return std::unexpected(value.error());
  if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE_DOUBLE)) {
    return std::unexpected(AtspiCallError{AtspiCallFailure::refused, std::string(name) + " is not a number"});
  }
  return g_variant_get_double(value->get());
}

AtspiObjectReads::Read<double> AtspiObjectReads::currentValue() const {
  return numberProperty(kValueInterface, "CurrentValue");
}

AtspiObjectReads::Read<double> AtspiObjectReads::minimumValue() const {
  return numberProperty(kValueInterface, "MinimumValue");
}

AtspiObjectReads::Read<double> AtspiObjectReads::maximumValue() const {
  return numberProperty(kValueInterface, "MaximumValue");
}

AtspiObjectReads::Read<std::vector<AtspiActionDescription>> AtspiObjectReads::actions() const {
  auto reply = call(kActionInterface, "GetActions", nullptr, "(a(sss))");
  if (!reply) return std::unexpected(reply.error());
  std::vector<AtspiActionDescription> actions;
  GVariantIter* entries = nullptr;
  g_variant_get(reply->get(), "(a(sss))", &entries);
  const gchar* name = nullptr;
  const gchar* description = nullptr;
  const gchar* keys = nullptr;
  while (g_variant_iter_next(entries, "(&s&s&s)", &name, &description, &keys)) {
    actions.push_back({name, description});
  }
  g_variant_iter_free(entries);
  return actions;
}

AtspiObjectReads::Read<bool> AtspiObjectReads::doAction(std::int32_t index) const {
  if (!hasApplicationServer(toolkit_)) {
    return booleanOf(bus_.call(object_.peer, object_.path, kActionInterface, "DoAction", g_variant_new("(i)", index), "(b)",
                               timeout_));
  }
  return booleanOf(bus_.callApplicationCode(object_.peer, object_.path, kActionInterface, "DoAction",
                                            g_variant_new("(i)", index), "(b)", timeout_));
}

AtspiObjectReads::Read<bool> AtspiObjectReads::setTextContents(const std::string& text) const {
  return booleanCall(kEditableTextInterface, "SetTextContents", g_variant_new("(s)", text.c_str()));
}

AtspiObjectReads::Read<bool> AtspiObjectReads::insertText(std::int32_t position, const std::string& text) const {
  // The length is the text's in bytes, as the interface counts it.
  return booleanCall(kEditableTextInterface, "InsertText",
                     g_variant_new("(isi)", position, text.c_str(), static_cast<gint32>(text.size())));
}

AtspiObjectReads::Read<bool> AtspiObjectReads::deleteText(std::int32_t start, std::int32_t end) const {
  return booleanCall(kEditableTextInterface, "DeleteText", g_variant_new("(ii)", start, end));
}

AtspiObjectReads::Read<bool> AtspiObjectReads::setCaretOffset(std::int32_t offset) const {
  return booleanCall(kTextInterface, "SetCaretOffset", g_variant_new("(i)", offset));
}

AtspiObjectReads::Read<bool> AtspiObjectReads::setSelection(std::int32_t start, std::int32_t end) const {
  auto count = call(kTextInterface, "GetNSelections", nullptr, "(i)");
  if (!count) return std::unexpected(count.error());
  gint32 selections = 0;
  g_variant_get(count->get(), "(i)", &selections);
  if (selections > 0) return booleanCall(kTextInterface, "SetSelection", g_variant_new("(iii)", 0, start, end));
  return booleanCall(kTextInterface, "AddSelection", g_variant_new("(ii)", start, end));
}

AtspiObjectReads::Read<bool> AtspiObjectReads::grabFocus() const {
  return booleanCall(kComponentInterface, "GrabFocus", nullptr);
}

AtspiObjectReads::Read<bool> AtspiObjectReads::scrollToVisible() const {
  return booleanCall(kComponentInterface, "ScrollTo", g_variant_new("(u)", kAtspiScrollAnywhere));
}

std::expected<void, AtspiCallError> AtspiObjectReads::setCurrentValue(double value) const {
  return bus_.setProperty(object_.peer, object_.path, kValueInterface, "CurrentValue", g_variant_new_double(value),
                          timeout_);
}

AtspiObjectReads::Read<std::string> AtspiObjectReads::documentAttribute(const std::string& name) const {
  auto reply = call(kDocumentInterface, "GetAttributeValue", g_variant_new("(s)", name.c_str()), "(s)");
  if (!reply) return std::unexpected(reply.error());
  const gchar* value = nullptr;
  g_variant_get(reply->get(), "(&s)", &value);
  return std::string(value);
}

}  // namespace platform

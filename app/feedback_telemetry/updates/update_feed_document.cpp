#include "app/feedback_telemetry/updates/update_feed_document.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <boost/url/parse.hpp>
#include <memory>
#include <vector>

#include "app/feedback_telemetry/updates/update_feed_format.hpp"
#include "app/feedback_telemetry/updates/update_version_comparison.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

namespace format = update_feed;
using Case = MacOSUpdateFeedFailure::Case;

const auto unsupported = std::unexpected(UpdateFeedError::feed(Case::unsupportedFeed));

struct XmlTextFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlTextFree>;

std::string_view nameOf(const xmlChar* name) { return name ? reinterpret_cast<const char*>(name) : ""; }

bool inOurNamespace(const xmlNs* ns) { return ns && nameOf(ns->href) == format::kNamespace; }

bool isElement(const xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && node->ns == nullptr && nameOf(node->name) == name;
}

std::vector<const xmlNode*> childElements(const xmlNode* parent, std::string_view name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = parent->children; child; child = child->next)
    if (isElement(child, name)) found.push_back(child);
  return found;
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

std::string textOf(const xmlNode* node) {
  XmlText content(xmlNodeGetContent(node));
  return content ? trimmed(reinterpret_cast<const char*>(content.get())) : std::string{};
}

// The value of our element `name` in the item: none when absent, unsupportedFeed when repeated.
std::expected<std::optional<std::string>, UpdateFeedError> namespacedElementValue(const xmlNode* item,
                                                                                  std::string_view name) {
  const xmlNode* found = nullptr;
  for (const xmlNode* child = item->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || !inOurNamespace(child->ns) || nameOf(child->name) != name) continue;
    if (found) return unsupported;
    found = child;
  }
  if (!found) return std::optional<std::string>{};
  return std::optional<std::string>{textOf(found)};
}

std::optional<std::string> attribute(const xmlNode* element, std::string_view name, bool ours) {
  for (const xmlAttr* a = element->properties; a; a = a->next) {
    if (nameOf(a->name) != name || (ours ? !inOurNamespace(a->ns) : a->ns != nullptr)) continue;
    XmlText value(xmlNodeListGetString(a->doc, a->children, 1));
    return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string{};
  }
  return std::nullopt;
}

bool hasOnlyAllowedAttributes(const xmlNode* enclosure) {
  for (const xmlAttr* a = enclosure->properties; a; a = a->next) {
    const std::string_view name = nameOf(a->name);
    const bool plain = a->ns == nullptr && (name == format::kEnclosureURL || name == format::kEnclosureLength ||
                                            name == format::kEnclosureType);
    const bool ours = inOurNamespace(a->ns) && (name == format::kArchiveSignature || name == format::kOperatingSystem ||
                                                name == format::kInstallationType);
    if (!plain && !ours) return false;
  }
  return true;
}

bool isHttpsURL(const std::string& text) {
  const auto url = boost::urls::parse_absolute_uri(text);
  return url && url->scheme() == "https" && url->has_authority() && !url->host().empty();
}

bool hasOnlyAllowedElements(const xmlNode* item) {
  for (const xmlNode* child = item->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || !inOurNamespace(child->ns)) continue;
    if (std::ranges::find(format::kItemElements, nameOf(child->name)) == format::kItemElements.end()) return false;
  }
  return true;
}

// A release, none for an item this installation skips, or unsupportedFeed. The order of the steps
// decides which of several faults wins.
std::expected<std::optional<UpdateFeedRelease>, UpdateFeedError> parseItem(const xmlNode* item,
                                                                           const UpdateFeedEligibility& eligibility) {
  const std::optional<UpdateFeedRelease> skipped;
  if (!hasOnlyAllowedElements(item)) return unsupported;
  const auto channel = namespacedElementValue(item, format::kUpdateChannel);
  if (!channel) return std::unexpected(channel.error());
  if (*channel) return skipped;
  const auto enclosures = childElements(item, "enclosure");
  if (enclosures.size() != 1) return unsupported;
  const xmlNode* enclosure = enclosures.front();
  if (!hasOnlyAllowedAttributes(enclosure)) return unsupported;
  const auto url = attribute(enclosure, format::kEnclosureURL, false);
  if (!url || !isHttpsURL(*url)) return unsupported;
  const auto signature = attribute(enclosure, format::kArchiveSignature, true);
  if (!signature) return unsupported;
  const auto os = attribute(enclosure, format::kOperatingSystem, true);
  if (os && *os != format::kOperatingSystemValue) return skipped;
  const auto installation = attribute(enclosure, format::kInstallationType, true);
  if (installation && *installation != format::kInstallationTypeValue) return unsupported;

  const auto build = namespacedElementValue(item, format::kBuildVersion);
  if (!build) return std::unexpected(build.error());
  // Counted in characters as a person reads them, not in bytes.
  if (!*build || (*build)->empty() || foundation::text::graphemeCount(**build) > format::kMaximumBuildLength)
    return unsupported;
  if (!isNewerVersion(**build, eligibility.hostBuild)) return skipped;
  const auto minimumSystem = namespacedElementValue(item, format::kMinimumSystemVersion);
  if (!minimumSystem) return std::unexpected(minimumSystem.error());
  if (*minimumSystem && isNewerVersion(**minimumSystem, eligibility.systemVersion)) return skipped;
  const auto maximumSystem = namespacedElementValue(item, format::kMaximumSystemVersion);
  if (!maximumSystem) return std::unexpected(maximumSystem.error());
  if (*maximumSystem && isNewerVersion(eligibility.systemVersion, **maximumSystem)) return skipped;
  const auto minimumUpdate = namespacedElementValue(item, format::kMinimumUpdateVersion);
  if (!minimumUpdate) return std::unexpected(minimumUpdate.error());
  if (*minimumUpdate && isNewerVersion(**minimumUpdate, eligibility.hostBuild)) return skipped;
  const auto hardware = namespacedElementValue(item, format::kHardwareRequirements);
  if (!hardware) return std::unexpected(hardware.error());
  if (*hardware && **hardware != format::kHardwareValue) return unsupported;
  const auto display = namespacedElementValue(item, format::kDisplayVersion);
  if (!display) return std::unexpected(display.error());

  return UpdateFeedRelease{.displayVersion = display->value_or(**build),
                           .build = **build,
                           .enclosure = {.url = *url,
                                         .length = attribute(enclosure, format::kEnclosureLength, false),
                                         .archiveSignature = *signature}};
}

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ParserFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

}  // namespace

std::expected<std::optional<UpdateFeedRelease>, UpdateFeedError> readFeedRelease(
    std::string_view signedContent, const UpdateFeedEligibility& eligibility) {
  if (!foundation::text::isValidUTF8(signedContent)) return unsupported;
  if (signedContent.find("<!DOCTYPE") != std::string_view::npos ||
      signedContent.find("<!ENTITY") != std::string_view::npos)
    return unsupported;

  std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
  if (!parser) return std::unexpected(UpdateFeedError{UpdateFeedXMLFailure{0, "the XML parser could not be made"}});
  // No network, no entity substitution, no DTD loading: the document is read as it stands.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  std::unique_ptr<xmlDoc, DocumentFree> document(xmlCtxtReadMemory(
      parser.get(), signedContent.data(), static_cast<int>(signedContent.size()), nullptr, "UTF-8", options));
  if (!document) {
    const xmlError* error = xmlCtxtGetLastError(parser.get());
    return std::unexpected(UpdateFeedError{UpdateFeedXMLFailure{
        error ? error->code : 0, error && error->message ? trimmed(error->message) : "the feed is not well-formed"}});
  }
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (!root || !isElement(root, "rss")) return unsupported;
  const auto channels = childElements(root, "channel");
  if (channels.size() != 1) return unsupported;
  const auto items = childElements(channels.front(), "item");
  if (items.size() > update_feed::kMaximumItems) return unsupported;

  std::optional<UpdateFeedRelease> newest;
  for (const xmlNode* item : items) {
    auto release = parseItem(item, eligibility);
    if (!release) return std::unexpected(release.error());
    if (*release && (!newest || isNewerVersion((*release)->build, newest->build))) newest = std::move(**release);
  }
  return newest;
}

}  // namespace wayfern

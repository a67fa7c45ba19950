#pragma once
// The URLs a page names, resolved against its base: only absolute http or https URLs with a host and
// without user information are usable.
#include <boost/url/url.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

class HtmlURLResolver {
 public:
  // A base that does not parse leaves only absolute URLs resolvable.
  explicit HtmlURLResolver(std::string_view baseURL);

  // The absolute URL `reference` names, when usable.
  std::optional<boost::urls::url> resolve(std::string_view reference) const;

  // A usable URL becomes the base of what follows.
  void rebase(boost::urls::url base) { base_ = std::move(base); }

 private:
  std::optional<boost::urls::url> base_;
};

// The lower-case extension of the URL's last path segment ("jpg" for /a/B.JPG), empty when it has none.
std::string htmlPathExtension(const boost::urls::url& url);

}  // namespace wayfern

#pragma once
// What web research answers one call with: its items in order, text or an image by its data URL, and
// whether it produced the evidence asked for (a failed run is still an answer for the model).
#include <string>
#include <utility>
#include <vector>

namespace wayfern {

class WebResearchContentItem {
 public:
  enum class Case { text, image };

  static WebResearchContentItem text(std::string text) { return {Case::text, std::move(text)}; }
  static WebResearchContentItem image(std::string dataURL) { return {Case::image, std::move(dataURL)}; }

  Case kind() const { return kind_; }
  // The text or the image's data URL, by case.
  const std::string& value() const { return value_; }

  friend bool operator==(const WebResearchContentItem&, const WebResearchContentItem&) = default;

 private:
  WebResearchContentItem(Case kind, std::string value) : kind_(kind), value_(std::move(value)) {}
  Case kind_;
  std::string value_;
};

struct WebResearchAnswer {
  std::vector<WebResearchContentItem> contentItems;
  bool success = false;

  friend bool operator==(const WebResearchAnswer&, const WebResearchAnswer&) = default;
};

}  // namespace wayfern

#pragma once
// One item of a computer-use tool's answer to the model: a text, or an image by its data URL.
#include <string>
#include <utility>

namespace wayfern {

class ComputerToolContentItem {
 public:
  enum class Case { inputText, inputImage };

  static ComputerToolContentItem inputText(std::string text) { return {Case::inputText, std::move(text)}; }
  static ComputerToolContentItem inputImage(std::string imageURL) { return {Case::inputImage, std::move(imageURL)}; }

  Case kind() const { return kind_; }
  // The text or the image URL, by case.
  const std::string& value() const { return value_; }

  friend bool operator==(const ComputerToolContentItem&, const ComputerToolContentItem&) = default;

 private:
  ComputerToolContentItem(Case kind, std::string value) : kind_(kind), value_(std::move(value)) {}
  Case kind_;
  std::string value_;
};

}  // namespace wayfern

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Halvo::Cli {

// A strict reader of the XML that GPX files are written in: one root element, elements with
// attributes, text, CDATA sections, comments, processing instructions and the XML declaration
// (UTF-8 only). The five predefined entities and character references are decoded. Document
// type declarations are refused, and with them every other entity. What is not well-formed
// ends the reading with an error and its line.
class XmlReader {
 public:
  enum class Kind { kStart, kEnd, kText, kDone, kError };
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  struct Item {
    Kind kind = Kind::kDone;
    std::string name;       // start and end tags
    Attributes attributes;  // start tags
    std::string text;       // text and CDATA: decoded; errors: the message
    int line = 1;           // where the item begins
  };

  // Deeper nesting than this is taken for an attack on the reader, not for a route.
  static constexpr std::size_t kMaximumDepth = 256;

  explicit XmlReader(std::string_view document);

  // The next item; kDone at the end of a well-formed document, kError (for good) otherwise.
  Item Next();

 private:
  Item Markup();
  Item StartTag();
  Item EndTag();
  Item Text();
  bool SkipDeclaration();
  bool SkipUntil(std::string_view end, const char* what);
  bool ReadName(std::string& name);
  bool ReadAttribute(Attributes& attributes);
  bool Decode(std::string_view raw, std::string& text);
  bool Fail(std::string message);
  Item Error();
  bool StartsWith(std::string_view prefix) const;
  void Advance(std::size_t count);
  void SkipSpace();

  std::string_view document_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::vector<std::string> open_;
  bool rootSeen_ = false;
  std::string pendingEnd_;  // the end of an empty-element tag, delivered next
  bool pendingEndSet_ = false;
  std::string error_;
  int errorLine_ = 0;
};

}  // namespace Halvo::Cli

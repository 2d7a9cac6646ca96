/*
 * A pull reader over a borrowed string_view, which must outlive the reader. Next() picks Markup()
 * or Text() by whether the next byte is '<'. Both consume input through Advance(), which counts
 * newlines so every item and error carries its line. Names of open elements are kept on open_ so
 * end tags are matched and an unclosed element is caught at the end. An empty-element tag is
 * pushed like any start tag and queues its end, which the next call delivers and pops. The first
 * Fail() sticks, so every later call returns the same error item.
 */
#include "cli/XmlReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace Halvo::Cli {
namespace {

// The UTF-8 byte-order mark; skipped by the constructor and counted as the document's start when
// the XML declaration is checked.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes 0x80 and up pass as name characters, so multibyte UTF-8 names are accepted without
// decoding them; the cast avoids isalpha on a negative char.
bool IsNameStart(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalpha(byte) != 0 || c == '_' || c == ':' || byte >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsSpace);
}

// Encodes one code point as one to four UTF-8 bytes; for example 0xE9 takes the two-byte branch
// and gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29). Callers pass only codes CharacterReference()
// allowed, so the four-byte branch is reached with at most 0x10FFFF.
void AppendUtf8(std::uint32_t code, std::string& text) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// "#65" or "#x41": a character XML allows; nothing for anything else.
bool CharacterReference(std::string_view reference, std::uint32_t& code) {
  // The reference still holds its '#'. "#x41" gives hex digits "41" and code 65; "#x" or "#" leave
  // no digits, and from_chars accepts no sign or "0x", so "#-5" and "#0x41" fail too.
  const bool hex = reference.size() > 1 && reference[1] == 'x';
  const std::string_view digits = reference.substr(hex ? 2 : 1);
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  const bool whole =
      !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                       (code >= 0x20 && code < 0xD800) || (code >= 0xE000 && code <= 0xFFFD) ||
                       (code >= 0x10000 && code <= 0x10FFFF);
  return whole && allowed;
}

}  // namespace

XmlReader::XmlReader(std::string_view document) : document_(document) {
  // Skipped without a line count, since the mark holds no newline.
  if (StartsWith(kByteOrderMark)) {
    pos_ = kByteOrderMark.size();
  }
}

// Markup() and Text() give kDone for what is not delivered: comments, declarations,
// processing instructions and the space around the root element.
XmlReader::Item XmlReader::Next() {
  if (!error_.empty()) {
    return Error();
  }
  // The end of an empty-element tag, whose start the last call returned; its line is where the tag
  // ended.
  if (pendingEndSet_) {
    pendingEndSet_ = false;
    open_.pop_back();
    return {Kind::kEnd, pendingEnd_, {}, {}, line_};
  }
  // Skipped constructs come back as kDone, so the loop goes on; the line is taken first so an item
  // reports where it began, not where it ended.
  while (pos_ < document_.size()) {
    const int line = line_;
    Item item = document_[pos_] == '<' ? Markup() : Text();
    if (!error_.empty()) {
      return Error();
    }
    if (item.kind != Kind::kDone) {
      item.line = line;
      return item;
    }
  }
  if (!open_.empty()) {
    Fail("<" + open_.back() + "> is not closed");
  } else if (!rootSeen_) {
    Fail("no root element");
  }
  return error_.empty() ? Item{Kind::kDone, {}, {}, {}, line_} : Error();
}

XmlReader::Item XmlReader::Markup() {
  // The declaration is accepted only at offset 0 or right after the mark. The space test keeps
  // "<?xml-stylesheet" a processing instruction rather than a misplaced declaration.
  const bool atStart =
      pos_ == 0 || (pos_ == kByteOrderMark.size() && document_.starts_with(kByteOrderMark));
  if (StartsWith("<?xml") && pos_ + 5 < document_.size() && IsSpace(document_[pos_ + 5])) {
    if (atStart) {
      SkipDeclaration();
    } else {
      Fail("the XML declaration must come first");
    }
  } else if (StartsWith("<?")) {
    SkipUntil("?>", "a processing instruction");
  } else if (StartsWith("<!--")) {
    SkipUntil("-->", "a comment");
  } else if (StartsWith("<![CDATA[")) {
    const std::size_t end = document_.find("]]>", pos_);
    if (open_.empty() || end == std::string_view::npos) {
      Fail(open_.empty() ? "CDATA outside the root element" : "a CDATA section is not closed");
      return {};
    }
    // CDATA is returned as raw bytes, with no entity decoding or control-character check; 9 is the
    // length of "<![CDATA[".
    Item item{Kind::kText, {}, {}, std::string(document_.substr(pos_ + 9, end - pos_ - 9)), 0};
    Advance(end + 3 - pos_);
    return item;
  } else if (StartsWith("<!")) {
    Fail("document type declarations are not accepted");
  } else if (StartsWith("</")) {
    return EndTag();
  } else {
    return StartTag();
  }
  return {};
}

bool XmlReader::SkipDeclaration() {
  Advance(5);
  Attributes pseudo;
  // Pseudo-attributes follow the same quoting rules as attributes. If ReadAttribute() already
  // failed with its own message, that message stays, since Fail() keeps the first.
  for (SkipSpace(); !StartsWith("?>"); SkipSpace()) {
    if (pos_ >= document_.size() || !ReadAttribute(pseudo)) {
      return Fail("the XML declaration is not closed");
    }
  }
  Advance(2);
  for (const auto& [name, value] : pseudo) {
    // Compared in upper case, so "utf-8" passes; a declaration without encoding passes too.
    std::string upper = value;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (name == "encoding" && upper != "UTF-8" && upper != "US-ASCII") {
      return Fail("only UTF-8 files are read, not " + value);
    }
  }
  return true;
}

XmlReader::Item XmlReader::StartTag() {
  Advance(1);
  Item item{Kind::kStart, {}, {}, {}, 0};
  if (!ReadName(item.name)) {
    Fail("a tag without a name");
    return {};
  }
  if (open_.empty() && rootSeen_) {
    Fail("a second root element <" + item.name + ">");
    return {};
  }
  if (open_.size() >= kMaximumDepth) {
    Fail("elements nested deeper than " + std::to_string(kMaximumDepth));
    return {};
  }
  while (true) {
    const std::size_t before = pos_;
    SkipSpace();
    if (StartsWith("/>") || StartsWith(">")) {
      break;
    }
    // pos_ == before means nothing was skipped: an attribute that follows the name or another
    // attribute without space, or a stray byte such as the '/' of "<a/b>", fails here.
    if (pos_ >= document_.size() || pos_ == before || !ReadAttribute(item.attributes)) {
      Fail(pos_ >= document_.size() ? "<" + item.name + "> is not closed"
                                    : "a malformed attribute in <" + item.name + ">");
      return {};
    }
  }
  // Pushed even for an empty element; Next() pops it when it delivers the queued end.
  open_.push_back(item.name);
  rootSeen_ = true;
  if (StartsWith("/>")) {
    pendingEnd_ = item.name;
    pendingEndSet_ = true;
  }
  Advance(StartsWith("/>") ? 2 : 1);
  return item;
}

XmlReader::Item XmlReader::EndTag() {
  Advance(2);
  Item item{Kind::kEnd, {}, {}, {}, 0};
  if (!ReadName(item.name)) {
    Fail("an end tag without a name");
    return {};
  }
  SkipSpace();
  if (!StartsWith(">")) {
    Fail("</" + item.name + " is not closed");
  } else if (open_.empty() || open_.back() != item.name) {
    Fail(open_.empty() ? "</" + item.name + "> without <" + item.name + ">"
                       : "</" + item.name + "> where </" + open_.back() + "> belongs");
  } else {
    Advance(1);
    open_.pop_back();
  }
  return item;
}

XmlReader::Item XmlReader::Text() {
  // find() gives npos when no '<' follows; min() clamps it to the end of the document.
  const std::size_t end = std::min(document_.find('<', pos_), document_.size());
  const std::string_view raw = document_.substr(pos_, end - pos_);
  Item item{Kind::kText, {}, {}, {}, 0};
  // Whitespace around the root is dropped as a kDone item; other text there fails.
  if (open_.empty()) {
    if (!IsBlank(raw)) {
      Fail("text outside the root element");
    }
    Advance(raw.size());
    return {};
  }
  Decode(raw, item.text);
  Advance(raw.size());
  return item;
}

bool XmlReader::SkipUntil(std::string_view end, const char* what) {
  const std::size_t found = document_.find(end, pos_);
  if (found == std::string_view::npos) {
    return Fail(std::string(what) + " is not closed");
  }
  Advance(found + end.size() - pos_);
  return true;
}

// Moves pos_ directly rather than through Advance(): a name holds no newline, so line_ stays
// exact.
bool XmlReader::ReadName(std::string& name) {
  const std::size_t start = pos_;
  if (pos_ >= document_.size() || !IsNameStart(document_[pos_])) {
    return false;
  }
  while (pos_ < document_.size() && IsNameChar(document_[pos_])) {
    ++pos_;
  }
  name.assign(document_.substr(start, pos_ - start));
  return true;
}

bool XmlReader::ReadAttribute(Attributes& attributes) {
  std::string name;
  if (!ReadName(name)) {
    return false;
  }
  SkipSpace();
  if (!StartsWith("=")) {
    return Fail("attribute " + name + " has no value");
  }
  Advance(1);
  SkipSpace();
  const char quote = pos_ < document_.size() ? document_[pos_] : '\0';
  // Searching from pos_ + 1 finds the closing quote of the same kind, so "it's" inside double
  // quotes is allowed.
  const std::size_t end = document_.find(quote, pos_ + 1);
  if ((quote != '"' && quote != '\'') || end == std::string_view::npos) {
    return Fail("the value of attribute " + name + " is not quoted");
  }
  const std::string_view raw = document_.substr(pos_ + 1, end - pos_ - 1);
  std::string value;
  if (raw.find('<') != std::string_view::npos || !Decode(raw, value)) {
    return Fail("the value of attribute " + name + " is malformed");
  }
  // Every tab, newline and carriage return in the decoded value becomes a space, including those
  // written as character references.
  std::replace_if(value.begin(), value.end(), IsSpace, ' ');
  if (std::any_of(attributes.begin(), attributes.end(),
                  [&](const auto& attribute) { return attribute.first == name; })) {
    return Fail("attribute " + name + " is given twice");
  }
  attributes.emplace_back(std::move(name), std::move(value));
  Advance(end + 1 - pos_);
  return true;
}

bool XmlReader::Decode(std::string_view raw, std::string& text) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    // Only raw bytes are checked here; a control character written as a reference is refused by
    // CharacterReference() instead.
    if (byte < 0x20 && !IsSpace(raw[i])) {
      return Fail("a control character (" + std::to_string(byte) + ")");
    }
    if (raw[i] != '&') {
      text += raw[i];
      continue;
    }
    // The entity runs to the next ';'. With "&amp;lt;", "amp" gives '&', and i jumps past the ';',
    // so the text reads "&lt;".
    const std::size_t end = raw.find(';', i);
    if (end == std::string_view::npos) {
      return Fail("an & that begins no entity");
    }
    const std::string_view entity = raw.substr(i + 1, end - i - 1);
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    const auto* predefined = std::find_if(std::begin(kPredefined), std::end(kPredefined),
                                          [&](const auto& p) { return p.first == entity; });
    std::uint32_t code = 0;
    if (predefined != std::end(kPredefined)) {
      text += predefined->second;
    } else if (entity.starts_with('#') && CharacterReference(entity, code)) {
      AppendUtf8(code, text);
    } else {
      // Cut to 20 characters so a long run before a distant ';' does not flood the message.
      return Fail("unknown entity &" + std::string(entity.substr(0, 20)) + ";");
    }
    i = end;
  }
  return true;
}

bool XmlReader::Fail(std::string message) {
  if (error_.empty()) {
    error_ = std::move(message);
    errorLine_ = line_;
  }
  return false;
}

XmlReader::Item XmlReader::Error() {
  return {Kind::kError, {}, {}, error_, errorLine_};
}

bool XmlReader::StartsWith(std::string_view prefix) const {
  return document_.substr(pos_).starts_with(prefix);
}

// Clamps to the end and counts the newlines crossed; every move of pos_ except in ReadName() goes
// through here, which keeps line_ right.
void XmlReader::Advance(std::size_t count) {
  const std::size_t end = std::min(pos_ + count, document_.size());
  line_ += static_cast<int>(std::count(document_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                       document_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
  pos_ = end;
}

void XmlReader::SkipSpace() {
  std::size_t end = pos_;
  while (end < document_.size() && IsSpace(document_[end])) {
    ++end;
  }
  Advance(end - pos_);
}

}  // namespace Halvo::Cli

/*
 * Reads an XML property list into a tree of PropertyListValue with a small recursive parser.
 * parsePropertyList finds where the list starts, document() takes the plist element, and
 * parseValue builds the one value in it, calling itself for the items of dictionaries and arrays.
 * They all move a single position forward through the text, so the calls must follow the order of
 * the markup. A failure at any depth returns none all the way up, so a caller does not get part of
 * a list.
 */
#include "host/doctor/PropertyList.h"

#include <array>
#include <charconv>
#include <utility>

namespace skiffwise {

namespace {

// Far deeper than any bundle's property list; a bound for hostile input.
constexpr int kDeepest = 64;

// A tag without its attributes: "</dict>" sets closing, "<true/>" sets empty. The name is a view
// into the parsed text.
struct Tag {
  std::string_view name;
  bool closing = false;
  bool empty = false;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Holds a view and not a copy, so the text must outlive the parser; the values it returns own
// their strings.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // What follows "</plist>" is not looked at, so further output after the list does no harm.
  std::optional<PropertyListValue> document() {
    skipMarkup();
    const auto open = tag();
    if (!open || open->closing || open->empty || open->name != "plist") return std::nullopt;
    auto value = parseValue(0);
    if (!value || !closes("plist")) return std::nullopt;
    return value;
  }

 private:
  // White space, declarations, processing instructions and comments.
  void skipMarkup() {
    while (true) {
      while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
      const auto rest = text_.substr(pos_);
      std::string_view end;
      if (rest.starts_with("<?")) {
        end = "?>";
      } else if (rest.starts_with("<!--")) {
        // Tried before the plain "<!", which a comment also starts with: a ">" inside the comment
        // would otherwise end it too early.
        end = "-->";
      } else if (rest.starts_with("<!")) {
        end = ">";
      } else {
        return;
      }
      // Markup without its end uses up the rest of the text, so the next tag() finds nothing and
      // the parse fails.
      const auto found = text_.find(end, pos_ + 2);
      pos_ = found == std::string_view::npos ? text_.size() : found + end.size();
    }
  }

  std::optional<Tag> tag() {
    if (pos_ >= text_.size() || text_[pos_] != '<') return std::nullopt;
    const auto end = text_.find('>', pos_);
    if (end == std::string_view::npos) return std::nullopt;
    auto inside = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    Tag found;
    if (inside.starts_with('/')) {
      found.closing = true;
      inside.remove_prefix(1);
    }
    // The slash is cut before the name is measured, else "<true/>" would be named "true/".
    if (inside.ends_with('/')) {
      found.empty = true;
      inside.remove_suffix(1);
    }
    // The name ends at the first white space, so a plist tag with a version attribute is still
    // named "plist".
    std::size_t length = 0;
    while (length < inside.size() && !isSpace(inside[length])) ++length;
    found.name = inside.substr(0, length);
    if (found.name.empty()) return std::nullopt;
    return found;
  }

  bool closes(std::string_view name) {
    skipMarkup();
    const auto found = tag();
    return found && found->closing && found->name == name;
  }

  // Whether the next tag closes name; it is consumed only then.
  bool atClose(std::string_view name) {
    skipMarkup();
    if (!text_.substr(pos_).starts_with("</")) return false;
    return closes(name);
  }

  // Character data up to the next tag, its references decoded. A numeric
  // reference beyond ASCII is kept as written: no value we compare has one.
  std::optional<std::string> characters() {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{
        {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
    // White space is kept as part of the value. Text that runs out before a tag is returned as
    // well; the caller's closes() then fails.
    std::string text;
    while (pos_ < text_.size() && text_[pos_] != '<') {
      if (text_[pos_] != '&') {
        text += text_[pos_++];
        continue;
      }
      const auto end = text_.find(';', pos_);
      if (end == std::string_view::npos) return std::nullopt;
      const auto name = text_.substr(pos_ + 1, end - pos_ - 1);
      const auto reference = text_.substr(pos_, end - pos_ + 1);
      // The position moves past the whole reference, so nothing is decoded twice: "&amp;lt;" gives
      // "&lt;".
      pos_ = end + 1;
      bool known = false;
      for (const auto& [entity, character] : kNamed) {
        if (name == entity) {
          text += character;
          known = true;
        }
      }
      if (known) continue;
      if (!name.starts_with('#')) return std::nullopt;
      const bool hex = name.starts_with("#x");
      const auto digits = name.substr(hex ? 2 : 1);
      unsigned code = 0;
      const auto [last, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      // from_chars stops at the first character that is no digit, so "#6z" leaves last short of
      // the end; a number too large for code sets error.
      if (error != std::errc() || last != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
      // "&#x41;" gives "A", while "&#0;" stays as its four characters and puts no null byte into
      // the text.
      if (code > 0 && code < 0x80) {
        text += static_cast<char>(code);
      } else {
        text += reference;
      }
    }
    return text;
  }

  std::optional<PropertyListValue> parseValue(int depth) {
    // The outermost value has depth 0, so depth 64 is still read and 65 fails, which bounds the
    // recursion.
    if (depth > kDeepest) return std::nullopt;
    skipMarkup();
    const auto open = tag();
    if (!open || open->closing) return std::nullopt;
    PropertyListValue value;
    const auto name = open->name;
    if (name == "dict" || name == "array") {
      const bool dictionary = name == "dict";
      value.kind = dictionary ? PropertyListValue::Kind::dictionary : PropertyListValue::Kind::array;
      if (open->empty) return value;
      // keys[i] belongs to values[i]: a turn adds one of each or gives up the whole list. An array
      // leaves keys empty.
      while (!atClose(name)) {
        if (dictionary) {
          auto key = keyText();
          if (!key) return std::nullopt;
          value.keys.push_back(std::move(*key));
        }
        auto item = parseValue(depth + 1);
        if (!item) return std::nullopt;
        value.values.push_back(std::move(*item));
      }
      return value;
    }
    if (name == "true" || name == "false") {
      value.kind = PropertyListValue::Kind::boolean;
      value.boolean = name == "true";
      if (open->empty || closes(name)) return value;
      return std::nullopt;
    }
    if (name != "string" && name != "integer" && name != "real" && name != "date" && name != "data") {
      return std::nullopt;
    }
    const bool isString = name == "string";
    value.kind = isString ? PropertyListValue::Kind::string : PropertyListValue::Kind::other;
    std::string text;
    if (!open->empty) {
      auto read = characters();
      if (!read || !closes(name)) return std::nullopt;
      text = std::move(*read);
    }
    // For the other kinds only the type is kept: "<integer>5</integer>" gives the text "integer".
    // Its characters still had to be read to reach the closing tag.
    value.text = isString ? std::move(text) : std::string(name);
    return value;
  }

  std::optional<std::string> keyText() {
    skipMarkup();
    const auto open = tag();
    if (!open || open->closing || open->name != "key") return std::nullopt;
    if (open->empty) return std::string();
    auto text = characters();
    if (!text || !closes("key")) return std::nullopt;
    return text;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Null stands both for an absent key and for a value that is no dictionary. Of duplicate keys the
// first counts. The pointer leads into values, so it lasts only while this value lives and is not
// changed.
const PropertyListValue* PropertyListValue::member(std::string_view key) const {
  if (kind != Kind::dictionary) return nullptr;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &values[i];
  }
  return nullptr;
}

std::optional<PropertyListValue> parsePropertyList(std::string_view text) {
  // Passes over whatever stands before the list. "<plist" is searched for only when there is no
  // "<?xml" anywhere in the text.
  auto start = text.find("<?xml");
  if (start == std::string_view::npos) start = text.find("<plist");
  if (start == std::string_view::npos) return std::nullopt;
  return Parser(text.substr(start)).document();
}

}  // namespace skiffwise

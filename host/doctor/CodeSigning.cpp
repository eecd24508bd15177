/*
 * Reads what codesign prints about a signature: its identifier and flags, its entitlements, and a
 * warning that those will be ignored. Entitlements are tried as an XML property list first;
 * failing that, the bracketed text is cut into lines with their indentation, and BracketParser
 * builds nested values from them by recursive descent. Text that does not fit the form gives no
 * value at all, not a partial one. The line views point into the caller's output, and the parser
 * copies them into strings as it builds the result.
 */
#include "host/doctor/CodeSigning.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/doctor/Tools.h"

namespace skiffwise {

namespace {

constexpr std::uint64_t kRuntimeFlag = 0x10000;

// Far deeper than any entitlements; a bound for hostile input.
constexpr int kDeepest = 64;

// One line of the bracketed form: "<tabs>[Tag] text".
struct BracketLine {
  // The count of blanks and tabs before the "[". Only comparisons between lines matter, not the
  // width of a step.
  std::size_t depth = 0;
  std::string_view tag;
  std::string_view text;
};

// Splits "\t\t[Bool] true" into depth 2, tag "Bool" and text "true". One space after the bracket
// is dropped and any more belong to the text; a line that does not start with a bracketed tag
// gives none.
std::optional<BracketLine> bracketLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const auto open = line.find_first_not_of(" \t");
  if (open == std::string_view::npos || line[open] != '[') return std::nullopt;
  const auto close = line.find(']', open);
  if (close == std::string_view::npos) return std::nullopt;
  auto text = line.substr(close + 1);
  if (text.starts_with(' ')) text.remove_prefix(1);
  return BracketLine{open, line.substr(open + 1, close - open - 1), text};
}

// Reads the lines once, from front to back, with at_ as the shared position. value and members
// call each other, and both leave at_ just behind what they consumed; after a failure the position
// means nothing, so a parser serves for one parse.
class BracketParser {
 public:
  explicit BracketParser(std::vector<BracketLine> lines) : lines_(std::move(lines)) {}

  // The dictionary that every line makes up, as macOS 26 prints its
  // members without a "[Dict]" above them.
  std::optional<PropertyListValue> implicitDictionary() {
    return members(PropertyListValue::Kind::dictionary, std::nullopt, 0);
  }

  std::optional<PropertyListValue> value(int nesting) {
    // Checked on each entry, so it also ends the recursion between value and members: nesting 64
    // is still read, 65 fails the whole parse.
    if (nesting > kDeepest || at_ >= lines_.size()) return std::nullopt;
    const BracketLine line = lines_[at_++];
    PropertyListValue value;
    if (line.tag == "Dict") return members(PropertyListValue::Kind::dictionary, line.depth, nesting);
    if (line.tag == "Array") return members(PropertyListValue::Kind::array, line.depth, nesting);
    if (line.tag == "Bool") {
      // Other text is refused rather than read as false, which would invent a setting.
      if (line.text != "true" && line.text != "false") return std::nullopt;
      value.kind = PropertyListValue::Kind::boolean;
      value.boolean = line.text == "true";
      return value;
    }
    // members consumes these two tags itself, so meeting one here means that a value is absent.
    if (line.tag == "Key" || line.tag == "Value") return std::nullopt;
    // An unknown tag is kept as a value of kind other, with the tag as its text. The key above it
    // thus stays visible to the checks instead of spoiling the parse.
    value.kind = line.tag == "String" ? PropertyListValue::Kind::string : PropertyListValue::Kind::other;
    value.text = line.tag == "String" ? std::string(line.text) : std::string(line.tag);
    return value;
  }

 private:
  // The lines deeper than depth, or every line without one, as the members
  // of a dictionary or the items of an array.
  std::optional<PropertyListValue> members(PropertyListValue::Kind kind, std::optional<std::size_t> depth,
                                           int nesting) {
    PropertyListValue value;
    value.kind = kind;
    while (deeperThan(depth)) {
      if (kind == PropertyListValue::Kind::dictionary) {
        // A member takes three steps: "[Key]" at some depth, "[Value]" at the same depth, and the
        // value itself deeper than that. With "[Dict]" at depth 0 these are depths 1, 1 and 2.
        // Asking deeperThan before each read also guards against running past the last line.
        const BracketLine key = lines_[at_++];
        if (key.tag != "Key" || !deeperThan(depth)) return std::nullopt;
        const BracketLine holder = lines_[at_++];
        if (holder.tag != "Value" || holder.depth != key.depth || !deeperThan(holder.depth))
          return std::nullopt;
        value.keys.emplace_back(key.text);
      }
      auto item = this->value(nesting + 1);
      if (!item) return std::nullopt;
      value.values.push_back(std::move(*item));
    }
    return value;
  }

  // False at the end of the lines, whatever the depth, which is what ends the loop in members.
  bool deeperThan(std::optional<std::size_t> depth) const {
    return at_ < lines_.size() && (!depth || lines_[at_].depth > *depth);
  }

  std::vector<BracketLine> lines_;
  std::size_t at_ = 0;
};

// The bracketed form from its "[Dict]" on, or from its first "[Key]" where
// no "[Dict]" heads it; lines before it (codesign's "Executable=") are not
// part of it.
std::optional<PropertyListValue> bracketedPropertyList(std::string_view output) {
  std::vector<BracketLine> lines;
  while (!output.empty()) {
    const auto end = output.find('\n');
    const auto line = bracketLine(output.substr(0, end));
    // Collecting starts at the first "[Dict]" or "[Key]"; from then on each bracketed line counts,
    // whatever its tag.
    if (line && (!lines.empty() || line->tag == "Dict" || line->tag == "Key")) {
      lines.push_back(*line);
    } else if (!lines.empty() && !firstLine(output.substr(0, end)).empty()) {
      return std::nullopt;
    }
    // Needed before the step below: npos + 1 wraps to 0, so nothing would be removed and the loop
    // would not end.
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  if (lines.empty()) return std::nullopt;
  // Read before the lines are moved into the parser, which leaves the vector without them.
  const bool implicit = lines.front().tag == "Key";
  BracketParser parser(std::move(lines));
  return implicit ? parser.implicitDictionary() : parser.value(0);
}

}  // namespace

std::optional<PropertyListValue> entitlementsIn(std::string_view output) {
  if (auto xml = parsePropertyList(output)) return xml;
  return bracketedPropertyList(output);
}

std::optional<std::string> ignoredEntitlementsWarning(std::string_view errors) {
  for (const auto& line : linesOf(errors)) {
    // Only the search ignores case; the line is returned as codesign wrote it.
    const auto lower = inLowerCase(line);
    if (lower.find("invalid entitlements") != std::string::npos ||
        lower.find("ignore these entitlements") != std::string::npos)
      return line;
  }
  return std::nullopt;
}

bool SigningDetails::runtime() const {
  if (!flags) return false;
  std::string_view shown = *flags;
  const auto open = shown.find('(');
  if (open != std::string_view::npos) {
    // Names, where shown, decide alone: "0x10002(adhoc,runtime)" is split at its comma and the
    // second name matches, while "0x2(adhoc)" gives false without a look at the bits.
    auto names = shown.substr(open + 1, shown.find(')', open) - open - 1);
    while (!names.empty()) {
      const auto comma = names.find(',');
      if (firstLine(names.substr(0, comma)) == "runtime") return true;
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
    return false;
  }
  if (!shown.starts_with("0x")) return false;
  std::uint64_t bits = 0;
  // Starts behind "0x", since from_chars takes no such prefix even in base 16. A value too large
  // for 64 bits sets error and counts as no runtime.
  const auto [end, error] = std::from_chars(shown.data() + 2, shown.data() + shown.size(), bits, 16);
  return error == std::errc() && (bits & kRuntimeFlag) != 0;
}

SigningDetails signingDetailsIn(std::string_view output) {
  constexpr std::string_view kIdentifier = "Identifier=";
  constexpr std::string_view kFlags = "flags=";
  SigningDetails details;
  for (const std::string_view line : linesOf(output)) {
    // Matched at the start of the line, so "TeamIdentifier=" is not taken for it. The first match
    // wins, here and for the flags.
    if (line.starts_with(kIdentifier) && !details.identifier) {
      details.identifier = std::string(line.substr(kIdentifier.size()));
    } else if (line.starts_with("CodeDirectory") && !details.flags) {
      const auto at = line.find(kFlags);
      if (at != std::string_view::npos) {
        const auto value = line.substr(at + kFlags.size());
        // Cut at the next blank: "flags=0x10000(runtime) hashes=..." gives "0x10000(runtime)".
        details.flags = std::string(value.substr(0, value.find_first_of(" \t")));
      }
    }
  }
  return details;
}

}  // namespace skiffwise

#include "tools/finder/MenuPrinting.h"

#include "exchange/JsonWriter.h"

namespace skiffwise::finder {

namespace {

// A title can neither start a line of its own nor drive the terminal:
// control characters (C0, DEL and C1) are shown as \u{..}, and so the
// backslash itself is doubled.
void appendShown(std::string& out, std::string_view title) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto appendEscape = [&out](unsigned code) {
    out += "\\u{";
    if (code >= 0x10) out += kDigits[code >> 4];
    out += kDigits[code & 0xF];
    out += '}';
  };
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto byte = static_cast<unsigned char>(title[i]);
    if (byte < 0x20 || byte == 0x7F) {
      appendEscape(byte);
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(title[i + 1]) <= 0x9F) {
      appendEscape(static_cast<unsigned char>(title[++i]));
    } else {
      out += static_cast<char>(byte);
    }
  }
}

void appendTree(std::string& out, const StandInMenu& menu, std::size_t depth) {
  for (const auto& item : menu.items) {
    out.append(depth * 2, ' ');
    if (item->separator) {
      out += "--------\n";
      continue;
    }
    if (item->title.empty()) {
      out += "(untitled)";
    } else {
      appendShown(out, item->title);
    }
    if (item->tagValue) out += "  [tag " + std::to_string(*item->tagValue) + "]";
    if (item->action == Action::destinationChosen) out += "  -> destinationChosen:";
    out += '\n';
    if (item->submenu) appendTree(out, *item->submenu, depth + 1);
  }
}

void appendString(std::string& out, std::string_view text) {
  // Titles come from a validated document, so they always encode.
  if (!appendJsonString(out, text)) out += "null";
}

void appendJson(std::string& out, const StandInMenu& menu) {
  out += "{\"title\":";
  appendString(out, menu.title);
  out += ",\"items\":[";
  bool first = true;
  for (const auto& item : menu.items) {
    if (!first) out += ',';
    first = false;
    if (item->separator) {
      out += "{\"separator\":true}";
      continue;
    }
    out += "{\"title\":";
    appendString(out, item->title);
    out += ",\"image\":";
    if (const auto* image = dynamic_cast<const StandInImage*>(item->image.get())) {
      appendString(out, image->identity);
    } else {
      out += "null";
    }
    out += ",\"action\":";
    out += item->action == Action::destinationChosen ? "\"destinationChosen:\"" : "null";
    out += ",\"target\":";
    out += item->targetSet ? "true" : "false";
    out += ",\"tag\":";
    out += item->tagValue ? std::to_string(*item->tagValue) : "null";
    out += ",\"keyEquivalent\":";
    appendString(out, item->keyEquivalent);
    out += ",\"submenu\":";
    if (item->submenu) {
      appendJson(out, *item->submenu);
    } else {
      out += "null";
    }
    out += '}';
  }
  out += "]}";
}

}  // namespace

std::string shownTitle(std::string_view title) {
  std::string out;
  appendShown(out, title);
  return out;
}

std::string menuAsTree(const StandInMenu& menu) {
  std::string out;
  appendTree(out, menu, 0);
  return out;
}

std::string menuAsJson(const StandInMenu& menu) {
  std::string out;
  appendJson(out, menu);
  out += '\n';
  return out;
}

}  // namespace skiffwise::finder

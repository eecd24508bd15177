#include "tools/finder/MenuPrinting.h"

#include "exchange/JsonWriter.h"
#include "exchange/PrintableText.h"

namespace skiffwise::finder {

namespace {

void appendTree(std::string& out, const StandInMenu& menu, std::size_t depth) {
  for (const auto& item : menu.items) {
    // Two spaces a level: an item two submenus down has depth 2 and starts after four spaces.
    out.append(depth * 2, ' ');
    if (item->separator) {
      out += "--------\n";
      continue;
    }
    if (item->title.empty()) {
      out += "(untitled)";
    } else {
      out += printableText(item->title);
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
    // The comma goes in front of every item but the first, so the early continue for separators
    // cannot lose one.
    if (!first) out += ',';
    first = false;
    if (item->separator) {
      out += "{\"separator\":true}";
      continue;
    }
    out += "{\"title\":";
    appendString(out, item->title);
    out += ",\"image\":";
    // An item without an image gives a null pointer here, and so does an image of another class;
    // both print as null.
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

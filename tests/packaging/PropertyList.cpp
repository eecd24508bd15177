/*
 * Parses a property list with libxml2 and flattens it into a map from path to value.
 * readPropertyList checks that the root is a plist with exactly one element, then flatten walks
 * down from it with the path so far. Anything unexpected makes the whole reading fail, so a caller
 * never gets a partly filled list.
 */
#include "tests/packaging/PropertyList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string_view>
#include <vector>

namespace skiffwise {

namespace {

// The view points into the node, so it is good only while the document lives.
std::string_view nameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// libxml2 returns a copy here that the caller must release with xmlFree.
std::string textOf(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// The elements within node; none when text other than white space stands
// between them.
std::optional<std::vector<xmlNode*>> elementsIn(xmlNode* node) {
  std::vector<xmlNode*> elements;
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      elements.push_back(child);
    } else if (child->type != XML_COMMENT_NODE && !(child->type == XML_TEXT_NODE && xmlIsBlankNode(child))) {
      return std::nullopt;
    }
  }
  return elements;
}

// True for an element with no children, so an empty string element is read as "string:". Comments
// and CDATA sections make it false.
bool onlyText(const xmlNode* node) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_TEXT_NODE) return false;
  }
  return true;
}

std::string below(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "/" + key;
}

// emplace reports false when the path is already taken, which is how a repeated dictionary key
// fails the reading.
bool flatten(xmlNode* value, const std::string& path, PropertyList& list) {
  const std::string_view name = nameOf(value);
  if (name == "string") return onlyText(value) && list.emplace(path, "string:" + textOf(value)).second;
  if (name == "true" || name == "false") return value->children == nullptr && list.emplace(path, name).second;
  const auto elements = elementsIn(value);
  // The container's own entry goes in before its contents, so an empty array or dictionary still
  // shows in the list.
  if (!elements || (name != "array" && name != "dict") || !list.emplace(path, name).second) return false;
  if (name == "array") {
    for (std::size_t i = 0; i < elements->size(); ++i) {
      if (!flatten((*elements)[i], below(path, std::to_string(i)), list)) return false;
    }
    return true;
  }
  // Keys and values alternate, so an odd count means one lacks its partner.
  if (elements->size() % 2 != 0) return false;
  for (std::size_t i = 0; i < elements->size(); i += 2) {
    xmlNode* key = (*elements)[i];
    if (nameOf(key) != "key" || !onlyText(key)) return false;
    if (!flatten((*elements)[i + 1], below(path, textOf(key)), list)) return false;
  }
  return true;
}

}  // namespace

std::optional<PropertyList> readPropertyList(const std::string& file) {
  // XML_PARSE_NONET keeps the parser from fetching a DTD named in the file over the network.
  const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
  if (!document) return std::nullopt;
  xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr || nameOf(root) != "plist") return std::nullopt;
  const auto elements = elementsIn(root);
  PropertyList list;
  if (!elements || elements->size() != 1 || !flatten(elements->front(), "", list)) return std::nullopt;
  return list;
}

}  // namespace skiffwise

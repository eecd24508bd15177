/*
 * Writes a MoveRequest as compact JSON, appending fixed names and punctuation around texts that
 * appendJsonString escapes, and stops at the first text it refuses.
 */
#include "exchange/JsonWriter.h"
#include "exchange/MoveRequest.h"

namespace skiffwise {

bool appendMoveRequestMembers(std::string& out, const MoveRequest& request) {
  out += "\"op\":";
  if (!appendJsonString(out, request.op)) return false;
  out += ",\"dest\":";
  if (!appendJsonString(out, request.dest)) return false;
  out += ",\"sources\":[";
  for (std::size_t i = 0; i < request.sources.size(); ++i) {
    // No sources give [], two give ["a","b"].
    if (i > 0) out += ',';
    if (!appendJsonString(out, request.sources[i])) return false;
  }
  out += ']';
  return true;
}

std::optional<std::string> writeMoveRequest(const MoveRequest& request) {
  std::string out = "{";
  // The partly written text is local and is dropped here.
  if (!appendMoveRequestMembers(out, request)) return std::nullopt;
  out += '}';
  return out;
}

}  // namespace skiffwise

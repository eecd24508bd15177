/*
 * Builds the text piece by piece in one local string, which is dropped whole as soon as one member
 * cannot be encoded.
 */
#include "exchange/JsonWriter.h"
#include "exchange/MoveRequest.h"

namespace skiffwise {

std::optional<std::string> writeMoveRequest(const MoveRequest& request) {
  std::string out = "{\"op\":";
  if (!appendJsonString(out, request.op)) return std::nullopt;
  out += ",\"dest\":";
  if (!appendJsonString(out, request.dest)) return std::nullopt;
  out += ",\"sources\":[";
  for (std::size_t i = 0; i < request.sources.size(); ++i) {
    // No comma before the first; no sources give [].
    if (i > 0) out += ',';
    if (!appendJsonString(out, request.sources[i])) return std::nullopt;
  }
  out += "]}";
  return out;
}

}  // namespace skiffwise

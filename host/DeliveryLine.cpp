/*
 * Builds one request's JSON object, piece by piece, in the caller's string.
 */
#include "host/DeliveryLine.h"

#include "exchange/JsonWriter.h"

namespace skiffwise {

bool composeDeliveryLine(std::string& line, const TakenRequest& taken) {
  line.assign("{\"file\":");
  // On false, line is left holding a partial object.
  if (!appendJsonString(line, taken.name)) return false;
  line += ',';
  if (!appendMoveRequestMembers(line, taken.request)) return false;
  line += "}\n";
  return true;
}

}  // namespace skiffwise

#pragma once

#include <string>

#include "host/RequestTaker.h"

namespace skiffwise {

// The line that take prints for a request, with its line feed,
// {"file":"<name>","op":...,"dest":...,"sources":[...]}, composed in line,
// whose room serves the next request again: false when a text is not
// UTF-8, which the strict reader lets through none of.
[[nodiscard]] bool composeDeliveryLine(std::string& line, const TakenRequest& taken);

}  // namespace skiffwise

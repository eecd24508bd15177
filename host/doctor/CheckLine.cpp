#include "host/doctor/CheckLine.h"

#include <utility>

namespace skiffwise {

CheckLine okLine(std::string what, std::string why) {
  return {CheckLine::Verdict::ok, std::move(what), std::move(why), {}, {}};
}

CheckLine failLine(std::string what, std::string why, std::string mend) {
  return {CheckLine::Verdict::fail, std::move(what), std::move(why), std::move(mend), {}};
}

CheckLine skipLine(std::string what, std::string why) {
  return {CheckLine::Verdict::skip, std::move(what), std::move(why), {}, {}};
}

std::string formatCheckLine(const CheckLine& line) {
  std::string text;
  switch (line.verdict) {
    case CheckLine::Verdict::ok:
      text = "ok: " + line.what;
      if (!line.why.empty()) text += ": " + line.why;
      break;
    case CheckLine::Verdict::fail:
      text = "fail: " + line.what + ": " + line.why + "; " + line.mend;
      break;
    case CheckLine::Verdict::skip:
      text = "skip: " + line.what + ": " + line.why;
      break;
  }
  text += "\n";
  for (const auto& detail : line.details) text += "    " + detail + "\n";
  return text;
}

}  // namespace skiffwise

/*
 * Makes the outcomes of checks and turns them into text. The three makers settle which fields a
 * verdict fills: only a failure gets a mend, and details start empty. formatCheckLine puts the
 * texts through printableText before joining them.
 */
#include "host/doctor/CheckLine.h"

#include <utility>

#include "exchange/PrintableText.h"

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
  const char* prefix = line.verdict == CheckLine::Verdict::ok     ? "ok: "
                       : line.verdict == CheckLine::Verdict::fail ? "fail: "
                                                                  : "skip: ";
  std::string text = prefix + printableText(line.what) + ": " + printableText(line.why);
  // A failure with what "signature", why "w" and mend "m" reads "fail: signature: w; m"; under
  // another verdict a mend is not printed.
  if (line.verdict == CheckLine::Verdict::fail) text += "; " + printableText(line.mend);
  text += "\n";
  for (const auto& detail : line.details) text += "    " + printableText(detail) + "\n";
  return text;
}

}  // namespace skiffwise

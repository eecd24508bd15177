/*
 * Runs outside tools under a time limit and words their outcomes as check lines. Tools::run hands
 * back a ProgramResult for a tool that exited, even with a non-zero status, so its caller must
 * test that status and can pass a bad one to toolFailed. That goes through complaintLine and
 * complaintOf, which split the captured output with linesOf. The text helpers keep no state.
 */
#include "host/doctor/Tools.h"

#include <utility>

namespace skiffwise {

namespace {

// A space, a quote, $, * or a byte outside ASCII is not plain, and one such character makes quoted
// wrap the whole argument.
bool isPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_./=:,+@%").find(c) != std::string_view::npos;
}

std::string quoted(const std::string& arg) {
  // An empty argument needs quotes too, or it would vanish from the command.
  bool plain = !arg.empty();
  for (const char c : arg) plain = plain && isPlain(c);
  if (plain) return arg;
  std::string text = "'";
  // Nothing can be escaped inside single quotes, so each one closes the text, adds \' and opens it
  // again: it's becomes 'it'\''s'.
  for (const char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

const char* const kByHand = "run it by hand to see why";

}  // namespace

std::variant<ProgramResult, CheckLine> Tools::run(const std::vector<std::string>& argv,
                                                  const std::string& what) const {
  auto result = runner.run(argv, limit);
  using Ending = ProgramResult::Ending;
  switch (result.ending) {
    case Ending::exited:
      return result;
    case Ending::notFound:
      return skipLine(what, argv.front() + " not installed");
    case Ending::timedOut:
      // Rounded up: a limit of 1500 ms reads 2 s, and one of 200 ms reads 1 s, not 0 s.
      return failLine(what,
                      commandText(argv) + " did not finish within " +
                          std::to_string(std::chrono::ceil<std::chrono::seconds>(limit).count()) + " s",
                      kByHand);
    case Ending::signalled:
    case Ending::failed:
      break;
  }
  return failLine(what, commandText(argv) + ": " + result.reason, kByHand);
}

std::string commandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& arg : argv) {
    // quoted never gives empty text, so text is empty only before the first argument.
    if (!text.empty()) text += ' ';
    text += quoted(arg);
  }
  return text;
}

std::string inLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::vector<std::string> linesOf(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    const auto first = line.find_first_not_of(kSpace);
    if (first != std::string_view::npos) {
      line.remove_prefix(first);
      // A character was found above, so the search from the end finds one too.
      lines.emplace_back(line.substr(0, line.find_last_not_of(kSpace) + 1));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string firstLine(std::string_view text) {
  auto lines = linesOf(text);
  return lines.empty() ? std::string() : std::move(lines.front());
}

std::vector<std::string> complaintOf(const ProgramResult& result) {
  auto lines = linesOf(result.err);
  return lines.empty() ? linesOf(result.out) : lines;
}

CheckLine complaintLine(std::string what, const std::string& lead, const ProgramResult& result,
                        std::string mend) {
  const auto said = complaintOf(result);
  const std::string first = said.empty() ? "no word of why" : said.front();
  auto line = failLine(std::move(what), lead.empty() ? first : lead + ": " + first, std::move(mend));
  // The first line is already in the message; without the test, begin() + 1 would pass the end of
  // an empty list.
  if (!said.empty()) line.details.assign(said.begin() + 1, said.end());
  return line;
}

CheckLine toolFailed(const std::string& what, const std::vector<std::string>& argv,
                     const ProgramResult& result) {
  return complaintLine(what, commandText(argv) + " exited with " + std::to_string(result.exitStatus), result,
                       kByHand);
}

}  // namespace skiffwise

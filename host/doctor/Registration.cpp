#include "host/doctor/Registration.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

namespace skiffwise {

namespace {

const char* const kWhat = "registration";

bool isIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Whether line names identifier as a whole, not as the start of another.
bool names(std::string_view line, std::string_view identifier) {
  for (auto at = line.find(identifier); at != std::string_view::npos; at = line.find(identifier, at + 1)) {
    const auto after = at + identifier.size();
    const bool startsHere = at == 0 || !isIdentifierCharacter(line[at - 1]);
    if (startsHere && (after == line.size() || !isIdentifierCharacter(line[after]))) return true;
  }
  return false;
}

// The registration now, or the line that says why it cannot be known.
std::variant<Registration, CheckLine> lookUp(const std::string& identifier, const Tools& tools) {
  const std::vector<std::string> argv{"pluginkit", "-m", "-i", identifier};
  auto ran = tools.run(argv, kWhat);
  if (auto* line = std::get_if<CheckLine>(&ran)) return std::move(*line);
  const auto& result = std::get<ProgramResult>(ran);
  if (!result.succeeded()) return toolFailed(kWhat, argv, result);
  return registrationIn(result.out, identifier);
}

// The command that mends state, if there is one.
std::optional<std::vector<std::string>> mendOf(Registration::State state,
                                               const std::optional<std::string>& bundle,
                                               const std::string& identifier) {
  if (state == Registration::State::disabled)
    return std::vector<std::string>{"pluginkit", "-e", "use", "-i", identifier};
  if (state == Registration::State::notRegistered && bundle)
    return std::vector<std::string>{"pluginkit", "-a", *bundle};
  return std::nullopt;
}

CheckLine lineOf(const Registration& found, const std::optional<std::string>& bundle,
                 const std::string& identifier, const std::vector<std::string>& applied) {
  std::string done;
  for (const auto& command : applied) done += (done.empty() ? "" : ", then ") + command;
  const std::string after = done.empty() ? "" : " after " + done;
  const auto mend = mendOf(found.state, bundle, identifier);
  const std::string mendText = mend ? "run " + commandText(*mend) + ", or skiffwise-host doctor --fix" : "";
  switch (found.state) {
    case Registration::State::enabled:
      return okLine(kWhat, identifier + " is registered and enabled" + after);
    case Registration::State::disabled:
      return failLine(kWhat, identifier + " is registered but disabled" + after, mendText);
    case Registration::State::notRegistered:
      return failLine(
          kWhat, identifier + " is not registered" + after,
          mend ? mendText
               : "install the host application in /Applications, or name the bundle with --bundle");
    case Registration::State::other:
      break;
  }
  return failLine(
      kWhat, "pluginkit shows it neither enabled (+) nor disabled (-): " + found.line,
      "run pluginkit -m -v -i " + identifier + " to see every copy registered, and remove the others");
}

}  // namespace

Registration registrationIn(std::string_view output, std::string_view identifier) {
  Registration found;
  while (!output.empty()) {
    const auto end = output.find('\n');
    const auto line = output.substr(0, end);
    if (names(line, identifier)) {
      const auto state = line.starts_with('+')   ? Registration::State::enabled
                         : line.starts_with('-') ? Registration::State::disabled
                                                 : Registration::State::other;
      // An enabled copy is the one that Finder loads.
      if (found.state == Registration::State::notRegistered || state == Registration::State::enabled) {
        found = {state, std::string(line)};
      }
    }
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return found;
}

void checkRegistration(const std::optional<std::string>& bundle, const std::string& identifier, bool fix,
                       const Tools& tools, const CheckReport& report) {
  auto looked = lookUp(identifier, tools);
  std::vector<std::string> applied;
  while (fix) {
    const auto* found = std::get_if<Registration>(&looked);
    const auto mend = found != nullptr ? mendOf(found->state, bundle, identifier) : std::nullopt;
    // A mend that did not take is not tried again.
    if (!mend || std::find(applied.begin(), applied.end(), commandText(*mend)) != applied.end()) break;
    auto ran = tools.run(*mend, kWhat);
    if (auto* line = std::get_if<CheckLine>(&ran)) return report(std::move(*line));
    const auto& result = std::get<ProgramResult>(ran);
    if (!result.succeeded()) return report(toolFailed(kWhat, *mend, result));
    applied.push_back(commandText(*mend));
    looked = lookUp(identifier, tools);
  }
  if (auto* line = std::get_if<CheckLine>(&looked)) return report(std::move(*line));
  report(lineOf(std::get<Registration>(looked), bundle, identifier, applied));
}

}  // namespace skiffwise

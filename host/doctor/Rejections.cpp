#include "host/doctor/Rejections.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/doctor/ExtensionFacts.h"

namespace skiffwise {

namespace {

const char* const kWhat = "rejections";
// The latest this many are shown; they repeat each time Finder looks.
constexpr std::size_t kShown = 10;
// The plug-in daemon's words when it turns a plug-in down, in lower case.
constexpr std::array<std::string_view, 7> kRefusals{"reject",  "ignoring", "mis-configured", "must be",
                                                    "invalid", "denied",   "not allowed"};

// A quotation mark or backslash in text gets a backslash before it, as it would otherwise end or
// change the predicate's string: a"b becomes "a\"b".
std::string predicateString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Whether line, outside the names given, has words of refusal: a path may
// hold such words too.
bool refuses(std::string_view line, const std::vector<std::string_view>& names) {
  std::string rest(line);
  for (const auto name : names) {
    // After an erasure the search goes on at the same place, where the following text has moved
    // up. No name may be empty: find would match it at the same place for ever.
    for (auto at = rest.find(name); at != std::string::npos; at = rest.find(name, at))
      rest.erase(at, name.size());
  }
  const auto lower = inLowerCase(rest);
  return std::any_of(kRefusals.begin(), kRefusals.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// Whether line begins a message: "2026-12-18 09:00:00", as every style of
// log show begins one.
bool startsWithTimestamp(std::string_view line) {
  // A 0 in the form stands for any digit, the other characters for themselves. Only the shape is
  // tested, so 2026-99-99 99:99:99 passes too.
  constexpr std::string_view kForm = "0000-00-00 00:00:00";
  if (line.size() < kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kForm[i] == '0' ? !digit : line[i] != kForm[i]) return false;
  }
  return true;
}

// log show's refusal to a user who is no administrator: "Must be admin to
// run 'log show'", with EX_USAGE.
bool refusedForNoAdministrator(const ProgramResult& result) {
  const auto said = complaintOf(result);
  return std::any_of(said.begin(), said.end(), [](const std::string& line) {
    return inLowerCase(line).find("must be admin") != std::string::npos;
  });
}

}  // namespace

std::string rejectionPredicate(const std::optional<std::string>& bundle, std::string_view identifier) {
  std::string named = "eventMessage CONTAINS " + predicateString(kExtensionBundleName) +
                      " OR eventMessage CONTAINS " + predicateString(identifier);
  // CONTAINS matches any part of a message, so a path that holds the bundle's usual name is
  // covered by the first clause already.
  if (bundle && bundle->find(kExtensionBundleName) == std::string::npos)
    named = "eventMessage CONTAINS " + predicateString(*bundle) + " OR " + named;
  // AND binds tighter than OR, so without the parentheses the later clause would match messages of
  // other processes.
  return "process == \"pkd\" AND (" + named + ")";
}

std::vector<std::string> rejectionsIn(std::string_view output, const std::optional<std::string>& bundle,
                                      std::string_view identifier) {
  std::vector<std::string_view> names{kExtensionBundleName, identifier};
  if (bundle) names.emplace_back(*bundle);
  // The longest first, so that the bundle's path goes whole, not the name within it.
  std::sort(names.begin(), names.end(),
            [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  std::vector<std::string> messages;
  const auto keep = [&](const std::string& message) {
    const bool named = std::any_of(names.begin(), names.end(), [&](std::string_view name) {
      return message.find(name) != std::string::npos;
    });
    if (named && refuses(message, names)) messages.push_back(message);
  };
  // log show's heading lines (it first repeats the predicate, which names
  // the extension too) come before the first message.
  std::optional<std::string> message;
  while (!output.empty()) {
    const auto end = output.find('\n');
    auto line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A timestamp closes the message before it and opens the next. Lines between are appended to
    // the open one, blank ones left out, and lines before the first timestamp are dropped.
    if (startsWithTimestamp(line)) {
      if (message) keep(*message);
      message = std::string(line);
    } else if (message && line.find_first_not_of(" \t") != std::string_view::npos) {
      *message += '\n';
      *message += line;
    }
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  // No timestamp follows the last message, so it is judged here.
  if (message) keep(*message);
  return messages;
}

void checkRejections(const std::optional<std::string>& bundle, const std::string& identifier,
                     const Tools& tools, const CheckReport& report) {
  const std::vector<std::string> argv{"log",     "show",        "--last",
                                      "1h",      "--predicate", rejectionPredicate(bundle, identifier),
                                      "--style", "compact"};
  auto ran = tools.run(argv, kWhat);
  if (auto* line = std::get_if<CheckLine>(&ran)) return report(std::move(*line));
  const auto& result = std::get<ProgramResult>(ran);
  if (!result.succeeded() && refusedForNoAdministrator(result)) {
    return report(skipLine(kWhat,
                           "only an administrator may read the system log: look from an "
                           "administrator's account, or with sudo " +
                               commandText(argv)));
  }
  if (!result.succeeded()) return report(toolFailed(kWhat, argv, result));
  auto messages = rejectionsIn(result.out, bundle, identifier);
  if (messages.empty()) return report(okLine(kWhat, "none in the last hour of the system log"));
  const auto count = messages.size();
  std::string why = "the plug-in daemon turned the extension down " + std::to_string(count) +
                    (count == 1 ? " time" : " times") + " in the last hour";
  if (count > kShown) {
    why += ", the last " + std::to_string(kShown) + " below";
    messages.erase(messages.begin(), messages.end() - static_cast<std::ptrdiff_t>(kShown));
  }
  const std::string again = bundle ? "pluginkit -a " + commandText({*bundle}) : "pluginkit -a <bundle>";
  auto line = failLine(kWhat, why, "mend what the lines name, then register the bundle again with " + again);
  for (std::string_view message : messages) {
    for (auto end = message.find('\n'); end != std::string_view::npos; end = message.find('\n')) {
      line.details.emplace_back(message.substr(0, end));
      message.remove_prefix(end + 1);
    }
    line.details.emplace_back(message);
  }
  report(std::move(line));
}

}  // namespace skiffwise

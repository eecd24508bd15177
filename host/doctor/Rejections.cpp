#include "host/doctor/Rejections.h"

#include <algorithm>
#include <array>
#include <utility>

namespace skiffwise {

namespace {

const char* const kWhat = "rejections";
// The latest this many are shown; they repeat each time Finder looks.
constexpr std::size_t kShown = 10;
// The plug-in daemon's words when it turns a plug-in down, in lower case.
constexpr std::array<std::string_view, 7> kRefusals{"reject",  "ignoring", "mis-configured", "must be",
                                                    "invalid", "denied",   "not allowed"};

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
  std::string lower(line);
  for (const auto name : names) {
    for (auto at = lower.find(name); at != std::string::npos; at = lower.find(name, at))
      lower.erase(at, name.size());
  }
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return std::any_of(kRefusals.begin(), kRefusals.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

}  // namespace

std::string rejectionPredicate(const std::optional<std::string>& bundle, std::string_view identifier) {
  std::string named = "eventMessage CONTAINS " + predicateString(identifier);
  if (bundle) named = "eventMessage CONTAINS " + predicateString(*bundle) + " OR " + named;
  return "process == \"pkd\" AND (" + named + ")";
}

std::vector<std::string> rejectionLines(std::string_view output, const std::optional<std::string>& bundle,
                                        std::string_view identifier) {
  std::vector<std::string_view> names{identifier};
  if (bundle) names.emplace_back(*bundle);
  std::vector<std::string> lines;
  while (!output.empty()) {
    const auto end = output.find('\n');
    auto line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // log show first repeats the predicate, which names the extension too.
    const bool named = std::any_of(names.begin(), names.end(), [&](std::string_view name) {
      return line.find(name) != std::string_view::npos;
    });
    if (named && !line.starts_with("Filtering the log data") && refuses(line, names))
      lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return lines;
}

void checkRejections(const std::optional<std::string>& bundle, const std::string& identifier,
                     const Tools& tools, const CheckReport& report) {
  const std::vector<std::string> argv{"log",     "show",        "--last",
                                      "1h",      "--predicate", rejectionPredicate(bundle, identifier),
                                      "--style", "compact"};
  auto ran = tools.run(argv, kWhat);
  if (auto* line = std::get_if<CheckLine>(&ran)) return report(std::move(*line));
  const auto& result = std::get<ProgramResult>(ran);
  if (!result.succeeded()) return report(toolFailed(kWhat, argv, result));
  auto lines = rejectionLines(result.out, bundle, identifier);
  if (lines.empty()) return report(okLine(kWhat, "none in the last hour of the system log"));
  const auto count = lines.size();
  std::string why = "the plug-in daemon turned the extension down " + std::to_string(count) +
                    (count == 1 ? " time" : " times") + " in the last hour";
  if (count > kShown) {
    why += ", the last " + std::to_string(kShown) + " below";
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kShown));
  }
  const std::string again = bundle ? "pluginkit -a " + commandText({*bundle}) : "pluginkit -a <bundle>";
  auto line = failLine(kWhat, why, "mend what the lines name, then register the bundle again with " + again);
  line.details = std::move(lines);
  report(std::move(line));
}

}  // namespace skiffwise

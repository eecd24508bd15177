#include "host/doctor/Registration.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace skiffwise {

namespace {

const char* const kWhat = "registration";
const char* const kNoMatches = "(no matches)";
// Where pluginkit -e use did not take, the user's own switch; the system's
// refusal, if that is why, is in the log.
const char* const kElectInSettings =
    "switch it on in System Settings > General > Login Items & Extensions > File Providers / Finder; "
    "should it not stay on, mend what the rejections below name";

using Election = RegisteredCopy::Election;
using Copies = std::vector<RegisteredCopy>;

// '-' and '.' count as parts of a name, '_' does not: com.a.Ext is not found in com.a.Ext-2 or
// com.a.Ext.b, but is found in com.a.Ext(1.0).
bool isIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Where line names identifier as a whole, not as the start of another.
std::string_view::size_type namedAt(std::string_view line, std::string_view identifier) {
  for (auto at = line.find(identifier); at != std::string_view::npos; at = line.find(identifier, at + 1)) {
    const auto after = at + identifier.size();
    const bool startsHere = at == 0 || !isIdentifierCharacter(line[at - 1]);
    if (startsHere && (after == line.size() || !isIdentifierCharacter(line[after]))) return at;
  }
  return std::string_view::npos;
}

Election electionOf(char mark) {
  switch (mark) {
    case '+':
      return Election::use;
    case '-':
      return Election::ignore;
    case '!':
      return Election::debug;
    case '=':
      return Election::superseded;
    case '?':
      return Election::unknown;
    default:
      return Election::none;
  }
}

bool inUse(Election election) { return election == Election::use || election == Election::debug; }

// Whether either stream says that pluginkit knows no such plug-in; where and
// with which status it says so varies.
bool saysNoMatches(const ProgramResult& result) {
  for (const auto* text : {&result.out, &result.err}) {
    const auto lines = linesOf(*text);
    if (std::find(lines.begin(), lines.end(), kNoMatches) != lines.end()) return true;
  }
  return false;
}

// Every registered copy now, or the line that says why it cannot be known.
// -A and -D list every version and every copy, not only the one that
// pluginkit would pick.
std::variant<Copies, CheckLine> lookUp(const std::string& identifier, const Tools& tools) {
  const std::vector<std::string> argv{"pluginkit", "-m", "-A", "-D", "-v", "-i", identifier};
  auto ran = tools.run(argv, kWhat);
  if (auto* line = std::get_if<CheckLine>(&ran)) return std::move(*line);
  const auto& result = std::get<ProgramResult>(ran);
  // This comes before the status is looked at, because a run that finds nothing may also exit with
  // a non-zero status, and that means an empty list, not a failure of the tool.
  if (saysNoMatches(result)) return Copies{};
  if (!result.succeeded()) return toolFailed(kWhat, argv, result);
  return registeredCopiesIn(result.out, identifier);
}

// The copies as the bundle checked sees them: itself, and those elsewhere.
struct Sorted {
  const RegisteredCopy* ours = nullptr;
  std::vector<const RegisteredCopy*> elsewhere;
};

// Without a bundle, the copy in use stands for the extension, else the
// first. A line that shows no path cannot be told apart from the bundle.
Sorted sorted(const Copies& copies, const std::optional<std::string>& bundle) {
  Sorted found;
  for (const auto& copy : copies) {
    // Paths are compared as text, so bundle has to be spelled as pluginkit prints it.
    if (bundle && !copy.path.empty() && copy.path != *bundle) {
      found.elsewhere.push_back(&copy);
    } else if (found.ours == nullptr || (inUse(copy.election) && !inUse(found.ours->election))) {
      // The first copy holds the place until one in use comes, and a copy in use is not replaced:
      // of the elections -, +, ! in that order, the + is kept.
      found.ours = &copy;
    }
  }
  return found;
}

std::vector<std::string> enabling(const std::string& identifier) {
  return {"pluginkit", "-e", "use", "-i", identifier};
}

// The command that --fix runs next, if any: it adds and elects, never removes.
std::optional<std::vector<std::string>> fixOf(const Sorted& found, const std::optional<std::string>& bundle,
                                              const std::string& identifier) {
  if (found.ours == nullptr) {
    if (bundle) return std::vector<std::string>{"pluginkit", "-a", *bundle};
    return std::nullopt;
  }
  const auto election = found.ours->election;
  // A superseded copy gets no command, since its remedy in lineOf is a removal. The three
  // elections here are those whose failure lines in lineOf show the fix, so the two places must
  // change together.
  if (election == Election::none || election == Election::unknown || election == Election::ignore)
    return enabling(identifier);
  return std::nullopt;
}

std::string markOf(const RegisteredCopy& copy) {
  switch (copy.election) {
    case Election::use:
      return "in use (+)";
    case Election::ignore:
      return "disabled (-)";
    case Election::debug:
      return "in use for debugging (!)";
    case Election::superseded:
      return "superseded (=)";
    case Election::unknown:
      return "of unknown election (?)";
    case Election::none:
      break;
  }
  return "not yet elected";
}

// Needs at least one copy elsewhere. With one at /B/X.appex marked + and none at the bundle
// /A/X.appex, the line says that the identifier is registered at /B/X.appex (in use (+)), not at
// /A/X.appex.
CheckLine elsewhereLine(const Sorted& found, const std::string& bundle, const std::string& identifier,
                        const std::string& after) {
  std::string where;
  std::string removals;
  for (const auto* copy : found.elsewhere) {
    where += (where.empty() ? "" : ", ") + copy->path + " (" + markOf(*copy) + ")";
    removals += (removals.empty() ? "" : ", ") + commandText({"pluginkit", "-r", copy->path});
  }
  const std::string here =
      found.ours != nullptr ? ", besides " + bundle + " (" + markOf(*found.ours) + ")" : ", not at " + bundle;
  return failLine(
      kWhat, identifier + " is registered at " + where + here + after,
      std::string(found.elsewhere.size() == 1 ? "remove the other copy with " : "remove the others with ") +
          removals + ", then register this one with " + commandText({"pluginkit", "-a", bundle}));
}

CheckLine lineOf(const Copies& copies, const std::optional<std::string>& bundle,
                 const std::string& identifier, const std::vector<std::string>& applied) {
  std::string done;
  for (const auto& command : applied) done += (done.empty() ? "" : ", then ") + command;
  const std::string after = done.empty() ? "" : " after " + done;
  const auto found = sorted(copies, bundle);
  if (bundle && !found.elsewhere.empty()) return elsewhereLine(found, *bundle, identifier, after);
  const auto fix = fixOf(found, bundle, identifier);
  // Without a bundle to check, the copy that stands for the extension is named.
  const std::string named = !bundle && found.ours != nullptr && !found.ours->path.empty()
                                ? identifier + " at " + found.ours->path
                                : identifier;
  const bool fixDidNotTake =
      fix && std::find(applied.begin(), applied.end(), commandText(*fix)) != applied.end();
  if (found.ours == nullptr) {
    const std::string why = identifier + " is not registered" + after;
    if (fixDidNotTake) {
      // pluginkit -a says nothing when the plug-in daemon turns a bundle down.
      return failLine(kWhat, why,
                      "the system turned the bundle down: mend what the rejections below and the bundle's "
                      "checks above name");
    }
    return failLine(kWhat, why,
                    fix ? "run " + commandText(*fix) + ", or skiffwise-host doctor --fix"
                        : "install the host application in /Applications or ~/Applications, or name the "
                          "bundle with --bundle");
  }
  const std::string fixText = !fix ? ""
                              : fixDidNotTake
                                  ? kElectInSettings
                                  : "run " + commandText(*fix) + ", or skiffwise-host doctor --fix";
  switch (found.ours->election) {
    case Election::use:
      return okLine(kWhat, named + " is registered and enabled" + after);
    case Election::debug:
      return okLine(kWhat, named + " is registered and in use for debugging (!)" + after);
    case Election::ignore:
      return failLine(kWhat, named + " is registered but disabled" + after, fixText);
    case Election::unknown:
      return failLine(kWhat, named + " is registered but pluginkit knows no election for it (?)" + after,
                      fixText);
    case Election::none:
      return failLine(kWhat, named + " is registered but nobody has enabled it yet" + after, fixText);
    case Election::superseded:
      break;
  }
  return failLine(kWhat, named + " is registered but another copy of it is used (=)" + after,
                  "find it with " + commandText({"pluginkit", "-m", "-A", "-D", "-v", "-i", identifier}) +
                      ", remove it with pluginkit -r <its path>, then register this one with pluginkit -a");
}

}  // namespace

std::vector<RegisteredCopy> registeredCopiesIn(std::string_view output, std::string_view identifier) {
  Copies copies;
  while (!output.empty()) {
    const auto end = output.find('\n');
    auto line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto at = namedAt(line, identifier);
    if (at != std::string_view::npos) {
      RegisteredCopy copy;
      // At position 0 there is no mark column, and the first character belongs to the identifier
      // itself. Otherwise that character is the mark, and a space becomes none in electionOf.
      copy.election = at == 0 ? Election::none : electionOf(line.front());
      // The path comes last, after the version, the UUID and the date.
      const auto slash = line.find('/', at + identifier.size());
      // Everything from the first slash after the name is the path, spaces within it included;
      // firstLine only trims the ends. Without a slash the path stays empty.
      if (slash != std::string_view::npos) copy.path = firstLine(line.substr(slash));
      copies.push_back(std::move(copy));
    }
    // The last line may lack a newline. npos + 1 wraps to 0, so going on would remove nothing and
    // read the same line for ever.
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return copies;
}

void checkRegistration(const std::optional<std::string>& bundle, const std::string& identifier, bool fix,
                       const Tools& tools, const CheckReport& report) {
  auto looked = lookUp(identifier, tools);
  std::vector<std::string> applied;
  // Each pass runs at most one command and looks again. An unregistered bundle may take three
  // looks: nothing found, so it is added; found without an election, so it is enabled; found in
  // use, so fixOf has no more and the loop ends. The applied list bounds the loop, because fixOf
  // can give only two different commands for one bundle and identifier.
  while (fix) {
    const auto* copies = std::get_if<Copies>(&looked);
    const auto mend = copies != nullptr ? fixOf(sorted(*copies, bundle), bundle, identifier) : std::nullopt;
    // A mend that did not take is not tried again.
    if (!mend || std::find(applied.begin(), applied.end(), commandText(*mend)) != applied.end()) break;
    auto ran = tools.run(*mend, kWhat);
    if (auto* line = std::get_if<CheckLine>(&ran)) return report(std::move(*line));
    const auto& result = std::get<ProgramResult>(ran);
    if (!result.succeeded()) return report(toolFailed(kWhat, *mend, result));
    applied.push_back(commandText(*mend));
    // Assigning destroys the copies that this pass looked at; mend owns its strings, and the next
    // pass fetches the pointer anew.
    looked = lookUp(identifier, tools);
  }
  if (auto* line = std::get_if<CheckLine>(&looked)) return report(std::move(*line));
  report(lineOf(std::get<Copies>(looked), bundle, identifier, applied));
}

}  // namespace skiffwise

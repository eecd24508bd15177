/*
 * Runs plutil and codesign on an extension bundle and turns their exit status and output into ok
 * or fail lines, each failure with a mend. checkBundle calls the checks in a fixed order and hands
 * their outcomes to the report callback; none uses another's result, so a bad property list does
 * not keep the signature from being judged. The checks share one path: run the tool, pass on a
 * CheckLine if the run gave that in place of a result, test the exit status, and only then parse
 * what was printed.
 */
#include "host/doctor/BundleChecks.h"

#include <utility>

#include "host/HostPaths.h"
#include "host/doctor/CodeSigning.h"
#include "host/doctor/ExtensionFacts.h"
#include "host/doctor/PropertyList.h"

namespace skiffwise {

namespace {

const char* const kRebuild =
    "rebuild the bundle with packaging/Info.plist.in, or reinstall the host application";
// The general mend, for a signature that is refused or cannot be shown. A check that knows which
// codesign option was wrong gives a narrower one.
const char* const kSign = "sign the bundle again after its last change, as packaging/sign-extension.sh does";

// Why value is not the string expected under key, or nothing.
std::optional<std::string> notTheString(const PropertyListValue& dictionary, std::string_view key,
                                        std::string_view expected) {
  // Tells three cases apart: the key is absent, its value is of another kind, or its text differs.
  // An array under the key reads "<key> is not a string, not <expected>", as only a string's text
  // is worth showing.
  const auto* value = dictionary.member(key);
  if (value == nullptr) return "it has no " + std::string(key);
  if (value->kind != PropertyListValue::Kind::string || value->text != expected) {
    const std::string shown = value->kind == PropertyListValue::Kind::string ? value->text : "not a string";
    return std::string(key) + " is " + shown + ", not " + std::string(expected);
  }
  return std::nullopt;
}

CheckLine propertyListLine(const std::string& bundle, const Tools& tools) {
  const std::string what = "property list";
  // "-o -" sends the converted list to standard output; without it plutil would rewrite Info.plist
  // in place, and so change a file that the signature covers. Converting to xml1 also lets a list
  // stored in binary form reach parsePropertyList.
  const std::vector<std::string> argv{"plutil", "-convert", "xml1",
                                      "-o",     "-",        pathIn(bundle, "Contents/Info.plist")};
  auto ran = tools.run(argv, what);
  // A CheckLine here means that there is no program result to judge. It is already this check's
  // finished outcome, so it is moved out unchanged; the other checks do the same.
  if (auto* line = std::get_if<CheckLine>(&ran)) return std::move(*line);
  const auto& result = std::get<ProgramResult>(ran);
  if (!result.succeeded()) return complaintLine(what, "plutil cannot read it", result, kRebuild);
  const auto list = parsePropertyList(result.out);
  if (!list) return failLine(what, "plutil gave no XML property list", kRebuild);
  const auto* extension = list->member("NSExtension");
  if (extension == nullptr || extension->kind != PropertyListValue::Kind::dictionary) {
    return failLine(what, "it has no NSExtension dictionary", kRebuild);
  }
  // Both keys are looked at before failing, so one run names both problems, joined by ", ".
  std::vector<std::string> problems;
  for (const auto& [key, expected] : {std::pair{"NSExtensionPointIdentifier", kFinderSyncExtensionPoint},
                                      std::pair{"NSExtensionPrincipalClass", kPrincipalClassName}}) {
    if (auto problem = notTheString(*extension, key, expected)) problems.push_back(std::move(*problem));
  }
  if (!problems.empty()) return failLine(what, joined(problems, ", "), kRebuild);
  return okLine(what, "a Finder Sync extension whose principal class is " + std::string(kPrincipalClassName));
}

CheckLine signatureLine(const std::string& bundle, const Tools& tools) {
  const std::string what = "signature";
  auto ran = tools.run({"codesign", "--verify", "--strict", bundle}, what);
  if (auto* line = std::get_if<CheckLine>(&ran)) return std::move(*line);
  const auto& result = std::get<ProgramResult>(ran);
  // The exit status alone decides; the output only serves to word a refusal.
  if (result.succeeded()) return okLine(what, "codesign --verify --strict accepts it");
  // Every line: the reason comes first, the file to mend often below it.
  if (complaintOf(result).empty()) return failLine(what, "codesign --verify --strict refuses it", kSign);
  // No lead text of our own: codesign's complaint, known not to be empty at this point, gives the
  // reason.
  return complaintLine(what, "", result, kSign);
}

// The signing identifier and the hardened runtime, from one look at the
// signature.
void signingLines(const std::string& bundle, const Tools& tools, const CheckReport& report) {
  // One run of codesign answers two checks, and each way through this method reports exactly two
  // lines, the identifier before the runtime.
  const std::string identifierWhat = "signing identifier";
  const std::string runtimeWhat = "hardened runtime";
  auto ran = tools.run({"codesign", "-d", "--verbose=2", bundle}, identifierWhat);
  if (auto* line = std::get_if<CheckLine>(&ran)) {
    // Without a result neither fact is known. The first report takes a copy, because the same line
    // is then renamed and handed on for the second.
    report(*line);
    line->what = runtimeWhat;
    report(std::move(*line));
    return;
  }
  const auto& result = std::get<ProgramResult>(ran);
  if (!result.succeeded()) {
    report(complaintLine(identifierWhat, "codesign cannot show it", result, kSign));
    report(complaintLine(runtimeWhat, "codesign cannot show it", result, kSign));
    return;
  }
  // codesign shows the details on standard error.
  const auto details = signingDetailsIn(result.err + "\n" + result.out);
  const std::string expected(kExtensionBundleIdentifier);
  // The identifier and the flags are judged apart from each other, so a wrong identifier still
  // leaves the runtime line to be reported.
  if (!details.identifier) {
    report(failLine(identifierWhat, "codesign shows no Identifier", kSign));
  } else if (*details.identifier != expected) {
    report(failLine(identifierWhat, "it is " + *details.identifier + ", not " + expected,
                    "sign with --identifier " + expected + ", as packaging/sign-extension.sh does"));
  } else {
    report(okLine(identifierWhat, expected));
  }
  if (!details.flags) {
    report(failLine(runtimeWhat, "codesign shows no code directory flags", kSign));
  } else if (!details.runtime()) {
    report(failLine(runtimeWhat, "the signature's flags are " + *details.flags + ", without runtime",
                    "sign with --options runtime, as packaging/sign-extension.sh does"));
  } else {
    report(okLine(runtimeWhat, "flags " + *details.flags));
  }
}

// Why the entitlements are not exactly the sandbox and the one exception.
std::vector<std::string> entitlementProblems(const PropertyListValue& entitlements) {
  // Problems are collected rather than returned at the first, so that signing once more can mend
  // them all.
  std::vector<std::string> problems;
  const auto* sandbox = entitlements.member(kSandboxEntitlement);
  if (sandbox == nullptr) {
    // Presence is not enough: an entitlement set to false, or to the string "true", falls into the
    // next branch, since only a boolean that holds true passes.
    problems.push_back(std::string(kSandboxEntitlement) + " is missing: plug-ins must be sandboxed");
  } else if (sandbox->kind != PropertyListValue::Kind::boolean || !sandbox->boolean) {
    problems.push_back(std::string(kSandboxEntitlement) + " is not true: plug-ins must be sandboxed");
  }
  // The exception must be an array of exactly this one string. With two paths its size is 2 and
  // the check fails, even if the expected path is among them.
  const auto path = exchangeDirectoryException();
  const auto* exception = entitlements.member(kHomeReadWriteEntitlement);
  if (exception == nullptr) {
    problems.push_back(std::string(kHomeReadWriteEntitlement) +
                       " is missing: the extension cannot reach the exchange directory");
  } else if (exception->kind != PropertyListValue::Kind::array || exception->values.size() != 1 ||
             exception->values.front().kind != PropertyListValue::Kind::string ||
             exception->values.front().text != path) {
    problems.push_back(std::string(kHomeReadWriteEntitlement) + " is not the one path " + path);
  }
  std::vector<std::string> others;
  // Further entitlements fail the check too, and are listed by key so that the reader sees which
  // to drop.
  for (const auto& key : entitlements.keys) {
    if (key != kSandboxEntitlement && key != kHomeReadWriteEntitlement) others.push_back(key);
  }
  if (!others.empty()) problems.push_back("more than the two: " + joined(others, ", "));
  return problems;
}

CheckLine entitlementsLine(const std::string& bundle, const Tools& tools) {
  const std::string what = "entitlements";
  const std::string mend =
      "sign with packaging/SkiffwiseSync.entitlements, as packaging/sign-extension.sh does";
  auto ran = tools.run({"codesign", "-d", "--entitlements", "-", "--xml", bundle}, what);
  if (auto* line = std::get_if<CheckLine>(&ran)) return std::move(*line);
  const auto& result = std::get<ProgramResult>(ran);
  if (!result.succeeded()) return complaintLine(what, "codesign cannot show them", result, kSign);
  // It still shows them, and exits 0, but the system goes without them.
  if (const auto warning = ignoredEntitlementsWarning(result.err))
    return failLine(what, "codesign: " + *warning, mend);
  // Empty output is kept apart from output that does not parse: the first means a signature
  // without entitlements, the second a form that entitlementsIn cannot read.
  if (firstLine(result.out).empty())
    return failLine(what, "the signature carries none: plug-ins must be sandboxed", mend);
  const auto entitlements = entitlementsIn(result.out);
  if (!entitlements || entitlements->kind != PropertyListValue::Kind::dictionary) {
    return failLine(what, "codesign gave no property list of them", mend);
  }
  const auto problems = entitlementProblems(*entitlements);
  if (!problems.empty()) return failLine(what, joined(problems, ", "), mend);
  return okLine(what, "the app sandbox, and read and write in ~" + exchangeDirectoryException());
}

}  // namespace

void checkBundle(const std::string& bundle, const Tools& tools, const CheckReport& report) {
  report(propertyListLine(bundle, tools));
  report(signatureLine(bundle, tools));
  signingLines(bundle, tools, report);
  report(entitlementsLine(bundle, tools));
}

}  // namespace skiffwise

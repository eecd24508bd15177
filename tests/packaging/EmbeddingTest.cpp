// packaging/embed-extension.sh's decisions, against stub codesign, security
// and plutil that answer as macOS's do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exchange/HostBundleIdentifier.h"
#include "tests/TemporaryDirectory.h"
#include "tests/packaging/DryRun.h"
#include "tests/support/StubPrograms.h"

namespace skiffwise {
namespace {

using Command = std::vector<std::string>;

// The apostrophe, spaces and parentheses test quoting too: the name has to come back from the
// printed command line as one word. The code in parentheses matches the team that the tests pass
// to hostSignedBy().
const std::string kTeamIdentity = "Developer ID Application: Ann O'Neil (AB12CD34EF)";
const std::string kOtherIdentity = "Apple Development: ann@example.com (XY98ZW76VU)";

// Builds what the codesign stub prints for -dvv. An empty authority gives the ad hoc form, which
// has no Authority line and ignores team.
std::string signatureOf(const std::string& authority, const std::string& team) {
  std::string shown =
      "Executable=/Applications/Skiffwise.app/Contents/MacOS/Skiffwise\n"
      "Identifier=" +
      std::string(kHostBundleIdentifier) +
      "\n"
      "Format=app bundle with Mach-O thin (arm64)\n";
  if (authority.empty()) {
    return shown +
           "CodeDirectory v=20400 size=412 flags=0x20002(adhoc,linker-signed) hashes=9+7 location=embedded\n"
           "Signature=adhoc\nInfo.plist=not bound\nTeamIdentifier=not set\nSealed Resources=none\n"
           "Internal requirements=none\n";
  }
  // Three Authority lines follow one another, as in a real certificate chain, and the signer is
  // the first of them. A script that took another line would name a certificate authority as the
  // identity.
  return shown +
         "CodeDirectory v=20500 size=1234 flags=0x10000(runtime) hashes=27+7 location=embedded\n"
         "Signature size=9012\nAuthority=" +
         authority +
         "\nAuthority=Developer ID Certification Authority\nAuthority=Apple Root CA\n"
         "Timestamp=18 Dec 2026 at 09:00:00\nInfo.plist entries=22\nTeamIdentifier=" +
         team + "\nRuntime Version=26.0.0\nInternal requirements count=1 size=212\n";
}

// Replaces the file's content. The stream is a temporary, closed at the end of the statement, so
// the text is in the file before a script runs. The folder has to exist already.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The key and its string stand on consecutive lines because the plutil stub prints the line after
// the key. Putting both on one line would leave it with nothing to print.
std::string infoPlist(const std::string& identifier) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>" +
         identifier + "</string>\n</dict>\n</plist>\n";
}

// Fixture with a host bundle, a built extension and three stub tools. The codesign and security
// stubs read their answers from files in scratch at each call, so a test changes the signature or
// the keychain by rewriting a file, not the stub.
class Embedding : public testing::Test {
 protected:
  // Leaves a state in which embed() succeeds with no further setup: a team-signed host, matching
  // identifiers, and a keychain that holds both identities.
  Embedding() {
    std::filesystem::create_directories(host / "Contents/MacOS");
    std::filesystem::create_directories(appex / "Contents/MacOS");
    std::filesystem::create_directories(stubs);
    writeFile(host / "Contents/Info.plist", infoPlist(std::string(kHostBundleIdentifier)));
    writeFile(appex / "Contents/Info.plist", infoPlist(std::string(kHostBundleIdentifier) + ".sync"));
    hostSignedBy(kTeamIdentity, "AB12CD34EF");
    keychainHolds({kTeamIdentity, kOtherIdentity});
    // Put into the stubs' shell text without quotes, so this path must have no spaces or shell
    // characters.
    const std::string s = scratch.path().string();
    // The empty loop leaves the last argument, the file, in $last and so ignores whatever options
    // come before it. sed then finds the CFBundleIdentifier line, steps to the next one and prints
    // the text between its string tags.
    writeStub(stubs, "plutil",
              "for last; do :; done\n"
              "/bin/sed -n '/<key>CFBundleIdentifier<\\/key>/{n;s/.*<string>\\(.*\\)<\\/string>.*/\\1/p;}' "
              "\"$last\"");
    // The description goes to standard error, where the real codesign writes it, and the exit
    // status comes from its own file. A call other than -dvv fails with a message, since a dry run
    // has no reason to sign.
    writeStub(stubs, "codesign",
              "case \"$1\" in\n"
              "  -dvv) /bin/cat " +
                  s + "/signature >&2; exit $(/bin/cat " + s +
                  "/status) ;;\n"
                  "  *) echo \"codesign ran in a dry run: $*\" >&2; exit 1 ;;\n"
                  "esac");
    // Prints the same list whatever its arguments are.
    writeStub(stubs, "security", "/bin/cat " + s + "/identities");
  }

  // Writes both files, so it also undoes an earlier hostUnsigned().
  void hostSignedBy(const std::string& authority, const std::string& team) const {
    writeFile(scratch.path() / "signature", signatureOf(authority, team));
    writeFile(scratch.path() / "status", "0\n");
  }
  // codesign reports a missing signature by failing as well as by its text, so the status changes
  // too.
  void hostUnsigned() const {
    writeFile(scratch.path() / "signature", host.string() + ": code object is not signed at all\n");
    writeFile(scratch.path() / "status", "1\n");
  }
  // Lists identities in the form of security find-identity. Two of them give lines numbered 1) and
  // 2) and then "2 valid identities found". The made-up hash is 39 digits plus the number, which
  // makes the 40 of a SHA-1 hash as long as there are at most nine identities.
  void keychainHolds(const std::vector<std::string>& identities) const {
    std::string listed;
    int number = 0;
    for (const auto& identity : identities) {
      ++number;
      const auto shown = std::to_string(number);
      listed +=
          "  " + shown + ") 0123456789ABCDEF0123456789ABCDEF0123456" + shown + " \"" + identity + "\"\n";
    }
    // Written for an empty list too, which then reads "0 valid identities found".
    writeFile(scratch.path() / "identities",
              listed + "     " + std::to_string(number) + " valid identities found\n");
  }

  // Does a dry run of the script. The identity is a list so that an empty one leaves the argument
  // out altogether, which differs from passing an empty word.
  DryRun embed(const std::vector<std::string>& identity = {}) const {
    Command argv{"/bin/bash", SKIFFWISE_EMBED_SCRIPT, "--dry-run", host.string(), appex.string()};
    argv.insert(argv.end(), identity.begin(), identity.end());
    return runDry(argv);
  }

  // The codesign commands of a run, in order.
  static std::vector<Command> signings(const DryRun& run) {
    std::vector<Command> found;
    for (const auto& command : run.commands) {
      if (!command.empty() && command.front() == "codesign") found.push_back(command);
    }
    return found;
  }

  // The expected command for the embedded copy. Whole word lists are compared, so the order of the
  // options counts. An ad hoc signature ("-") goes without --timestamp, as it can get no secure
  // timestamp.
  Command extensionSigning(const std::string& identity) const {
    Command command{"codesign", "--force", "--sign", identity};
    if (identity != "-") command.push_back("--timestamp");
    command.insert(command.end(), {"--identifier", std::string(kHostBundleIdentifier) + ".sync", "--options",
                                   "runtime", "--entitlements", SKIFFWISE_ENTITLEMENTS, embedded().string()});
    return command;
  }
  // Unlike the extension, the host is given no identifier or entitlements here: it keeps those
  // parts of its present signature that preserved names, separated by commas.
  Command hostSigning(const std::string& identity, const std::string& preserved) const {
    Command command{"codesign", "--force", "--sign", identity};
    if (identity != "-") command.push_back("--timestamp");
    command.insert(command.end(), {"--preserve-metadata=" + preserved, host.string()});
    return command;
  }
  // The place inside the host is fixed, wherever the built extension lies.
  std::filesystem::path embedded() const { return host / "Contents/PlugIns/SkiffwiseSync.appex"; }

  // Declared first because the paths below are built from it in this order, and it must outlive
  // them.
  TemporaryDirectory scratch;
  const std::filesystem::path host = scratch.path() / "Skiffwise.app";
  const std::filesystem::path appex = scratch.path() / "build/SkiffwiseSync.appex";
  const std::filesystem::path stubs = scratch.path() / "stubs";
  // Before the system's folders: a Mac has the real tools there.
  const StubsAlone path_{stubs.string() + ":/usr/bin:/bin"};
};

// The order matters throughout. The old copy is removed first, as ditto merges into an existing
// folder and would leave stale files behind. The host is signed last, because its signature seals
// the extension inside it.
TEST_F(Embedding, CopiesTheExtensionIntoPlugInsAndSignsItThenTheHost) {
  const auto run = embed();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.commands,
            (std::vector<Command>{{"mkdir", "-p", (host / "Contents/PlugIns").string()},
                                  {"rm", "-rf", embedded().string()},
                                  {"ditto", appex.string(), embedded().string()},
                                  extensionSigning(kTeamIdentity),
                                  hostSigning(kTeamIdentity, "entitlements,flags,requirements")}));
}

// For example, a host signed by kTeamIdentity and given kOtherIdentity has both bundles signed
// with the latter, and "requirements" drops out of what the host preserves.
TEST_F(Embedding, TheIdentityIsTheHostsUnlessOneIsGiven) {
  const struct {
    const char* name;
    std::string authority;
    std::vector<std::string> given;
    std::string identity;
    // The designated requirement names the signer: kept only for the same one.
    std::string preserved;
  } cases[] = {
      {"the host's team identity", kTeamIdentity, {}, kTeamIdentity, "entitlements,flags,requirements"},
      {"the host's ad hoc signature", "", {}, "-", "entitlements,flags,requirements"},
      {"ad hoc given for an ad hoc host", "", {"-"}, "-", "entitlements,flags,requirements"},
      {"another identity given", kTeamIdentity, {kOtherIdentity}, kOtherIdentity, "entitlements,flags"},
      {"a real identity for an ad hoc host", "", {kTeamIdentity}, kTeamIdentity, "entitlements,flags"},
  };
  // One fixture serves all cases: hostSignedBy() resets the signature, and a dry run leaves the
  // bundles as they were.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostSignedBy(c.authority, c.authority.empty() ? "not set" : "AB12CD34EF");
    const auto run = embed(c.given);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(signings(run),
              (std::vector<Command>{extensionSigning(c.identity), hostSigning(c.identity, c.preserved)}));
  }
}

// Each refusal has to come before the first printed command, so that a host is not left half
// changed.
TEST_F(Embedding, RefusesWhatCannotGiveOneValidSignature) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> given;
    std::string says;
  } cases[] = {
      {"ad hoc inside a team's host",
       [] {},
       {"-"},
       "is signed by the team AB12CD34EF: the system loads no ad hoc extension inside it, and notarization "
       "refuses one; leave IDENTITY out to sign with the host's own (\"" +
           kTeamIdentity + "\")\n"},
      {"an identity not in the keychain",
       [this] { keychainHolds({kOtherIdentity}); },
       {},
       "no valid code-signing identity \"" + kTeamIdentity +
           "\" in the keychains (security find-identity -v -p codesigning); import its certificate and "
           "private "
           "key, or give another\n"},
      {"an unsigned host and no identity",
       [this] { hostUnsigned(); },
       {},
       "is not signed, so it names no identity; give one:"},
      {"a host of another identifier",
       [this] { writeFile(host / "Contents/Info.plist", infoPlist("org.example.Other")); },
       {},
       "has the identifier org.example.Other; "},
  };
  // The signature and keychain are reset for each case, but the host's Info.plist is not. The case
  // that rewrites it therefore has to stay last, or the later ones would be refused for their
  // identifier instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostSignedBy(kTeamIdentity, "AB12CD34EF");
    keychainHolds({kTeamIdentity});
    // Runs after the defaults because it overrides them.
    c.arrange();
    const auto run = embed(c.given);
    EXPECT_EQ(run.status, 1);
    // The expected text is a fragment, looked for anywhere in the output.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.commands.empty());
  }
}

}  // namespace
}  // namespace skiffwise

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "host/doctor/Doctor.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/ProgramRunner.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/support/StubPrograms.h"

namespace skiffwise {

inline constexpr const char* kIdentifier = "com.skiffwise.Skiffwise.sync";

// A Mac as the doctor sees it: a home with a published snapshot, a host
// application in the system's Applications folder (the home's is looked in
// too), and stub pluginkit, codesign,
// plutil and log that answer from files in state(), as a healthy system
// with the extension enabled would, each on the stream and with the status
// that the real tool uses. Each stub notes its arguments in the file calls.
//
// State files: "registration", the bundle's election mark ("+", "-", "!",
// "=", "?" or " "), empty when it is not registered; "copies", more lines of
// pluginkit -m -v; "no-matches", "out" or "err" and the status with which
// pluginkit says "(no matches)"; "rejects", pluginkit -a registers nothing;
// "enabling-fails"; "refusal", what codesign --verify says; "entitlements.txt"
// and "entitlements-warning", what codesign -d --entitlements prints on
// standard output and error; "plutil-complaint", plutil's failure on
// standard output; "log", the messages of log show.
class StubbedMac {
 public:
  StubbedMac() {
    namespace fs = std::filesystem;
    fs::create_directories(stubs());
    fs::create_directories(state());
    fs::create_directories(bundle() / "Contents");
    fs::copy_file(SKIFFWISE_INFO_PLIST_IN, bundle() / "Contents/Info.plist");
    fs::copy_file(SKIFFWISE_ENTITLEMENTS_FILE, state() / "entitlements.txt");
    writeState("identifier", kIdentifier);
    writeState("flags", "0x10002(adhoc,runtime)");
    writeState("registration", "+");
    fs::create_directories(exchange());
    writeFile(exchange() / kSnapshotFileName,
              R"({"generated":"2026-12-18T09:00:00Z","roots":[{"name":"Work","path":"/Users/ana/Work",)"
              R"("children":[{"name":"Invoices","path":"/Users/ana/Work/Invoices","children":[]}]}]})");

    const std::string s = state().string();
    writeState("no-matches", "out 1");
    writeTool("plutil", "[ ! -e " + s + "/plutil-complaint ] || { /bin/cat " + s +
                            "/plutil-complaint; exit 1; }\n"
                            "for last; do :; done; /bin/cat \"$last\"");
    writeTool("codesign",
              "for last; do :; done\n"
              "case \"$*\" in\n"
              "  --verify*) [ ! -e " +
                  s + "/refusal ] || { /bin/cat " + s +
                  "/refusal >&2; exit 1; } ;;\n"
                  "  *--entitlements*) /bin/cat " +
                  s + "/entitlements.txt; [ ! -e " + s + "/entitlements-warning ] || /bin/cat " + s +
                  "/entitlements-warning >&2 ;;\n"
                  "  *) printf 'Executable=%s/Contents/MacOS/SkiffwiseSync\\nIdentifier=%s\\n"
                  "Format=app bundle with Mach-O thin (arm64)\\n"
                  "CodeDirectory v=20500 size=612 flags=%s hashes=8+7 location=embedded\\n"
                  "Signature=adhoc\\n' \"$last\" \"$(/bin/cat " +
                  s + "/identifier)\" \"$(/bin/cat " + s +
                  "/flags)\" >&2 ;;\n"
                  "esac");
    // A bundle that pluginkit -a has just registered has no election yet.
    writeTool(
        "pluginkit",
        "r=$(/bin/cat " + s + "/registration)\n" +
            "for last; do :; done\n"
            "case \"$1\" in\n"
            "  -m)\n"
            "    if [ -z \"$r\" ] && [ ! -e " +
            s +
            "/copies ]; then\n"
            "      read stream status < " +
            s +
            "/no-matches\n"
            "      if [ \"$stream\" = out ]; then echo '(no matches)'; else echo '(no matches)' >&2; fi\n"
            "      exit \"$status\"\n"
            "    fi\n"
            "    [ -z \"$r\" ] || printf '%s    %s(1.0)\\t5F1D2A3B-9C8E-4F6A-B2D1-0E3C4A5B6D7E\\t"
            "2026-12-18 09:00:00 +0000\\t%s\\n' \"$r\" \"$last\" '" +
            bundle().string() +
            "'\n"
            "    [ ! -e " +
            s + "/copies ] || /bin/cat " + s +
            "/copies ;;\n"
            "  -a) [ -n \"$r\" ] || [ -e " +
            s + "/rejects ] || echo ' ' > " + s +
            "/registration ;;\n"
            "  -e) [ -e " +
            s + "/enabling-fails ] || echo + > " + s +
            "/registration ;;\n"
            "esac");
    writeTool("log",
              "printf 'Filtering the log data using \"%s\"\\n' \"$5\"\n"
              "echo 'Timestamp               Ty Process[PID:TID]'\n"
              "[ ! -e " +
                  s + "/log ] || /bin/cat " + s + "/log");
  }

  std::filesystem::path stubs() const { return root_.path() / "stubs"; }
  std::filesystem::path state() const { return root_.path() / "state"; }
  std::filesystem::path home() const { return root_.path() / "home"; }
  // Without the trailing "/".
  std::filesystem::path exchange() const {
    return std::filesystem::path(exchangeDirectoryPath(home().string())).parent_path();
  }
  std::filesystem::path applications() const { return root_.path() / "Applications"; }
  // The home's own, where a user installs without an administrator.
  std::filesystem::path userApplications() const { return home() / "Applications"; }
  std::filesystem::path bundle() const {
    return applications() / "Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex";
  }

  void writeState(const std::string& name, const std::string& text) const {
    writeFile(state() / name, text + "\n");
  }

  // One more line of pluginkit -m -v: a copy at path with mark.
  void addCopy(const std::string& mark, const std::string& path) const {
    std::ofstream(state() / "copies", std::ios::app)
        << mark << "    " << kIdentifier
        << "(1.0)\t0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\t2026-12-17 17:30:00 +0000\t" << path << "\n";
  }

  // A stub that first notes its name and arguments in the file calls.
  void writeTool(const std::string& name, const std::string& body) const {
    writeStub(stubs(), name,
              "{ printf '%s' \"${0##*/}\"; printf ' %s' \"$@\"; echo; } >> " + (state() / "calls").string() +
                  "\n" + body);
  }

  // Every command that the stubs were run with, one a line.
  std::string calls() const {
    std::ifstream in(state() / "calls");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The doctor's output; status() is its exit status.
  std::string runDoctor(std::optional<std::string> bundle, bool fix = false,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    DoctorSetup setup;
    setup.exchangeDirectory = exchangeDirectoryPath(home().string());
    setup.now = fileTimeNow();
    setup.mac.bundle = std::move(bundle);
    setup.mac.applicationsFolders = {applications().string(), userApplications().string()};
    setup.mac.fix = fix;
    setup.mac.limit = limit;
    std::ostringstream out;
    PosixHostFileSystem files;
    PosixProgramRunner runner;
    status_ = runDoctorChecks(setup, files, runner, out);
    return out.str();
  }
  std::string runDoctorOnBundle(bool fix = false) { return runDoctor(bundle().string(), fix); }

  int status() const { return status_; }

 private:
  TemporaryDirectory root_;
  StubsAlone path_{stubs()};
  int status_ = -1;
};

}  // namespace skiffwise

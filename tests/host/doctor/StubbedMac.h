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
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/ProgramRunner.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/host/doctor/StubPrograms.h"

namespace skiffwise {

inline constexpr const char* kIdentifier = "com.skiffwise.Skiffwise.sync";

// A Mac as the doctor sees it: a home with a published snapshot, a host
// application in an Applications folder, and stub pluginkit, codesign,
// plutil and log that answer from files in state(), as a healthy system
// with the extension enabled would. Each stub notes its arguments in the
// file calls.
class StubbedMac {
 public:
  StubbedMac() {
    namespace fs = std::filesystem;
    fs::create_directories(stubs());
    fs::create_directories(state());
    fs::create_directories(bundle() / "Contents");
    fs::copy_file(SKIFFWISE_INFO_PLIST_IN, bundle() / "Contents/Info.plist");
    fs::copy_file(SKIFFWISE_ENTITLEMENTS_FILE, state() / "entitlements.plist");
    writeState("identifier", kIdentifier);
    writeState("flags", "0x10002(adhoc,runtime)");
    writeState("registration", "+");
    fs::create_directories(exchange());
    writeFile(exchange() / kSnapshotFileName,
              R"({"generated":"2026-12-18T09:00:00Z","roots":[{"name":"Work","path":"/Users/ana/Work",)"
              R"("children":[{"name":"Invoices","path":"/Users/ana/Work/Invoices","children":[]}]}]})");

    const std::string s = state().string();
    writeTool("plutil", "for last; do :; done; /bin/cat \"$last\"");
    writeTool("codesign",
              "for last; do :; done\n"
              "case \"$*\" in\n"
              "  --verify*) [ ! -e " +
                  s + "/refusal ] || { /bin/cat " + s +
                  "/refusal >&2; exit 1; } ;;\n"
                  "  *--entitlements*) /bin/cat " +
                  s +
                  "/entitlements.plist ;;\n"
                  "  *) printf 'Executable=%s/Contents/MacOS/SkiffwiseSync\\nIdentifier=%s\\n"
                  "Format=app bundle with Mach-O thin (arm64)\\n"
                  "CodeDirectory v=20500 size=612 flags=%s hashes=8+7 location=embedded\\n"
                  "Signature=adhoc\\n' \"$last\" \"$(/bin/cat " +
                  s + "/identifier)\" \"$(/bin/cat " + s +
                  "/flags)\" >&2 ;;\n"
                  "esac");
    writeTool("pluginkit", "r=$(/bin/cat " + s +
                               "/registration)\n"
                               "case \"$1\" in\n"
                               "  -m) [ -z \"$r\" ] || printf '%s    %s(1.0)\\n' \"$r\" \"$3\" ;;\n"
                               "  -a) [ -n \"$r\" ] || echo - > " +
                               s +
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
  std::filesystem::path bundle() const {
    return applications() / "Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex";
  }

  void writeState(const std::string& name, const std::string& text) const {
    writeFile(state() / name, text + "\n");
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
    setup.macChecks = true;
    setup.mac.bundle = std::move(bundle);
    setup.mac.applicationsFolder = applications().string();
    setup.mac.fix = fix;
    setup.mac.limit = limit;
    std::ostringstream out;
    PosixFileSystem files;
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

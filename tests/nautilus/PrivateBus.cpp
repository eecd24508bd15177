#include "tests/nautilus/PrivateBus.h"

#include <gio/gio.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>

#include "tests/TemporaryDirectory.h"

namespace skiffwise::nautilus {

namespace {

std::string& failureText() {
  static std::string text;
  return text;
}

// Written by the script that get() creates and read by hostStarts(), so both must use this one
// name.
constexpr const char* kStartsFile = "host-starts";

}  // namespace

PrivateBus* PrivateBus::get() {
  static const std::unique_ptr<PrivateBus> bus = []() -> std::unique_ptr<PrivateBus> {
    std::string daemon = SKIFFWISE_DBUS_DAEMON;
    if (daemon.empty() || daemon.ends_with("NOTFOUND")) {
      failureText() = "dbus-daemon is not installed";
      return nullptr;
    }
    std::unique_ptr<PrivateBus> made(new PrivateBus);
    std::string pattern = temporaryPattern("skiffwise-bus");
    if (mkdtemp(pattern.data()) == nullptr) {
      failureText() = "cannot make a folder for the bus";
      return nullptr;
    }
    made->folder_ = pattern;
    const auto services = made->folder_ / "services";
    std::filesystem::create_directory(services);
    const auto host = made->folder_ / "host.sh";
    // It owns no name, so exiting with a failure ends the activation at once
    // rather than after the bus's time-out, which would swallow the next ones.
    std::ofstream(host) << "#!/bin/sh\necho started >>'" << (made->folder_ / kStartsFile).string()
                        << "'\nexit 1\n";
    std::filesystem::permissions(host, std::filesystem::perms::owner_all);
    std::ofstream(services / (std::string(SKIFFWISE_HOST_BUNDLE_IDENTIFIER) + ".service"))
        << "[D-BUS Service]\nName=" << SKIFFWISE_HOST_BUNDLE_IDENTIFIER << "\nExec=" << host.string() << "\n";
    const auto config = made->folder_ / "session.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << made->folder_.string()
                          << "</listen><servicedir>" << services.string()
                          << "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";

    const std::string configOption = "--config-file=" + config.string();
    char* argv[] = {daemon.data(), const_cast<char*>(configOption.c_str()), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    GPid pid = 0;
    int out = -1;
    // Reaped by the destructor alone, whose wait then lasts until the daemon
    // has removed its socket from the folder, which is removed after it.
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                  nullptr, &out, nullptr, nullptr)) {
      failureText() = "cannot start dbus-daemon";
      return nullptr;
    }
    made->pid_ = pid;
    std::string address;
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n') address += c;
    close(out);
    if (address.empty()) {
      failureText() = "dbus-daemon gave no address";
      return nullptr;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // Kept for the life of the process, so that the module finds this same
    // shared connection, which would otherwise end the process when the bus
    // goes away.
    made->connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (made->connection_ == nullptr) {
      failureText() = "cannot connect to the private bus";
      return nullptr;
    }
    g_dbus_connection_set_exit_on_close(made->connection_, FALSE);
    return made;
  }();
  return bus.get();
}

std::string PrivateBus::failure() { return failureText(); }

std::size_t PrivateBus::hostStarts() const {
  // Before the first start there is no such file; the stream then yields no lines and the count is
  // 0.
  std::ifstream starts(folder_ / kStartsFile);
  std::size_t count = 0;
  for (std::string line; std::getline(starts, line);) ++count;
  return count;
}

// Also runs on a partly built object, hence the checks on the connection and the process.
PrivateBus::~PrivateBus() {
  if (connection_ != nullptr) g_object_unref(connection_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace skiffwise::nautilus

/*
 * Runs the host program's take --watch --bus-name against a private session bus and checks who
 * owns the name. PrivateBus::get() must come first in the ownership test, because it sets the bus
 * address that the spawned hosts inherit. One host then takes the name, a second is refused, and
 * ending the first frees the name again.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/TemporaryDirectory.h"
#include "tests/nautilus/PrivateBus.h"
#include "tests/support/RunProgram.h"

namespace skiffwise::nautilus {
namespace {

constexpr const char* kName = SKIFFWISE_HOST_BUNDLE_IDENTIFIER;

bool hasOwner(const char* name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // The bus itself answers NameHasOwner, so asking does not start the activatable service, as a
  // call addressed to the name could.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned != FALSE;
}

// Checks done() every 10 ms and gives up after about 10 seconds, since the name changes hands in
// another process at no fixed moment.
bool waitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A shell host started by activation runs take --watch --bus-name: while
// it runs, the bus counts the host as running.
TEST(HostBusName, IsOwnedWhileTheTakerWatchesAndByOneTakerOnly) {
  if (PrivateBus::get() == nullptr) GTEST_SKIP() << PrivateBus::failure();
  TemporaryDirectory home;
  const std::string homeText = home.path().string();
  char* argv[] = {const_cast<char*>(SKIFFWISE_HOST_PATH),
                  const_cast<char*>("take"),
                  const_cast<char*>("--watch"),
                  const_cast<char*>("--bus-name"),
                  const_cast<char*>(kName),
                  const_cast<char*>("--home"),
                  const_cast<char*>(homeText.c_str()),
                  nullptr};
  GPid first = 0;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the exit status for the waitpid below.
  ASSERT_TRUE(
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &first, nullptr));
  ASSERT_TRUE(waitUntil([] { return hasOwner(kName); }));

  // Started only once the first host is seen to own the name; otherwise either of the two could
  // win it.
  const ProgramRun second =
      runProgram({SKIFFWISE_HOST_PATH, "take", "--watch", "--bus-name", kName, "--home", homeText});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, std::string(kName) + " is owned by another process on the session bus already\n");

  kill(first, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  // SIGTERM must lead to an ordinary exit with status 0, not to death by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(waitUntil([] { return !hasOwner(kName); }));
}

TEST(HostBusName, AnInvalidNameIsRefused) {
  TemporaryDirectory home;
  // Refused for its form, so no private bus is requested here.
  const ProgramRun run = runProgram(
      {SKIFFWISE_HOST_PATH, "take", "--watch", "--bus-name", "no-dots", "--home", home.path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "no-dots is not a valid bus name\n");
}

}  // namespace
}  // namespace skiffwise::nautilus

#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

namespace skiffwise {

inline constexpr uid_t kNobody = 65534;

// Root ignores permissions, so then the body runs as nobody.
inline std::string reportOfUnprivilegedChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string report;
    try {
      const bool dropped =
          geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
      report = dropped ? body() : "cannot drop privileges";
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    }
    for (std::size_t sent = 0; sent < report.size();) {
      const ssize_t written = write(fds[1], report.data() + sent, report.size() - sent);
      if (written <= 0) break;
      sent += static_cast<std::size_t>(written);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return report;
}

}  // namespace skiffwise

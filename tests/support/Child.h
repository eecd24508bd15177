/*
 * Runs a function in a forked child and brings its string result, or the text of its exception,
 * back through a pipe.
 */
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

namespace skiffwise {

// Runs body in a forked child and gives what it returned: a process of its
// own, whatever ran in this one before.
inline std::string reportOfChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return "fork failed";
  }
  if (child == 0) {
    close(fds[0]);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    }
    // write may take only part of a long report, so it goes on from where it stopped.
    for (std::size_t sent = 0; sent < report.size();) {
      const ssize_t written = write(fds[1], report.data() + sent, report.size() - sent);
      if (written <= 0) break;
      sent += static_cast<std::size_t>(written);
    }
    // Skips exit handlers and the flushing of buffers inherited from the test process, which would
    // otherwise run twice.
    _exit(0);
  }
  // While this end stayed open here, the read below would never see the end.
  close(fds[1]);
  std::string report;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  // Comes after the reading, since a child with a report larger than the pipe blocks until it is
  // read.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return report;
}

}  // namespace skiffwise

#include "platform/posix/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <variant>

namespace skiffwise {

namespace {

using Clock = std::chrono::steady_clock;

// More than any tool we ask prints; the rest is still read, so that the
// program never stalls on a full pipe, and dropped.
constexpr std::size_t kKeptOutput = std::size_t{4} << 20;

// Holds one descriptor or -1 for none. Moving leaves -1 behind, so that a number is closed once
// and not again after the system has given it to something else.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~OwnedDescriptor() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Both ends close on exec: the child keeps only what it duplicates.
struct Pipe {
  OwnedDescriptor read;
  OwnedDescriptor write;
};

std::optional<Pipe> makePipe() {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  Pipe made{OwnedDescriptor(fds[0]), OwnedDescriptor(fds[1])};
  // If either call fails, made goes out of scope and closes both ends.
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) != 0)
    return std::nullopt;
  return made;
}

// The check for a regular file matters because a folder with search permission passes access with
// X_OK too.
bool isExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Looked up before the fork, so that the child only calls what is safe
// after it; an empty PATH entry is not taken as the working directory.
std::optional<std::string> findOnPath(const std::string& name) {
  // A name with a slash is not checked here; if it does not exist, execv fails with ENOENT and
  // run() reports notFound.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    // For "/usr/bin::/bin" the rounds see "/usr/bin", then an empty entry that is skipped, then
    // "/bin". Without a further colon, substr takes all that is left and the search ends after it.
    const auto colon = folders.find(':');
    const auto folder = folders.substr(0, colon);
    if (!folder.empty()) {
      std::string candidate = std::string(folder) + "/" + name;
      if (isExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

ProgramResult failure(ProgramResult::Ending ending, const std::string& reason) {
  ProgramResult result;
  result.ending = ending;
  result.reason = reason;
  return result;
}

// Runs between fork and exec, where another thread's locks may be held for good, so it allocates
// nothing and uses only what run() prepared. It does not return: either the program takes over or
// the child exits.
[[noreturn]] void execInChild(const char* path, char* const* args, int out, int err, int failures) {
  ::setpgid(0, 0);
  // Ignored signals and the signal mask would otherwise pass to the program.
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int in = ::open("/dev/null", O_RDONLY);
  // The copies made by dup2 do not close on exec, so the program starts with 0, 1 and 2 open and
  // the pipe ends themselves gone.
  if (in >= 0 && ::dup2(in, 0) >= 0 && ::dup2(out, 1) >= 0 && ::dup2(err, 2) >= 0) ::execv(path, args);
  // Reached when any step of the chain failed; the number goes to the parent, which makes the
  // fault of it.
  const int error = errno;
  [[maybe_unused]] const auto sent = ::write(failures, &error, sizeof error);
  ::_exit(127);
}

enum class Wait { done, timedOut, failed };

// How often a run whose streams stay open looks whether its program exited.
constexpr std::chrono::milliseconds kExitLook{10};

// Reads what is ready on the streams still open (those of fd -1 are not),
// waiting at most wait for some; a stream that closes gets fd -1. Gives
// whether any was ready, or why it could not look.
std::variant<bool, std::string> readReady(pollfd (&streams)[2], std::string* const (&into)[2],
                                          std::chrono::milliseconds wait) {
  const int ready = ::poll(streams, 2, static_cast<int>(wait.count()));
  if (ready < 0) {
    if (errno == EINTR) return true;
    return std::string("poll: ") + std::strerror(errno);
  }
  for (std::size_t i = 0; ready > 0 && i < 2; ++i) {
    if (streams[i].fd < 0 || streams[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      const std::size_t room = kKeptOutput - std::min(kKeptOutput, into[i]->size());
      into[i]->append(buffer, std::min(room, static_cast<std::size_t>(got)));
    } else if (got == 0 || errno != EINTR) {
      streams[i].fd = -1;
    }
  }
  return ready > 0;
}

// Reads both streams until the child exits, then what it wrote before, or
// until the deadline passes. The run ends with the program, not with its
// streams: a process that it started may hold them open long after.
Wait readUntilExit(pid_t child, int out, int err, Clock::time_point deadline, int& status,
                   ProgramResult& result) {
  pollfd streams[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* const into[2] = {&result.out, &result.err};
  bool exited = false;
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Wait::timedOut;
    const auto ready =
        readReady(streams, into, exited ? std::chrono::milliseconds(0) : std::min(left, kExitLook));
    if (const auto* fault = std::get_if<std::string>(&ready)) {
      result.reason = *fault;
      return Wait::failed;
    }
    // Once it exited, what is not ready at once comes from others.
    if (exited && !std::get<bool>(ready)) return Wait::done;
    if (exited) continue;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done < 0 && errno != EINTR) {
      result.reason = std::string("waitpid: ") + std::strerror(errno);
      return Wait::failed;
    }
    exited = done == child;
  }
}

// The negative number reaches the whole group; the second kill covers a child whose group was not
// made. The wait that follows has no limit, but SIGKILL cannot be caught, and without it the child
// would stay a zombie.
void killAndReap(pid_t child) {
  ::kill(-child, SIGKILL);
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ProgramResult PosixProgramRunner::run(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  using Ending = ProgramResult::Ending;
  if (argv.empty()) return failure(Ending::failed, "no program named");
  const auto path = findOnPath(argv.front());
  if (!path) return failure(Ending::notFound, "not found on PATH");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  auto out = makePipe();
  auto err = makePipe();
  auto failures = makePipe();
  if (!out || !err || !failures) return failure(Ending::failed, std::string("pipe: ") + std::strerror(errno));

  const auto deadline = Clock::now() + limit;
  const pid_t child = ::fork();
  if (child < 0) return failure(Ending::failed, std::string("fork: ") + std::strerror(errno));
  if (child == 0)
    execInChild(path->c_str(), args.data(), out->write.get(), err->write.get(), failures->write.get());
  // Also here, so that the group exists whichever of the two runs first.
  ::setpgid(child, child);
  out->write.reset();
  err->write.reset();
  failures->write.reset();

  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(failures->read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) {
    killAndReap(child);
    return failure(error == ENOENT ? Ending::notFound : Ending::failed, std::strerror(error));
  }

  ProgramResult result;
  int status = 0;
  const auto waited = readUntilExit(child, out->read.get(), err->read.get(), deadline, status, result);
  if (waited != Wait::done) {
    killAndReap(child);
    result.ending = waited == Wait::timedOut ? Ending::timedOut : Ending::failed;
  } else if (WIFEXITED(status)) {
    result.ending = Ending::exited;
    result.exitStatus = WEXITSTATUS(status);
  } else {
    result.ending = Ending::signalled;
    result.reason = "ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

}  // namespace skiffwise

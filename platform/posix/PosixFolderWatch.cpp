#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#if defined(__APPLE__)
#include <sys/event.h>
#endif

#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"
#include "platform/posix/PosixFileSystem.h"

namespace skiffwise {

namespace {

// Waits on the watch descriptor and on a pipe that stop() writes to, so that
// a signal handler can end a wait without a race.
class PosixFolderWatch final : public FolderWatch {
 public:
  PosixFolderWatch(SystemCalls& calls, int watch, int stopRead, int stopWrite)
      : watch_(calls, watch), stopRead_(calls, stopRead), stopWrite_(calls, stopWrite) {
#if defined(__APPLE__)
    registerWithQueue();
#endif
  }

  bool waitForChange() override;

  void stop() override {
    const char byte = 0;
    // Only write(2), which a signal handler may call; a full pipe is stopped already.
    static_cast<void>(::write(stopWrite_.get(), &byte, 1));
  }

 private:
  Descriptor watch_;
  Descriptor stopRead_;
  Descriptor stopWrite_;
#if defined(__APPLE__)
  void registerWithQueue();
  // Made with the watch, so that a change between two waits stays queued.
  Descriptor queue_{watch_.calls(), ::kqueue()};
#endif
};

#if defined(__APPLE__)

// A folder's vnode reports a write whenever an entry is added to it.
void PosixFolderWatch::registerWithQueue() {
  if (!queue_.valid()) return;
  std::array<struct kevent, 2> changes{};
  EV_SET(&changes[0], static_cast<uintptr_t>(watch_.get()), EVFILT_VNODE, EV_ADD | EV_CLEAR, NOTE_WRITE, 0,
         nullptr);
  EV_SET(&changes[1], static_cast<uintptr_t>(stopRead_.get()), EVFILT_READ, EV_ADD, 0, 0, nullptr);
  static_cast<void>(::kevent(queue_.get(), changes.data(), 2, nullptr, 0, nullptr));
}

bool PosixFolderWatch::waitForChange() {
  if (!queue_.valid()) return false;
  struct kevent event {};
  int got = ::kevent(queue_.get(), nullptr, 0, &event, 1, nullptr);
  while (got < 0 && errno == EINTR) got = ::kevent(queue_.get(), nullptr, 0, &event, 1, nullptr);
  return got > 0 && event.filter == EVFILT_VNODE;
}

#else

bool PosixFolderWatch::waitForChange() {
  std::array<pollfd, 2> fds{pollfd{watch_.get(), POLLIN, 0}, pollfd{stopRead_.get(), POLLIN, 0}};
  int got = ::poll(fds.data(), fds.size(), -1);
  while (got < 0 && errno == EINTR) got = ::poll(fds.data(), fds.size(), -1);
  if (got < 0 || fds[1].revents != 0 || (fds[0].revents & POLLIN) == 0) return false;
  // Drain what has come, so that the next wait waits for something new.
  std::array<char, 4096> events{};
  while (::read(watch_.get(), events.data(), events.size()) > 0) {
  }
  return true;
}

#endif

}  // namespace

std::variant<std::unique_ptr<FolderWatch>, FileFault> PosixFileSystem::watchFolder(const std::string& path) {
  const int watch = calls_.openWatch(path.c_str());
  if (watch < 0) return faultOf(errno);
  std::array<int, 2> stop{};
  if (::pipe(stop.data()) != 0) {
    const int error = errno;
    static_cast<void>(calls_.close(watch));
    return faultOf(error);
  }
  for (const int fd : stop) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(stop[1], F_SETFL, O_NONBLOCK);
  return std::unique_ptr<FolderWatch>(std::make_unique<PosixFolderWatch>(calls_, watch, stop[0], stop[1]));
}

}  // namespace skiffwise

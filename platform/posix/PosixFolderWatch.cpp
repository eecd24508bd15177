#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <sys/inotify.h>
#elif defined(__APPLE__)
#include <sys/event.h>
#endif

#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"
#include "platform/posix/PosixHostFileSystem.h"

namespace skiffwise {

namespace {

// Waits on the watch descriptor and on a pipe that stop() writes to, so that
// a signal handler can end a wait without a race.
class PosixFolderWatch final : public FolderWatch {
 public:
  PosixFolderWatch(SystemCalls& calls, std::string path, int watch, int stopRead, int stopWrite)
      : path_(std::move(path)),
        watch_(calls, watch),
        stopRead_(calls, stopRead),
        stopWrite_(calls, stopWrite) {}

  std::variant<WatchEvent, FileFault> waitForChange() override;

  std::optional<FileFault> watchAgain() override {
    const int watch = watch_.calls().openWatch(path_.c_str());
    const int error = errno;
    watch_.reset(watch);
    if (!watch_.valid()) return faultOf(error);
    return registerWatch();
  }

  // Makes the watch descriptor's events reach the waits.
  std::optional<FileFault> registerWatch();

  void stop() override {
    const char byte = 0;
    // Only write(2), which a signal handler may call; a full pipe is stopped already.
    [[maybe_unused]] const auto written = ::write(stopWrite_.get(), &byte, 1);
  }

 private:
  std::string path_;
  Descriptor watch_;
  Descriptor stopRead_;
  Descriptor stopWrite_;
#if defined(__APPLE__)
  // Made with the watch, so that a change between two waits stays queued.
  Descriptor queue_{watch_.calls(), ::kqueue()};
#endif
};

#if defined(__APPLE__)

constexpr unsigned kFolderEnds = NOTE_DELETE | NOTE_RENAME | NOTE_REVOKE;

// A folder's vnode reports a write whenever an entry is added to it, and
// its own deletion or renaming. Closing an old descriptor took its event
// off the queue.
std::optional<FileFault> PosixFolderWatch::registerWatch() {
  if (!queue_.valid()) return faultOf(EMFILE);
  std::array<struct kevent, 2> changes{};
  EV_SET(&changes[0], static_cast<uintptr_t>(watch_.get()), EVFILT_VNODE, EV_ADD | EV_CLEAR,
         NOTE_WRITE | kFolderEnds, 0, nullptr);
  EV_SET(&changes[1], static_cast<uintptr_t>(stopRead_.get()), EVFILT_READ, EV_ADD, 0, 0, nullptr);
  // Without room for events, a failed change is the call's own failure.
  if (::kevent(queue_.get(), changes.data(), static_cast<int>(changes.size()), nullptr, 0, nullptr) != 0) {
    return faultOf(errno);
  }
  return std::nullopt;
}

std::variant<WatchEvent, FileFault> PosixFolderWatch::waitForChange() {
  struct kevent event {};
  int got = ::kevent(queue_.get(), nullptr, 0, &event, 1, nullptr);
  while (got < 0 && errno == EINTR) got = ::kevent(queue_.get(), nullptr, 0, &event, 1, nullptr);
  if (got < 0) return faultOf(errno);
  if (event.filter != EVFILT_VNODE) return WatchEvent::stopped;
  return (event.fflags & kFolderEnds) != 0 ? WatchEvent::folderGone : WatchEvent::changed;
}

#else

// The inotify instance was told what to watch when it was made.
std::optional<FileFault> PosixFolderWatch::registerWatch() { return std::nullopt; }

std::variant<WatchEvent, FileFault> PosixFolderWatch::waitForChange() {
  std::array<pollfd, 2> fds{pollfd{watch_.get(), POLLIN, 0}, pollfd{stopRead_.get(), POLLIN, 0}};
  int got = ::poll(fds.data(), fds.size(), -1);
  while (got < 0 && errno == EINTR) got = ::poll(fds.data(), fds.size(), -1);
  if (got < 0) return faultOf(errno);
  if (fds[1].revents != 0) return WatchEvent::stopped;
  if ((fds[0].revents & POLLIN) == 0) return faultOf(EIO);
  // Everything that has come is read, so that the next wait waits for
  // something new, and the folder's own end is told from its entries.
  WatchEvent seen = WatchEvent::changed;
#if defined(__linux__)
  alignas(struct inotify_event) std::array<char, 4096> events{};
  while (true) {
    const ssize_t length = ::read(watch_.get(), events.data(), events.size());
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (std::size_t at = 0; at + sizeof(struct inotify_event) <= static_cast<std::size_t>(length);) {
      struct inotify_event event {};
      std::memcpy(&event, events.data() + at, sizeof event);
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) seen = WatchEvent::folderGone;
      at += sizeof(struct inotify_event) + event.len;
    }
  }
#endif
  return seen;
}

#endif

}  // namespace

std::variant<std::unique_ptr<FolderWatch>, FileFault> PosixHostFileSystem::watchFolder(
    const std::string& path) {
  const int watched = calls_.openWatch(path.c_str());
  if (watched < 0) return faultOf(errno);
  std::array<int, 2> stop{};
  if (::pipe(stop.data()) != 0) {
    const int error = errno;
    static_cast<void>(calls_.close(watched));
    return faultOf(error);
  }
  for (const int fd : stop) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(stop[1], F_SETFL, O_NONBLOCK);
  auto watch = std::make_unique<PosixFolderWatch>(calls_, path, watched, stop[0], stop[1]);
  if (auto fault = watch->registerWatch()) return std::move(*fault);
  return std::unique_ptr<FolderWatch>(std::move(watch));
}

}  // namespace skiffwise

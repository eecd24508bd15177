#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <sys/inotify.h>
#elif defined(__APPLE__)
#include <sys/event.h>
#endif

#include "exchange/FilePath.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"
#include "platform/posix/PosixHostFileSystem.h"

namespace skiffwise {

namespace {

// The folder that holds path: when it goes, path names another folder, or none.
std::string holderOf(const std::string& path) {
  const std::string folder = withoutTrailingSlashes(path);
  const auto slash = folder.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : folder.substr(0, slash);
}

// Waits on the watch descriptors (of the folder, and of the end of the
// folder holding it) and on a pipe that stop() writes to, so that a signal
// handler can end a wait without a race.
class PosixFolderWatch final : public FolderWatch {
 public:
  PosixFolderWatch(SystemCalls& calls, std::string path, int watch, int holderWatch, int stopRead,
                   int stopWrite)
      : path_(std::move(path)),
        holder_(holderOf(path_)),
        watch_(calls, watch),
        holderWatch_(calls, holderWatch),
        stopRead_(calls, stopRead),
        stopWrite_(calls, stopWrite) {}

  std::variant<WatchEvent, FileFault> waitForChange() override;

  // Both by path, the holder first, so that a holder moved in between is
  // told by the folder's own watch failing or by the next wait.
  std::optional<FileFault> watchAgain() override {
    if (auto fault = reopen(holderWatch_, &SystemCalls::openEndWatch, holder_)) return fault;
    if (auto fault = reopen(watch_, &SystemCalls::openWatch, path_)) return fault;
    return registerWatch();
  }

  static std::optional<FileFault> reopen(Descriptor& watch, int (SystemCalls::*open)(const char*),
                                         const std::string& path) {
    const int fd = (watch.calls().*open)(path.c_str());
    const int error = errno;
    watch.reset(fd);
    if (fd < 0) return faultOf(error);
    return std::nullopt;
  }

  // Makes the watch descriptors' events reach the waits.
  std::optional<FileFault> registerWatch();

  void stop() override {
    const char byte = 0;
    // Only write(2), which a signal handler may call; a full pipe is stopped already.
    [[maybe_unused]] const auto written = ::write(stopWrite_.get(), &byte, 1);
  }

 private:
  std::string path_;
  std::string holder_;
  Descriptor watch_;
  Descriptor holderWatch_;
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
  std::array<struct kevent, 3> changes{};
  EV_SET(&changes[0], static_cast<uintptr_t>(watch_.get()), EVFILT_VNODE, EV_ADD | EV_CLEAR,
         NOTE_WRITE | kFolderEnds, 0, nullptr);
  EV_SET(&changes[1], static_cast<uintptr_t>(holderWatch_.get()), EVFILT_VNODE, EV_ADD | EV_CLEAR,
         kFolderEnds, 0, nullptr);
  EV_SET(&changes[2], static_cast<uintptr_t>(stopRead_.get()), EVFILT_READ, EV_ADD, 0, 0, nullptr);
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
  std::array<pollfd, 3> fds{pollfd{watch_.get(), POLLIN, 0}, pollfd{holderWatch_.get(), POLLIN, 0},
                            pollfd{stopRead_.get(), POLLIN, 0}};
  int got = ::poll(fds.data(), fds.size(), -1);
  while (got < 0 && errno == EINTR) got = ::poll(fds.data(), fds.size(), -1);
  if (got < 0) return faultOf(errno);
  if (fds[2].revents != 0) return WatchEvent::stopped;
  // The holder's watch tells nothing but its end.
  if (fds[1].revents != 0) return WatchEvent::folderGone;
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
  Descriptor holder(calls_, calls_.openEndWatch(holderOf(path).c_str()));
  if (!holder.valid()) return faultOf(errno);
  Descriptor watched(calls_, calls_.openWatch(path.c_str()));
  if (!watched.valid()) return faultOf(errno);
  std::array<int, 2> stop{};
  if (::pipe(stop.data()) != 0) return faultOf(errno);
  for (const int fd : stop) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(stop[1], F_SETFL, O_NONBLOCK);
  auto watch =
      std::make_unique<PosixFolderWatch>(calls_, path, watched.release(), holder.release(), stop[0], stop[1]);
  if (auto fault = watch->registerWatch()) return std::move(*fault);
  return std::unique_ptr<FolderWatch>(std::move(watch));
}

}  // namespace skiffwise

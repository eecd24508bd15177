#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// The operating system's calls, with any of them counted, failed or
// preceded by an action of the test's.
class FaultInjectingSystemCalls final : public SystemCalls {
 public:
  // The nth call of that kind from now (1 is the next) fails with error
  // without being made.
  void fail(Call call, std::size_t nth, int error);
  // Every call of that kind from now fails with error.
  void failEvery(Call call, int error);
  // action runs just before the nth call of that kind from now is made.
  void beforeCall(Call call, std::size_t nth, std::function<void()> action);

  // From now on the file or folder at path (the entry itself, not what a
  // link leads to) shows as another user's, wherever it is moved.
  void belongToAnotherUser(const std::string& path);

  // Calls of that kind made or failed so far.
  [[nodiscard]] std::size_t count(Call call) const;
  // Every kind of call made or failed so far, with how often.
  [[nodiscard]] const std::map<Call, std::size_t>& counts() const { return counts_; }

 protected:
  int before(Call call) override;
  void observed(struct stat& status) override;

 private:
  struct Fault {
    std::size_t at;
    int error;
  };
  struct Action {
    std::size_t at;
    std::function<void()> run;
  };
  std::map<Call, std::size_t> counts_;
  std::map<Call, std::vector<Fault>> faults_;
  std::map<Call, int> always_;
  std::map<Call, std::vector<Action>> actions_;
  // Device and inode of each file shown as another user's.
  std::set<std::pair<dev_t, ino_t>> foreign_;
};

namespace detail {
struct FaultInjectingCallsHolder {
  FaultInjectingSystemCalls calls;
};
}  // namespace detail

// The POSIX files, the host kit's and so the extension's too, and the
// random source, over calls that a test controls, like leveldb's
// fault-injecting environments.
class FaultInjectingFileSystem final : private detail::FaultInjectingCallsHolder, public PosixHostFileSystem {
 public:
  FaultInjectingFileSystem() : PosixHostFileSystem(detail::FaultInjectingCallsHolder::calls) {}
  using detail::FaultInjectingCallsHolder::calls;
};

}  // namespace skiffwise

/*
 * Decides before each system call which of a test's actions run and whether the call fails. Tests
 * name positions counted from now; these are stored as absolute counts, which before compares with
 * the running count of that kind.
 */
#include "platform/testing/FaultInjectingFileSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace skiffwise {

void FaultInjectingSystemCalls::fail(Call call, std::size_t nth, int error) {
  // With 3 calls made so far, nth 1 is stored as 4, the count that before reaches on the next
  // call.
  faults_[call].push_back({counts_[call] + nth, error});
}

void FaultInjectingSystemCalls::failEvery(Call call, int error) { always_[call] = error; }

void FaultInjectingSystemCalls::beforeCall(Call call, std::size_t nth, std::function<void()> action) {
  actions_[call].push_back({counts_[call] + nth, std::move(action)});
}

void FaultInjectingSystemCalls::belongToAnotherUser(const std::string& path) {
  struct stat status {};
  // Asked of the system directly, so this lookup is neither counted nor failed. A path that cannot
  // be looked up marks nothing.
  if (::lstat(path.c_str(), &status) == 0) foreign_.insert({status.st_dev, status.st_ino});
}

void FaultInjectingSystemCalls::observed(struct stat& status) {
  if (foreign_.count({status.st_dev, status.st_ino}) != 0) status.st_uid = user() + 1;
}

std::size_t FaultInjectingSystemCalls::count(Call call) const {
  const auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

int FaultInjectingSystemCalls::before(Call call) {
  const std::size_t made = ++counts_[call];
  // Taken out before any runs: an action may itself make calls.
  std::vector<std::function<void()>> due;
  auto& actions = actions_[call];
  for (auto action = actions.begin(); action != actions.end();) {
    if (action->at == made) {
      due.push_back(std::move(action->run));
      action = actions.erase(action);
    } else {
      ++action;
    }
  }
  for (const auto& run : due) run();
  // A standing failure wins over a numbered one, and the actions have run by then.
  if (const auto always = always_.find(call); always != always_.end()) return always->second;
  const auto& faults = faults_[call];
  const auto fault =
      std::find_if(faults.begin(), faults.end(), [made](const Fault& f) { return f.at == made; });
  return fault == faults.end() ? 0 : fault->error;
}

}  // namespace skiffwise

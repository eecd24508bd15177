#include "tests/packaging/DryRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "exchange/RegularFile.h"
#include "tests/TemporaryDirectory.h"

namespace skiffwise {

namespace {

// Undoes bash's printf %q for printable text: backslash escapes and
// single-quoted stretches.
std::vector<std::string> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else if (c == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      word += line.substr(i + 1, end - i - 1);
      i = end == std::string::npos ? line.size() : end;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

DryRun runDry(const std::vector<std::string>& argv) {
  const TemporaryDirectory scratch;
  const std::string outPath = (scratch.path() / "stdout").string();
  const std::string errPath = (scratch.path() / "stderr").string();
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  DryRun run;
  int wait = 0;
  if (child > 0 && waitpid(child, &wait, 0) == child && WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  std::istringstream out(readRegularFile(outPath).value_or(""));
  for (std::string line; std::getline(out, line);) run.commands.push_back(shellWords(line));
  run.err = readRegularFile(errPath).value_or("");
  return run;
}

}  // namespace skiffwise

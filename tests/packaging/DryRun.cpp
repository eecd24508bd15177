/*
 * Runs a script that prints its commands instead of running them, and splits each line of its
 * standard output into the words a shell would see, so that tests compare arguments rather than
 * quoting.
 */
#include "tests/packaging/DryRun.h"

#include <sstream>

#include "tests/support/RunProgram.h"

namespace skiffwise {

namespace {

// Undoes bash's printf %q for printable text: backslash escapes and
// single-quoted stretches.
std::vector<std::string> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being empty, so that '' gives an empty word while a run of spaces gives
  // none.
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
      // Without a closing quote, the rest of the line is the word and the loop ends.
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
  const ProgramRun program = runProgram(argv);
  DryRun run{program.status, {}, program.err};
  std::istringstream out(program.out);
  for (std::string line; std::getline(out, line);) run.commands.push_back(shellWords(line));
  return run;
}

}  // namespace skiffwise

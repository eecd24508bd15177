/*
 * Runs the finder program as a child process and checks its exit status, what it prints and the
 * request files it leaves. A test first writes a snapshot into the exchange directory of a
 * temporary home, then passes that home with --home, so menu reads from it and choose writes below
 * its Requests folder. Status 0 is success, 1 is no menu, no request or a failed write, and 2 is a
 * bad argument. Special cases bypass the plain runner to close standard output, limit file sizes,
 * remove the working directory or put a terminal on standard input.
 */
#include <gtest/gtest.h>
#include <simdjson.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "exchange/ExchangeDirectory.h"
#include "exchange/MoveRequest.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/Spawn.h"
#include "tests/support/FileContent.h"
#include "tests/support/RunProgram.h"

namespace skiffwise {
namespace {

// GoogleTest builds a new fixture object for each test, so no snapshot or request carries over
// from one test to the next. Within one test the runs share the same home, and requests add up
// there.
class FinderTool : public testing::Test {
 protected:
  // The directories come first because copy_file does not create them. Call it at most once per
  // test: without an overwrite option, copy_file throws when the snapshot is already there.
  void publishSample() {
    std::filesystem::create_directories(exchange);
    std::filesystem::copy_file(SKIFFWISE_SAMPLE_SNAPSHOT, exchange / "menu-snapshot.json");
  }
  // Puts the program's path in front as argv[0]. It adds no --home, so a test that wants the
  // temporary home has to pass it itself.
  static ProgramRun run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SKIFFWISE_FINDER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
  }

  // Must stay declared above exchange, whose initializer reads home.path(): members are
  // initialized in declaration order.
  TemporaryDirectory home;
  // Holds selected files, captured output and working directories, apart from home so that they
  // cannot mix with what the program writes there.
  TemporaryDirectory scratch;
  const std::filesystem::path exchange = exchangeDirectoryPath(home.path().string());
};

// A branch cannot be chosen by its own title, so its submenu opens with an item of the same name
// that carries the tag, followed by a separator. Hence Work appears twice, and only the inner one
// shows tag 0 and an action.
TEST_F(FinderTool, PrintsTheSampleMenuAsATree) {
  publishSample();
  const auto result = run({"menu", "--home", home.path().string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(
      result.out.starts_with("Skiffwise\n  Work\n    Work  [tag 0]  -> destinationChosen:\n    --------\n"))
      << result.out;
}

TEST_F(FinderTool, JsonIsTheReturnedMenu) {
  publishSample();
  const auto result = run({"menu", "--home", home.path().string(), "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The parser owns the memory that menu and the elements taken from it point into, so it has to
  // outlive them.
  simdjson::dom::parser parser;
  simdjson::dom::element menu;
  ASSERT_EQ(parser.parse(result.out).get(menu), simdjson::SUCCESS) << result.out;
  EXPECT_EQ(std::string_view(menu["title"]), "");
  // The outer menu has an empty title and holds the entry item. That item only opens a submenu, so
  // its action and tag are null and its target is false. A missing key makes the simdjson
  // conversions below throw, which also fails the test.
  const auto entry = menu["items"].at(0);
  EXPECT_EQ(std::string_view(entry["title"]), "Skiffwise");
  EXPECT_EQ(std::string_view(entry["image"]), "symbol:arrowtriangle.down.square");
  EXPECT_TRUE(entry["action"].is_null());
  EXPECT_FALSE(bool(entry["target"]));
  EXPECT_TRUE(entry["tag"].is_null());
  const auto work = entry["submenu"]["items"].at(0);
  const auto own = work["submenu"]["items"].at(0);
  EXPECT_EQ(std::string_view(own["action"]), "destinationChosen:");
  EXPECT_TRUE(bool(own["target"]));
  EXPECT_EQ(int64_t(own["tag"]), 0);
  EXPECT_EQ(std::string_view(own["image"]), "folder");
  EXPECT_TRUE(bool(work["submenu"]["items"].at(1)["separator"]));
}

// Every item made (separators and the entry item too), every tag and the
// deepest level of nodes.
TEST_F(FinderTool, CountSaysHowManyItemsAndDestinationsAndHowDeep) {
  // The second case adds up as follows: the entry item is 1, Work and Photos are 2, Work's submenu
  // has its own item, a separator, Invoices and Clients for 4, and Clients' submenu has its own
  // item, a separator and Alpha for 3, together 10. The five nodes are the five destinations, and
  // Work, Clients, Alpha make depth 3.
  const struct {
    const char* roots;
    const char* line;
  } cases[] = {
      {R"({"name":"A","path":"/a","children":[]})", "2 items, 1 destinations, depth 1\n"},
      {R"({"name":"Work","path":"/w","children":[{"name":"Invoices","path":"/w/i","children":[]},)"
       R"({"name":"Clients","path":"/w/c","children":[{"name":"Alpha","path":"/w/c/a","children":[]}]}]},)"
       R"({"name":"Photos","path":"/p","children":[]})",
       "10 items, 5 destinations, depth 3\n"},
  };
  std::filesystem::create_directories(exchange);
  for (const auto& c : cases) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program starts. Opening it truncates, so the second case replaces the first.
    std::ofstream(exchange / "menu-snapshot.json")
        << R"({"generated":"2025-03-14T09:26:53Z","roots":[)" << c.roots << "]}";
    const auto result = run({"menu", "--home", home.path().string(), "--count"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.line);
  }
}

TEST_F(FinderTool, NoMenuPrintsNothing) {
  // The first home exists but has no snapshot, the second does not exist at all. Both give status
  // 1, not the 2 of a bad argument.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"menu", "--home", home.path().string()}, {"menu", "--home", "/nonexistent", "--kind", "1"}}) {
    const auto result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
  }
}

// The long numbers sit just past their ranges: 18446744073709551616 is 2^64, one more than an
// unsigned 64-bit kind can hold, and 9223372036854775808 is 2^63, one more than a signed 64-bit
// tag can hold. Leaving out --tag is an error here, while at a terminal it leads to a question.
TEST_F(FinderTool, BadArgumentsPointToTheHelp) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"menu", "--kind", "-1"},
                                                                {"menu", "--kind", "18446744073709551616"},
                                                                {"menu", "--kind", "1x"},
                                                                {"menu", "extra"},
                                                                {"menu", "--bogus"},
                                                                {},
                                                                {"choose", "--tag", "9223372036854775808"},
                                                                {"choose", "--tag", "one"},
                                                                {"choose", "/tmp"},
                                                                {"choose", "--tag", "0", ""},
                                                                {"menu", "--home", ""},
                                                                {"menu", "--count", "--json"},
                                                                {"frob"}}) {
    const auto result = run(args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("skiffwise-finder: ")) << result.err;
    EXPECT_TRUE(result.err.ends_with(" --help' for more information.\n")) << result.err;
  }
}

TEST_F(FinderTool, UnknownCommandIsNamed) {
  const auto result = run({"frob"});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.err.starts_with("skiffwise-finder: unknown command \"frob\"\n")) << result.err;
}

TEST_F(FinderTool, HelpGoesToStandardOutput) {
  const auto result = run({"menu", "--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("Usage: skiffwise-finder menu [--home DIR] [--kind N] [--json | --count]\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("--kind N"), std::string::npos);
  EXPECT_NE(result.out.find("Exit codes:"), std::string::npos);
}

// One selected path exists and the other does not, and both end up in the request: choose does not
// require a selected path to exist.
TEST_F(FinderTool, ChooseWritesTheRequestAndAsksForTheLaunch) {
  publishSample();
  std::filesystem::create_directories(scratch.path() / "Scans");
  const auto result = run({"choose", "--home", home.path().string(), "--tag", "116", "--",
                           (scratch.path() / "Scans").string(), (scratch.path() / "missing file").string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto requests = exchange / "Requests";
  // An assertion rather than an expectation, because the next line dereferences the first entry,
  // which is undefined for an empty directory. The empty braces become a default-constructed
  // iterator, which is the end.
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(requests), {}), 1);
  const auto file = std::filesystem::directory_iterator(requests)->path();
  const auto scans = (scratch.path() / "Scans").string();
  // The request writes each slash as \/, so the expected text needs the scratch path in the same
  // form. The added slash lets the file names follow directly: /tmp/x becomes \/tmp\/x\/.
  std::string escaped;
  for (const char c : scratch.path().string() + "/")
    escaped += c == '/' ? std::string("\\/") : std::string(1, c);
  EXPECT_EQ(fileContent(file.string()), R"({"op":"ask","dest":"\/Volumes\/Archive","sources":[")" + escaped +
                                            R"(Scans",")" + escaped + R"(missing file"]})");
  EXPECT_EQ(result.out,
            "request " + file.string() + "\nopen file:///Applications/Skiffwise.app/ activates=NO\n");
}

TEST_F(FinderTool, ChooseWithoutARequestSaysWhyAndFails) {
  publishSample();
  // No path follows the tag, so the selection is empty. The command line itself is well formed,
  // hence status 1 and not 2.
  const auto none = run({"choose", "--home", home.path().string(), "--tag", "0"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "SkiffwiseSync: no selected items\n");
  EXPECT_EQ(none.out, "");
  // -5 parses as a signed tag and is refused only when it is looked up, unlike the tags that
  // cannot be parsed, which give status 2.
  const auto outOfRange = run({"choose", "--home", home.path().string(), "--tag", "-5", "/tmp"});
  EXPECT_EQ(outOfRange.status, 1);
  EXPECT_EQ(outOfRange.err, "SkiffwiseSync: no destination for tag -5\n");
  // The byte FF occurs nowhere in UTF-8, so this path cannot be written into the JSON request.
  const auto notText = run({"choose", "--home", home.path().string(), "--tag", "0", "/tmp/bad\xff"});
  EXPECT_EQ(notText.status, 1);
  EXPECT_EQ(notText.err, "no request: a selected path is not UTF-8\n");
  EXPECT_EQ(notText.out, "");
}

// Other requests and temporary files beside it are never reported.
TEST_F(FinderTool, ChooseReportsOnlyTheFileOfItsOwnChoice) {
  publishSample();
  const auto requests = exchange / "Requests";
  std::filesystem::create_directories(requests);
  // Neither planted name is the one the program makes for its own request, so a program that
  // listed the folder to find its file could report one of these instead.
  std::ofstream(requests / "0C1B7C33-8F5E-4D2A-9B61-3A5E0F2D4C18.json") << "{}";
  std::ofstream(requests / ".1C1B7C33-8F5E-4D2A-9B61-3A5E0F2D4C18.json.part") << "{";
  const auto result = run({"choose", "--home", home.path().string(), "--host-running", "--tag", "0", "/tmp"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string prefix = "request " + requests.string() + "/";
  ASSERT_TRUE(result.out.starts_with(prefix)) << result.out;
  // The name is a 36-character UUID and the 5 characters of .json, 41 in all, and 1 is for the
  // line feed. The exact size also shows that no second line follows, as --host-running leaves out
  // the launch.
  EXPECT_EQ(result.out.size(), prefix.size() + 41 + 1) << result.out;
  // The two planted files and the new request: nothing was removed and no temporary file was left
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(requests), {}), 3);
}

// Refused unread: reading a sparse terabyte would exhaust memory.
TEST_F(FinderTool, ASnapshotLargerThanOneGibibyteIsNoMenuWithItsReason) {
  std::filesystem::create_directories(exchange);
  const auto snapshot = exchange / "menu-snapshot.json";
  // resize_file needs an existing file, so an empty one is made first.
  std::ofstream(snapshot) << "";
  // 2^40 bytes is 1 TiB, 1024 times the limit. The shift has to be done in uintmax_t, as a 32-bit
  // int cannot be shifted by 40.
  std::filesystem::resize_file(snapshot, std::uintmax_t{1} << 40);
  // The empty string stands for no further option. It is not passed on, because an empty argument
  // would be an argument of its own.
  for (const char* count : {"", "--count"}) {
    std::vector<std::string> args{"menu", "--home", home.path().string()};
    if (*count != '\0') args.emplace_back(count);
    const auto result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "no menu: " + snapshot.string() + " is larger than 1 GiB\n");
  }
}

// One row of the table. The label becomes part of the test's name, so it must be unique and made
// of letters and digits.
struct NoMenuCase {
  const char* label;
  const char* document;  // none: no snapshot file
  std::vector<std::string> extraArgs;
  const char* reason;  // "cannot read " is followed by the snapshot file's path
};

// Takes the homes and the runner from FinderTool and a row from GetParam(), so each row starts
// with an empty home.
class FinderToolNoMenu : public FinderTool, public testing::WithParamInterface<NoMenuCase> {};

TEST_P(FinderToolNoMenu, SaysWhyOnStandardErrorAlone) {
  if (GetParam().document != nullptr) {
    std::filesystem::create_directories(exchange);
    std::ofstream(exchange / "menu-snapshot.json") << GetParam().document;
  }
  std::vector<std::string> args{"menu", "--home", home.path().string()};
  args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
  const auto result = run(args);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  std::string reason = GetParam().reason;
  // The table is built before a temporary home exists, so the path is filled in here. "cannot read
  // " is 12 characters long, and substr(12) keeps the rest, such as ": No such file or directory".
  if (reason.starts_with("cannot read ")) {
    reason = "cannot read " + (exchange / "menu-snapshot.json").string() + reason.substr(12);
  }
  EXPECT_EQ(result.err, "no menu: " + reason + "\n");
}

// The position in the unreadable rows is that of the value at fault: on the second line, the 1
// after "roots":[{"name": is character 18. The OtherKind row also has no roots, yet the kind is
// the reason given. The rows with --count show that counting gives the same reasons.
INSTANTIATE_TEST_SUITE_P(
    Table, FinderToolNoMenu,
    testing::Values(NoMenuCase{"NoFile", nullptr, {}, "cannot read : No such file or directory"},
                    NoMenuCase{"NoRoots",
                               R"({"generated":"2025-03-14T09:26:53Z","roots":[]})",
                               {},
                               "the snapshot has no roots"},
                    NoMenuCase{"Unreadable",
                               "{\"generated\":\"2025-03-14T09:26:53Z\",\n\"roots\":[{\"name\":1}]}",
                               {},
                               "line 2, column 18: roots[0].name: expected a string, found a number"},
                    NoMenuCase{"OtherKind",
                               R"({"generated":"2025-03-14T09:26:53Z","roots":[]})",
                               {"--kind", "3"},
                               "menu kind 3 is not served"},
                    NoMenuCase{"NoRootsCounted",
                               R"({"generated":"2025-03-14T09:26:53Z","roots":[]})",
                               {"--count"},
                               "the snapshot has no roots"},
                    NoMenuCase{"UnreadableCounted",
                               "{\"generated\":\"2025-03-14T09:26:53Z\",\n\"roots\":[{\"name\":1}]}",
                               {"--count"},
                               "line 2, column 18: roots[0].name: expected a string, found a number"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST_F(FinderTool, FailedWritesToStandardOutputFail) {
  publishSample();
  std::vector<StandardOutput> outputs{StandardOutput::closedPipe};
  // kFullDevice is null where the platform has no such device, and the case is then left out.
  if (kFullDevice != nullptr) outputs.push_back(StandardOutput::fullDisk);
  for (const auto output : outputs) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {SKIFFWISE_FINDER_PATH, "menu", "--home", home.path().string()},
             {SKIFFWISE_FINDER_PATH, "choose", "--home", home.path().string(), "--tag", "0", "/tmp"}}) {
      // Called directly because run() takes no choice of standard output. The program's path is
      // therefore the first element of args, and args[1] is the command that labels a failure.
      const auto result = runProgram(args, output);
      EXPECT_EQ(result.status, 1) << args[1];
      EXPECT_TRUE(result.err.find("cannot write to standard output: ") != std::string::npos) << result.err;
    }
  }
}

// A file-size limit fails the request's write, said and with nothing left,
// rather than end the program by its signal.
TEST_F(FinderTool, AChoiceBeyondTheFileSizeLimitIsAReportedWriteErrorThatLeavesNothing) {
  publishSample();
  const std::string err = (scratch.path() / "err").string();
  // A request longer than the limit, which what is said stays within.
  const pid_t chooser = spawnProgram({SKIFFWISE_FINDER_PATH, "choose", "--home", home.path().string(),
                                      "--tag", "0", "/tmp/" + std::string(4000, 'a')},
                                     {.err = err, .fileSizeLimit = 2000});
  // By default the signal for exceeding the limit ends a process, which would give no exit status
  // of 1. The "File too large" below is the error the write returns when the signal does not end
  // it.
  EXPECT_EQ(exitStatusOf(chooser), 1);
  const std::string said = fileContent(err).value_or("");
  EXPECT_NE(said.find("couldn't write request: cannot write "), std::string::npos) << said;
  EXPECT_NE(said.find(": File too large"), std::string::npos) << said;
  // is_empty throws for a missing path, so this also requires that Requests was created. Neither a
  // partial request nor a temporary file may remain in it.
  EXPECT_TRUE(std::filesystem::is_empty(exchange / "Requests"));
}

// A title can neither forge a line of the tree, nor drive the terminal, nor
// turn the text around.
TEST_F(FinderTool, TreeEscapesControlAndBidirectionalCharactersAndTheBackslash) {
  std::filesystem::create_directories(exchange);
  std::ofstream(exchange / "menu-snapshot.json")
      << R"({"generated":"2025-03-14T09:26:53Z","roots":[)"
      << R"({"name":"a\u001b[2Jb\nc","path":"/a","children":[]},)"
      << R"({"name":"d\\e\u007ff\u0085g\u00e9","path":"/d","children":[]},)"
      << R"({"name":"invoice\u202efdp.exe","path":"/i","children":[]},)"
      << R"({"name":"one\u2028menu: 999 destinations","path":"/o","children":[]}]})";
  const auto tree = run({"menu", "--home", home.path().string()});
  ASSERT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(tree.out,
            "Skiffwise\n"
            "  a\\x1b[2Jb\\x0ac  [tag 0]  -> destinationChosen:\n"
            "  d\\\\e\\x7ff\\u0085g\xc3\xa9  [tag 1]  -> destinationChosen:\n"
            "  invoice\\u202efdp.exe  [tag 2]  -> destinationChosen:\n"
            "  one\\u2028menu: 999 destinations  [tag 3]  -> destinationChosen:\n");
  // JSON stays JSON: its own escapes, and every other character as it is.
  const auto json = run({"menu", "--home", home.path().string(), "--json"});
  EXPECT_NE(json.out.find(R"("title":"a\u001b[2Jb\nc")"), std::string::npos) << json.out;
  // The literal is split after \xae because the f of fdp would otherwise be read as another
  // hexadecimal digit.
  EXPECT_NE(json.out.find("\"title\":\"invoice\xe2\x80\xae"
                          "fdp.exe\""),
            std::string::npos)
      << json.out;
}

// Paths printed for people are escaped as titles are: a home named with ESC
// and a line feed cannot forge a line of its own.
TEST_F(FinderTool, PrintedPathsCannotForgeALine) {
  // On a terminal, ESC[1A moves the cursor up a line and ESC[2K erases that line, so a raw name
  // could replace real output with the false count after the line feed.
  const std::string forging = "h\x1b[1A\x1b[2K\nmenu: 999 destinations\xe2\x80\xae";
  const std::string shown = "h\\x1b[1A\\x1b[2K\\x0amenu: 999 destinations\\u202e";
  const std::string forgingHome = (scratch.path() / forging).string();
  const std::string shownHome = scratch.path().string() + "/" + shown;
  const auto expectNoForgedLine = [](const std::string& text) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find("\nmenu: 999"), std::string::npos) << text;
  };

  const auto forgingExchange = exchangeDirectoryPath(forgingHome);
  // Only the home part needs escaping, so the rest of the exchange path is taken over unchanged.
  // It ends in a slash, which is why file names are appended to it without one.
  const std::string shownExchange = shownHome + forgingExchange.substr(forgingHome.size());
  // This run has to come before the directories and the snapshot are made below, as it expects the
  // message about a missing file.
  const auto menu = run({"menu", "--home", forgingHome});
  EXPECT_EQ(menu.status, 1);
  EXPECT_EQ(menu.err,
            "no menu: cannot read " + shownExchange + "menu-snapshot.json: No such file or directory\n");
  expectNoForgedLine(menu.err);

  std::filesystem::create_directories(forgingExchange);
  std::filesystem::copy_file(SKIFFWISE_SAMPLE_SNAPSHOT, forgingExchange + "menu-snapshot.json");
  const auto choice = run({"choose", "--home", forgingHome, "--host-running", "--tag", "0", "/tmp"});
  ASSERT_EQ(choice.status, 0) << choice.err;
  EXPECT_TRUE(choice.out.starts_with("request " + shownExchange + "Requests/")) << choice.out;
  expectNoForgedLine(choice.out);
}

// base/./a/./b/. becomes base/a/b, and the double slash in base//c/../d becomes one. The .. stays:
// if c is a symbolic link, c/../d is not the same file as d, so dropping it by text alone could
// name another file.
TEST_F(FinderTool, SelectedPathsLoseTheirDotComponentsOnly) {
  publishSample();
  const std::string base = scratch.path().string();
  const auto result = run({"choose", "--home", home.path().string(), "--host-running", "--tag", "116", "--",
                           base + "/./a/./b/.", base + "//c/../d"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto requests = exchange / "Requests";
  const auto file = std::filesystem::directory_iterator(requests)->path();
  const auto read = readMoveRequest(fileContent(file).value_or(""));
  ASSERT_TRUE(std::holds_alternative<MoveRequest>(read));
  EXPECT_EQ(std::get<MoveRequest>(read).sources, (std::vector<std::string>{base + "/a/b", base + "/c/../d"}));
}

// Without a working directory a relative path names nothing: it is not
// taken as one under "/".
TEST_F(FinderTool, ARelativePathWithoutAWorkingDirectoryIsABadArgument) {
  publishSample();
  const std::string gone = (scratch.path() / "gone").string();
  const std::string why = " is relative, and the working directory cannot be had: No such file or directory";
  // Each row has a single relative path among otherwise absolute ones, so the message must name
  // the right option, or "paths" for a selected file. The row with ESC and a line feed shows that
  // the path is escaped in this message too.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"menu", "--home", "rel"}, "--home: rel" + why},
           {{"menu", "--home", "rel\x1b[2J\n"}, "--home: rel\\x1b[2J\\x0a" + why},
           {{"choose", "--home", "rel", "--tag", "0", "/tmp"}, "--home: rel" + why},
           {{"choose", "--home", home.path().string(), "--tag", "0", "--", "/tmp", "rel/file"},
            "paths: rel/file" + why},
           {{"choose", "--home", home.path().string(), "--bundle", "rel", "--tag", "0", "/tmp"},
            "--bundle: rel" + why},
       }) {
    // Repeated for each row so that there is a directory to start in, whatever the run before did
    // to it. An existing one is no error.
    std::filesystem::create_directory(gone);
    std::vector<std::string> argv{SKIFFWISE_FINDER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = runProgramIn(gone, WorkingDirectory::removed, argv);
    EXPECT_EQ(result.status, 2) << message;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("skiffwise-finder: " + message + "\n")) << result.err;
    EXPECT_FALSE(std::filesystem::exists(exchange / "Requests"));
  }

  // The program learns its working directory from the system, which reports it without symbolic
  // links. The temporary directory may be reached through one, as /var is on macOS, so the
  // expected path has to be canonical.
  const std::string here = std::filesystem::canonical(scratch.path()).string();
  const auto kept = runProgramIn(here, WorkingDirectory::kept,
                                 {SKIFFWISE_FINDER_PATH, "choose", "--home", home.path().string(),
                                  "--host-running", "--tag", "0", "--", "rel/./file"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  const auto file = std::filesystem::directory_iterator(exchange / "Requests")->path();
  const auto read = readMoveRequest(fileContent(file).value_or(""));
  ASSERT_TRUE(std::holds_alternative<MoveRequest>(read));
  // The relative path is joined to the working directory and its dot component dropped, though no
  // such file exists.
  EXPECT_EQ(std::get<MoveRequest>(read).sources, (std::vector<std::string>{here + "/rel/file"}));
}

TEST_F(FinderTool, RunningHostOrAnotherBundleChangeTheLaunch) {
  publishSample();
  const auto running =
      run({"choose", "--home", home.path().string(), "--host-running", "--tag", "0", "/tmp"});
  EXPECT_EQ(running.out.find("open "), std::string::npos) << running.out;
  // The app to open comes from the bundle path: SkiffwiseSync.appex lies inside My Host.app, and
  // that is what is opened. The space becomes %20 because the launch is given as a URL.
  const auto elsewhere =
      run({"choose", "--home", home.path().string(), "--bundle",
           "/Users/me/My Host.app/Contents/PlugIns/SkiffwiseSync.appex", "--tag", "0", "/tmp"});
  EXPECT_NE(elsewhere.out.find("open file:///Users/me/My%20Host.app/ activates=NO\n"), std::string::npos)
      << elsewhere.out;
}

// Runs choose with a terminal as standard input, typing input into it, and
// gives the exit status and what went to standard error.
std::pair<int, std::string> chooseAtTerminal(const std::vector<std::string>& args, const std::string& input,
                                             const std::filesystem::path& scratch) {
  // Opens the controlling side of a pseudoterminal. O_NOCTTY keeps it from becoming the test
  // process's own controlling terminal, and grantpt and unlockpt must succeed before the child can
  // open the other side.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return {-1, "no terminal"};
  const std::string errPath = (scratch / "stderr").string();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(ptsname(terminal), O_RDWR);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output is not redirected and stays the test's own. _exit ends the child without
    // running exit handlers or flushing buffers copied from the test process.
    if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(SKIFFWISE_FINDER_PATH), const_cast<char*>("choose")};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer. The other pointers refer to
    // strings in args, which stay alive until the program is replaced.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // What is written here reaches the child as if typed. The terminal holds the lines until the
  // child reads them, so all the input can be sent at once.
  if (!input.empty() && write(terminal, input.data(), input.size()) < 0) return {-1, "write failed"};
  int status = 0;
  // The wait comes before the close: closing this side hangs up the terminal, which could cut off
  // a child that is still reading.
  waitpid(child, &status, 0);
  close(terminal);
  // -1 stands for an end by a signal and cannot be confused with an exit status, which is 0 to
  // 255.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileContent(errPath).value_or("")};
}

TEST_F(FinderTool, WithoutATagATerminalIsAskedForOne) {
  publishSample();
  // A word first: it is refused and asked again; ^D after the tag is not reached.
  const auto [status, err] =
      chooseAtTerminal({"--home", home.path().string(), "/tmp"}, "first\n116\n", scratch.path());
  EXPECT_EQ(status, 0) << err;
  EXPECT_NE(err.find("  116  Skiffwise > Archive\n"), std::string::npos) << err;
  EXPECT_NE(err.find("not a signed 64-bit number"), std::string::npos) << err;
  const auto requests = exchange / "Requests";
  ASSERT_TRUE(std::filesystem::exists(requests));
  // Only the accepted tag leads to a request; the refused word leaves none.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(requests), {}), 1);
}

TEST_F(FinderTool, EndOfInputAtTheTerminalDeliversNothing) {
  publishSample();
  // \x04 is ^D, which the terminal turns into an end of input when it comes at the start of a
  // line. The program then gives up with status 1 instead of asking again, before Requests is
  // created.
  const auto [status, err] =
      chooseAtTerminal({"--home", home.path().string(), "/tmp"}, "\x04", scratch.path());
  EXPECT_EQ(status, 1) << err;
  EXPECT_FALSE(std::filesystem::exists(exchange / "Requests"));
}

}  // namespace
}  // namespace skiffwise

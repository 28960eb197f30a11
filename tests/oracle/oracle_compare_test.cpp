// The program's barrages beside the format's original library (the bulletml_oracle program
// next to this test): every bullet's tile, position and heading, bit for bit, at frames 60,
// 200 and 600 and ranks 0, 0.5 and 1, for every noiz2sa barrage that does not use $rand,
// and for one small barrage per convention the program takes from that library.
// PATTERNBED_NOIZ2SA_FRAMES, which the sanitizer stage sets, keeps rank 0.5 and the frames
// within it;
// PATTERNBED_ORACLE_ONLY=TEXT compares only the noiz2sa files whose path holds TEXT.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "bulletml/barrage_fixture.h"

// Runs the same barrage files through two engines and compares the results as text. The oracle
// runs as a child process whose standard output is parsed into one Listing per file, while the
// program under test runs headless in this process and fills a Listing of its own. Both sides
// print a bullet with the same format, so equal strings mean equal numbers, and the bullets' order
// counts too. The two tests differ only in where their files come from and in the ranks and frames
// they ask for.
extern char** environ;

namespace {

using Listing = std::map<long, std::vector<std::string>>;  // frame: its bullets' lines

// One bullet as the oracle prints it.
std::string Line(int tile, double x, double y, double heading) {
  // Ample room: a double in %a form takes at most 24 characters, so three of them, the tile and
  // the spaces stay below 90.
  char text[160];
  // Must stay the same as the oracle's own bullet format, as the lines are compared as strings.
  // Hexadecimal floating point loses no bits, and it even tells -0 from 0.
  std::snprintf(text, sizeof text, "%d %a %a %a", tile, x, y, heading);
  return text;
}

// Runs the oracle over `files` at `rank`; the listing of each file by its path.
std::map<std::string, Listing> RunOracle(double rank, const std::vector<long>& frames,
                                         const std::vector<std::string>& files) {
  std::string frameList;
  // Commas go between the numbers only: 60, 200 and 600 become "60,200,600".
  for (const long f : frames) frameList += (frameList.empty() ? "" : ",") + std::to_string(f);
  char rankText[32];
  // Seventeen significant digits are enough for the oracle's strtod to read back exactly the same
  // double.
  std::snprintf(rankText, sizeof rankText, "%.17g", rank);
  std::vector<std::string> args{PATTERNBED_ORACLE, rankText, frameList};
  args.insert(args.end(), files.begin(), files.end());
  // These pointers lead into the strings of args, so args must not change or go away before the
  // child is spawned.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // posix_spawn finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);

  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, standard output becomes the pipe's write end, and the read end, which it has no
  // use for, is closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t child = 0;
  // The path is used as given, without a search of PATH, and the child gets this process's
  // environment.
  EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[65536];
  // Reads until the child's end closes. That end of file comes only because the parent closed its
  // own write end just above. The reading must also come before the wait: a child with more output
  // than the pipe holds would block on writing while this process waited for it to exit.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The oracle stops with code 1 at the first file that does not load. This check lets the test go
  // on, and Compare then reports the file whose listing is absent.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the oracle failed";

  std::map<std::string, Listing> listings;
  std::istringstream lines(text);
  std::string line;
  // Where the next lines belong: the file being read and its current frame. Pointers into a
  // std::map stay valid when later entries are added.
  Listing* current = nullptr;
  std::vector<std::string>* bullets = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("file ", 0) == 0) {
      current = &listings[line.substr(5)];
    } else if (line.rfind("frame ", 0) == 0 && current != nullptr) {
      // Makes the entry even if no bullet line follows, so a frame with no bullets differs from a
      // frame that was not printed. For "frame 60 12" strtol stops at the space and gives 60; the
      // count 12 is not used.
      bullets = &(*current)[std::strtol(line.c_str() + 6, nullptr, 10)];
    } else if (bullets != nullptr) {
      // Bullet lines begin with the tile number, so they cannot be taken for a "file" or "frame"
      // line.
      bullets->push_back(line);
    }
  }
  return listings;
}

// Adds to the barrage fixture a run that yields the program's Listing and a comparison of it with
// the oracle's.
class OracleTest : public BarrageTest {
 protected:
  // The program's own listing of `path` at `rank`, headless.
  static Listing RunProgram(const std::string& path, double rank, const std::vector<long>& frames) {
    // One test runs many barrages in turn, so each run has to begin from a clean state.
    StartClean();
    Headless.recordLog = false;
    ProgramOptions options;
    options.rank = rank;
    // The library has no player: with radii 0 no bullet can hit it, so none is removed.
    options.hitbox = 0.0;
    options.bulletRadius = 0.0;
    Start(path, options);
    EXPECT_EQ(ShownError, "") << path;
    Listing listing;
    // The last element sets the length of the run, so frames must not be empty and must end with
    // its largest number.
    for (long f = 1; f <= frames.back(); ++f) {
      Frame();
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) continue;
      // The lookup creates the frame's entry even when no bullet is alive, as the parser of the
      // oracle's output does.
      std::vector<std::string>& lines = listing[f];
      for (const BarrageBulletData* b : Bullets())
        lines.push_back(Line(b->image, b->mover.x, b->mover.y, b->heading));
    }
    return listing;
  }

  // Every file at every rank; each difference names the file, rank, frame and first bullet.
  static void Compare(const std::vector<std::string>& files, const std::vector<double>& ranks,
                      const std::vector<long>& frames) {
    for (const double rank : ranks) {
      // One child process per rank handles all the files, while the program is run once per file
      // in the loop below.
      const auto oracle = RunOracle(rank, frames, files);
      for (const std::string& file : files) {
        const auto found = oracle.find(file);
        // The key is the path exactly as it was passed on the command line, which the oracle
        // prints back. A failed ASSERT leaves Compare at once, so later files and ranks are not
        // compared.
        ASSERT_NE(found, oracle.end()) << file << ": no listing from the oracle";
        const Listing ours = RunProgram(file, rank, frames);
        for (const long f : frames) {
          ASSERT_TRUE(found->second.count(f) == 1 && ours.count(f) == 1) << file << ": no listing of frame " << f;
          const auto& want = found->second.at(f);
          const auto& got = ours.at(f);
          // Counts the leading bullets that agree. If the library lists three bullets and the
          // program only the first two of them, k stops at 2: that is the end of ours but not of
          // the library's, so the check fails and shows an empty text for ours.
          std::size_t k = 0;
          while (k < want.size() && k < got.size() && want[k] == got[k]) ++k;
          EXPECT_TRUE(k == want.size() && k == got.size())
              << file << " rank " << rank << " frame " << f << ": " << got.size() << " bullets against the library's "
              << want.size() << "; first difference at bullet " << k << ": ours '" << (k < got.size() ? got[k] : "")
              << "', the library's '" << (k < want.size() ? want[k] : "") << "'";
        }
      }
    }
  }
};

TEST_F(OracleTest, EveryNoiz2saBarrageWithoutRandMatchesTheLibraryBitForBit) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PATTERNBED_NOIZ2SA_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const char* only = std::getenv("PATTERNBED_ORACLE_ONLY");
    // The text is sought in the whole path, so a directory name selects files as well. If nothing
    // matches, the oracle is started without a file, exits with its usage message, and the test
    // fails.
    if (only != nullptr && entry.path().string().find(only) == std::string::npos) continue;
    // A plain search of the file's text, so a $rand inside an XML comment leaves the file out too.
    if (text.find("$rand") == std::string::npos) files.push_back(entry.path().string());
  }
  // Directory iteration has no specified order; sorting makes the order of runs and messages
  // repeatable.
  std::sort(files.begin(), files.end());
  // Catches a partly installed data set, which would otherwise pass with fewer files. A filtered
  // run has no fixed number to check.
  if (std::getenv("PATTERNBED_ORACLE_ONLY") == nullptr) {
    ASSERT_EQ(files.size(), 33u) << "install noiz2sa-data (scripts/install-deps.sh --test)";
  }
  std::vector<long> frames{60, 200, 600};
  std::vector<double> ranks{0.0, 0.5, 1.0};
  if (const char* set = std::getenv("PATTERNBED_NOIZ2SA_FRAMES"); set != nullptr) {
    // The floor of 60 keeps the first frame in the list, so it never becomes empty. With 300 the
    // frames are 60 and 200; a text that is not a number reads as 0 and leaves 60 alone.
    const long most = std::max(60, std::atoi(set));
    std::erase_if(frames, [&](long f) { return f > most; });
    ranks = {0.5};
  }
  Compare(files, ranks, frames);
}

// One small barrage per convention the program shares with the library. (Two things the
// library does against the reference document are left out, as the program keeps the
// document's way: changeDirection and changeSpeed setting the direction and speed that the
// next sequence fire adds to, and a runner of several top actions ending with the first.)
struct Convention {
  // Also the name of the file the barrage is written to, so it has to be unique in the table and
  // shows up in failure messages.
  const char* name;
  // The actions and bullets only; Pattern is applied to them before the file is written.
  const char* body;
};

const Convention Conventions[] = {
    {"first-sequence", R"(<action label="top"><fire><direction type="sequence">33</direction><speed type="sequence">3</speed>
       <bulletRef label="b"/></fire><fire><direction type="sequence">33</direction><speed type="sequence">0.5</speed><bullet/></fire><wait>20</wait></action>
     <bullet label="b"><action><wait>5</wait><fire><direction type="sequence">-20</direction><speed type="sequence">9</speed><bullet/></fire>
       <fire><direction type="sequence">-20</direction><speed type="sequence">0.25</speed><bullet/></fire></action></bullet>)"},
    {"change-timing", R"(<action label="top"><repeat><times>4</times><action>
       <fire><direction type="absolute">100</direction><speed>0.5</speed><bulletRef label="b"/></fire><wait>7</wait></action></repeat></action>
     <bullet label="b"><action><changeDirection><direction type="absolute">230</direction><term>9</term></changeDirection>
       <changeSpeed><speed>2.3</speed><term>7</term></changeSpeed><accel><horizontal>-0.7</horizontal><vertical type="relative">0.3</vertical><term>5</term></accel>
       <wait>4</wait><changeDirection><direction type="sequence">3.7</direction><term>6</term></changeDirection>
       <changeSpeed><speed type="relative">-1</speed><term>3</term></changeSpeed>
       <wait>8</wait><changeSpeed><speed type="sequence">0.1</speed><term>11</term></changeSpeed>
       <changeDirection><direction type="aim">0</direction><term>13</term></changeDirection></action></bullet>)"},
    {"repeat-below-one", R"(<action label="top"><repeat><times>$rank*1.7</times><action>
       <fire><direction type="absolute">90</direction><bullet/></fire></action></repeat>
     <repeat><times>0</times><action><fire><direction type="absolute">180</direction><bullet/></fire></action></repeat>
     <repeat><times>-2</times><action><fire><direction type="absolute">270</direction><bullet/></fire></action></repeat>
     <repeat><times>2.7</times><action><fire><direction type="sequence">10</direction><bullet/></fire></action></repeat>
     <wait>30</wait></action>)"},
    {"bullet-over-fire", R"(<action label="top"><fire><direction type="absolute">10</direction><speed>4</speed>
       <bullet><direction type="absolute">100</direction><speed>1.5</speed></bullet></fire>
     <fire><direction type="absolute">200</direction><bullet><speed>2</speed></bullet></fire>
     <fire><speed>3</speed><bullet><direction type="relative">20</direction></bullet></fire><wait>40</wait></action>)"},
    {"unpassed-param", R"(<action label="top"><actionRef label="s"><param>40</param></actionRef><wait>20</wait></action>
     <action label="s"><fire><direction type="absolute">$1+90*$2</direction><speed>$3+$2</speed><bulletRef label="b"/></fire></action>
     <bullet label="b"><action><wait>3</wait><fire><direction type="absolute">$1*100</direction><speed>$1</speed><bullet/></fire></action></bullet>)"},
    {"after-vanish", R"(<action label="top"><fire><direction type="absolute">120</direction><speed>2</speed><bulletRef label="b"/></fire><wait>30</wait></action>
     <bullet label="b"><action><wait>4</wait><vanish/><fire><direction type="absolute">0</direction><speed>1</speed><bullet/></fire>
       <fire><direction type="relative">90</direction><speed>1</speed><bullet/></fire><wait>2</wait>
       <fire><direction type="absolute">180</direction><bullet/></fire></action></bullet>)"},
    {"half-turn", R"(<action label="top">
       <fire><direction type="absolute">60</direction><speed>1</speed><bulletRef label="r"><param>180</param></bulletRef></fire>
       <fire><direction type="absolute">300</direction><speed>1</speed><bulletRef label="r"><param>-180</param></bulletRef></fire>
       <fire><direction type="absolute">300</direction><speed>1</speed><bulletRef label="r"><param>180</param></bulletRef></fire>
       <fire><direction type="absolute">60</direction><speed>1</speed><bulletRef label="r"><param>-180</param></bulletRef></fire>
       <fire><direction type="absolute">180</direction><speed>1</speed><bulletRef label="a"><param>0</param></bulletRef></fire>
       <fire><direction type="absolute">180</direction><speed>1</speed><bulletRef label="a"><param>360</param></bulletRef></fire>
       <fire><direction type="absolute">180</direction><speed>1</speed><bulletRef label="a"><param>-360</param></bulletRef></fire>
       <fire><direction type="absolute">180</direction><speed>1</speed><bulletRef label="a"><param>720</param></bulletRef></fire>
       <fire><direction type="absolute">0</direction><speed>1</speed><bulletRef label="a"><param>540</param></bulletRef></fire>
       <fire><direction type="absolute">90</direction><speed>1</speed><bulletRef label="a"><param>-90</param></bulletRef></fire>
       <fire><direction type="absolute">350</direction><speed>1</speed><bulletRef label="a"><param>10.3</param></bulletRef></fire>
       <fire><direction type="absolute">12.25</direction><speed>1</speed><bulletRef label="a"><param>-1000.7</param></bulletRef></fire>
       <wait>30</wait></action>
     <bullet label="r"><action><changeDirection><direction type="relative">$1</direction><term>6</term></changeDirection></action></bullet>
     <bullet label="a"><action><changeDirection><direction type="absolute">$1</direction><term>7</term></changeDirection></action></bullet>)"},
    {"top-ends-after-its-changes", R"(<action label="topmove"><changeDirection><direction type="absolute">20</direction><term>50</term></changeDirection>
       <changeSpeed><speed>2</speed><term>40</term></changeSpeed></action>
     <action label="topshot"><repeat><times>6</times><action><fire><direction type="relative">0</direction>
       <speed type="relative">1</speed><bullet/></fire><wait>9</wait></action></repeat></action>)"},
};

TEST_F(OracleTest, EachConventionMatchesTheLibraryInASmallBarrage) {
  std::vector<std::string> files;
  for (const Convention& c : Conventions) files.push_back(Write(std::string(c.name) + ".xml", Pattern(c.body)));
  // Rank stays at 0.5, the value "repeat-below-one" relies on. The early frames lie close together
  // because many waits and terms in the table last only 3 to 13 frames, so a change that starts or
  // ends one frame off shows while it is under way.
  Compare(files, {0.5}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 20, 30, 45, 60, 120, 200});
}

}  // namespace

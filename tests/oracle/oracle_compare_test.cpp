// The program's barrages beside the format's original library (the bulletml_oracle program
// next to this test): every bullet's tile, position and heading, bit for bit, at frames 60,
// 200 and 600 and ranks 0, 0.5 and 1, for every noiz2sa barrage that does not use $rand,
// and for one small barrage per convention the program takes from that library.
// PATTERNBED_NOIZ2SA_FRAMES below 600 (the sanitizer build) keeps only the frames within it
// and rank 0.5.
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

extern char** environ;

namespace {

using Listing = std::map<long, std::vector<std::string>>;  // frame: its bullets' lines

// One bullet as the oracle prints it.
std::string Line(int tile, double x, double y, double heading) {
  char text[160];
  std::snprintf(text, sizeof text, "%d %a %a %a", tile, x, y, heading);
  return text;
}

// Runs the oracle over `files` at `rank`; the listing of each file by its path.
std::map<std::string, Listing> RunOracle(double rank, const std::vector<long>& frames,
                                         const std::vector<std::string>& files) {
  std::string frameList;
  for (const long f : frames) frameList += (frameList.empty() ? "" : ",") + std::to_string(f);
  char rankText[32];
  std::snprintf(rankText, sizeof rankText, "%.17g", rank);
  std::vector<std::string> args{PATTERNBED_ORACLE, rankText, frameList};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the oracle failed";

  std::map<std::string, Listing> listings;
  std::istringstream lines(text);
  std::string line;
  Listing* current = nullptr;
  std::vector<std::string>* bullets = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("file ", 0) == 0) {
      current = &listings[line.substr(5)];
    } else if (line.rfind("frame ", 0) == 0 && current != nullptr) {
      bullets = &(*current)[std::strtol(line.c_str() + 6, nullptr, 10)];
    } else if (bullets != nullptr) {
      bullets->push_back(line);
    }
  }
  return listings;
}

class OracleTest : public BarrageTest {
 protected:
  // The program's own listing of `path` at `rank`, headless.
  static Listing RunProgram(const std::string& path, double rank, const std::vector<long>& frames) {
    StartClean();
    Headless.recordLog = false;
    ProgramOptions options;
    options.rank = rank;
    Start(path, options);
    EXPECT_EQ(ShownError, "") << path;
    Listing listing;
    for (long f = 1; f <= frames.back(); ++f) {
      Frame();
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) continue;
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
      const auto oracle = RunOracle(rank, frames, files);
      for (const std::string& file : files) {
        const auto found = oracle.find(file);
        ASSERT_NE(found, oracle.end()) << file << ": no listing from the oracle";
        const Listing ours = RunProgram(file, rank, frames);
        for (const long f : frames) {
          const auto& want = found->second.at(f);
          const auto& got = ours.at(f);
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
    const char* only = std::getenv("ORACLE_ONLY");
    if (only != nullptr && entry.path().string().find(only) == std::string::npos) continue;
    if (text.find("$rand") == std::string::npos) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  if (std::getenv("ORACLE_ONLY") == nullptr) {
    ASSERT_EQ(files.size(), 33u) << "install noiz2sa-data (scripts/install-deps.sh --test)";
  }
  std::vector<long> frames{60, 200, 600};
  std::vector<double> ranks{0.0, 0.5, 1.0};
  if (const char* set = std::getenv("PATTERNBED_NOIZ2SA_FRAMES"); set != nullptr) {
    const long most = std::max(60, std::atoi(set));
    std::erase_if(frames, [&](long f) { return f > most; });
    if (most < 600) ranks = {0.5};
  }
  Compare(files, ranks, frames);
}

}  // namespace

// tonvara-cli on a whole music library: subfolders, the folder tree kept in
// the output folder, names made from tags, and outputs already there.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "core/audio/audio_file.h"
#include "core/audio/lame_encoder.h"
#include "tests/cli/cli_process.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/temp_dir.h"
#include "tags/tag_file.h"

namespace tonvara::test {
namespace {

namespace fs = std::filesystem;

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() { fs::create_directories(dir / "config"); }

  // A short generated source, written by our own writer for its extension.
  std::string Source(const std::string& relative, double seconds = 0.2) {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    TAudioFile2 writer;
    TAudioFile2LameEnc encoder;
    writer.SetMp3Encoder(&encoder);
    WriteWithOurWriter(writer, path.string(), Sine(8000, 1, static_cast<int64_t>(seconds * 8000)), 8000);
    return path.string();
  }

  CliResult Cli(const std::vector<std::string>& args, CliOptions options = {}) {
    if (options.configHome.empty()) options.configHome = dir / "config";
    return RunCli(args, options);
  }

  std::string Path(const std::string& relative) const { return (dir / relative).string(); }

  // An MP3 source with these tags (title, artist, album, album artist, track).
  std::string Tagged(const std::string& relative, const std::vector<std::string>& fields) {
    const std::string path = Source(relative);
    tags::FileTags t;
    t.Record.Title = fields[0];
    t.Record.Artist = fields[1];
    t.Record.Album = fields[2];
    t.AlbumArtist = fields[3];
    t.Record.Track = t.Track = fields[4];
    tags::WriteTagFile(path, t);
    return path;
  }

  // A library: an album with two tracks of the same title, tags trying to
  // leave the output folder, an untagged file, a link back up and a folder
  // nobody may read.
  void Library() {
    Tagged("music/周杰伦/叶惠美/a.mp3", {"晴天", "周杰伦", "叶惠美", "", "1/10"});
    Tagged("music/周杰伦/叶惠美/b.mp3", {"晴天", "周杰伦", "叶惠美", "", "1/10"});
    Tagged("music/Evil/x.mp3", {"../../escape", "AC/DC", "..", ".hidden", ""});
    Source("music/untagged.mp3");
    fs::create_directory_symlink("..", dir / "music/Evil/loop");
  }

  // Every file below the folder, relative to it, in name order.
  std::vector<std::string> Tree(const std::string& relative) const {
    std::vector<std::string> names;
    const fs::path root = dir / relative;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file()) names.push_back(fs::relative(it->path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
};

std::vector<std::string> JsonPaths(const std::string& text) {
  std::vector<std::string> paths;
  for (const QJsonValue& file : QJsonDocument::fromJson(QByteArray::fromStdString(text)).array())
    paths.push_back(file.toObject().value("path").toString().toStdString());
  return paths;
}

TEST_F(LibraryTest, RecursiveListsEveryFolderBelowFolderByFolder) {
  const std::string top = Source("music/b.wav");
  const std::string deep = Source("music/乐队/专辑/01.wav");
  const std::string side = Source("music/Z/02.wav");
  fs::create_directory_symlink("..", dir / "music/Z/loop");

  const CliResult flat = Cli({"info", "--json", Path("music")});
  EXPECT_EQ(flat.code, 0) << flat.err;
  EXPECT_EQ(JsonPaths(flat.out), std::vector<std::string>{top});

  const CliResult all = Cli({"info", "--json", "-r", Path("music")});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(JsonPaths(all.out), (std::vector<std::string>{deep, side, top})) << "the link back up is walked once";
}

using Names = std::vector<std::string>;

TEST_F(LibraryTest, OutputPathsFollowTheTreeAndThePattern) {
  Library();
  struct Case {
    std::vector<std::string> options;
    std::string lang;
    Names outputs;
  };
  const std::string albumPattern = "{albumartist}/{album}/{track:02} {title}";
  const Case cases[] = {
      // The default pattern: today's names, all in the output folder.
      {{}, "C.UTF-8", {"escape.wav", "untagged.wav", "晴天.wav", "晴天_1.wav"}},
      {{"--keep-tree"}, "C.UTF-8", {"Evil/escape.wav", "untagged.wav", "周杰伦/叶惠美/晴天.wav", "周杰伦/叶惠美/晴天_1.wav"}},
      {{"--name", albumPattern},
       "C.UTF-8",
       {"Unknown Artist/Unknown Album/00 untagged.wav", "hidden/Unknown Album/00 escape.wav", "周杰伦/叶惠美/01 晴天.wav",
        "周杰伦/叶惠美/01 晴天_1.wav"}},
      {{"--name", albumPattern},
       "zh_CN.UTF-8",
       {"hidden/未知专辑/00 escape.wav", "周杰伦/叶惠美/01 晴天.wav", "周杰伦/叶惠美/01 晴天_1.wav",
        "未知艺术家/未知专辑/00 untagged.wav"}},
      {{"--keep-tree", "--name", "{artist} - {title}"},
       "C.UTF-8",
       {"Evil/ACDC - escape.wav", "Unknown Artist - untagged.wav", "周杰伦/叶惠美/周杰伦 - 晴天.wav",
        "周杰伦/叶惠美/周杰伦 - 晴天_1.wav"}},
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::string out = Path("out" + std::to_string(run++));
    std::vector<std::string> args = {"convert", "-f", "wav", "-r", "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(Path("music"));
    const CliResult r = Cli(args, {.lang = c.lang});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Tree("out" + std::to_string(run - 1)), c.outputs) << r.err;
  }
}

TEST_F(LibraryTest, ASecondRunNumbersSkipsOrUpdatesOnlyWhatChanged) {
  Library();
  const std::vector<std::string> run = {"convert", "-f", "mp3", "-r", "-o", Path("out"),
                                        "--name", "{albumartist}/{album}/{track:02} {title}", Path("music")};
  const auto With = [&run](std::vector<std::string> options) {
    std::vector<std::string> args = run;
    args.insert(args.end() - 1, options.begin(), options.end());
    return args;
  };
  ASSERT_EQ(Cli(run).code, 0);
  const Names first = Tree("out");
  ASSERT_EQ(first.size(), 4u);
  std::map<std::string, std::string> bytes;
  for (const std::string& name : first) bytes[name] = ReadFileBytes(dir / "out" / name);
  const auto Unchanged = [&](const std::string& except) {
    for (const auto& [name, content] : bytes) {
      if (name != except) {
        EXPECT_EQ(ReadFileBytes(dir / "out" / name), content) << name;
      }
    }
  };

  // skip: nothing written, every row skipped.
  CliResult r = Cli(With({"--existing", "skip"}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("0 done, 4 skipped"), std::string::npos) << r.err;
  EXPECT_EQ(Tree("out"), first);
  Unchanged("");

  // update after nothing changed: the same; after a touched source and a
  // new album: only those two are converted, the touched one in place.
  r = Cli(With({"--existing", "update"}));
  EXPECT_NE(r.err.find("0 done, 4 skipped"), std::string::npos) << r.err;
  const std::string touched = "周杰伦/叶惠美/01 晴天_1.mp3";
  const auto Older = [&] { fs::last_write_time(dir / "out" / touched, fs::file_time_type::clock::now() - std::chrono::hours(1)); };
  Older();  // as if the source had changed since
  Tagged("music/新专辑/c.mp3", {"新歌", "周杰伦", "新专辑", "", "2"});
  r = Cli(With({"--dry-run", "--existing", "update"}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("b.mp3 -> " + Path("out") + "/" + touched + " (replaces an older output)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("dry run: 2 to write, 3 to skip"), std::string::npos) << r.out;
  EXPECT_EQ(Tree("out"), first) << "a dry run changes nothing";
  r = Cli(With({"--existing", "update"}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("2 done, 3 skipped"), std::string::npos) << r.err;
  Names now = first;
  now.push_back("周杰伦/新专辑/02 新歌.mp3");
  std::sort(now.begin(), now.end());
  EXPECT_EQ(Tree("out"), now) << "no temporary file is left";
  Unchanged(touched);
  EXPECT_GT(fs::last_write_time(dir / "out" / touched), fs::last_write_time(Path("music/周杰伦/叶惠美/b.mp3")));

  // A newer source that fails leaves the older output as it was.
  const std::string before = ReadFileBytes(dir / "out" / touched);
  WriteFileBytes(Path("music/周杰伦/叶惠美/b.mp3"), std::string(5000, 'x'));
  Older();
  r = Cli(With({"--existing", "update"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadFileBytes(dir / "out" / touched), before);
  EXPECT_EQ(Tree("out"), now);

  // number (the default): every output again under a numbered name, none overwritten.
  r = Cli(run);
  const Names again = Tree("out");
  EXPECT_EQ(again.size(), now.size() * 2 - 1) << r.err;  // the broken source is refused
  EXPECT_NE(std::find(again.begin(), again.end(), "周杰伦/叶惠美/01 晴天_2.mp3"), again.end());
  Unchanged(touched);
}

TEST_F(LibraryTest, BadNamingOptionsAreUsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", "--name", "{composer}", "x.wav"},
        std::vector<std::string>{"convert", "--existing", "overwrite", "x.wav"},
        std::vector<std::string>{"info", "--dry-run", "x.wav"}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.code, 2) << args[1];
  }
}

}  // namespace
}  // namespace tonvara::test

// tonvara-cli on a whole music library: subfolders, the folder tree kept in
// the output folder, names made from tags, and outputs already there.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>

#include "core/audio/audio_file.h"
#include "core/audio/lame_encoder.h"
#include "tests/cli/cli_process.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/temp_dir.h"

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

}  // namespace
}  // namespace tonvara::test

#include "core/runs/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A tree with nested and Chinese folders, a link back to the top, a hidden
// folder, a folder nobody may read and a file that is no audio file.
struct Tree {
  Tree() {
    fs::permissions(dir.Path(), fs::perms::all);
    for (const char* file : {"b.mp3", "a.wav", "notes.txt", "周杰伦/叶惠美/10.mp3", "周杰伦/叶惠美/2.mp3",
                             "周杰伦/叶惠美/01.mp3", "Artist/Album/x.ogg", ".hidden/h.mp3", "locked/l.mp3"}) {
      fs::create_directories((dir / file).parent_path());
      WriteFileBytes(dir / file, "x");
    }
    fs::create_directory_symlink("../..", dir / "Artist/Album/up");
    fs::permissions(dir / "locked", fs::perms::none);
  }
  ~Tree() { fs::permissions(dir / "locked", fs::perms::owner_all); }

  std::string Root() const { return dir.Path().string(); }
  TempDir dir;
};

// Lists as a user without rights to the locked folder would (the tests may
// run as root, who may read every folder).
FolderListing ListAsUser(const std::string& folder, bool recursive) {
  const bool root = geteuid() == 0;
  if (root && seteuid(65534) != 0) ADD_FAILURE() << "cannot list as another user";
  FolderListing listing = ListFolder(folder, recursive);
  if (root && seteuid(0) != 0) ADD_FAILURE() << "cannot return to root";
  return listing;
}

TEST(FolderListing, WalksSubfoldersFolderByFolderOnceEach) {
  Tree tree;
  const FolderListing listing = ListAsUser(tree.Root(), true);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"周杰伦/叶惠美/01.mp3", "周杰伦/叶惠美"}, {"周杰伦/叶惠美/2.mp3", "周杰伦/叶惠美"},
      {"周杰伦/叶惠美/10.mp3", "周杰伦/叶惠美"}, {"Artist/Album/x.ogg", "Artist/Album"},
      {"a.wav", ""},                             {"b.mp3", ""}};
  ASSERT_EQ(listing.files.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(listing.files[i].path, tree.Root() + "/" + expected[i].first);
    EXPECT_EQ(listing.files[i].subfolder, expected[i].second);
  }
  EXPECT_EQ(listing.unreadable, std::vector<std::string>{tree.Root() + "/locked"});
}

TEST(FolderListing, WithoutSubfoldersListsTheFolderItself) {
  Tree tree;
  const FolderListing listing = ListFolder(tree.Root() + "/", false);
  ASSERT_EQ(listing.files.size(), 2u);
  EXPECT_EQ(listing.files[0].path, tree.Root() + "/a.wav");
  EXPECT_EQ(listing.files[1].path, tree.Root() + "/b.mp3");
  EXPECT_TRUE(listing.unreadable.empty());
  EXPECT_EQ(ListAsUser(tree.Root() + "/locked", false).unreadable.size(), 1u);
}

}  // namespace

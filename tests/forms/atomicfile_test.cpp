/*
 * Checks that a file is replaced as a whole or not at all, and that the path helpers accept
 * backslashes. The write tests look at the folder listing as well as the content, because a
 * temporary file left behind is a failure too. The helpers report an error through the returned
 * status.
 */
#include "forms/atomicfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "forms/paths.h"
#include "tests/support/testsupport.h"

namespace tavrin::forms {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(TemporaryName, IsHiddenInTheSameFolder) {
    // Only the last part of the path changes; the folder stays as given.
    EXPECT_EQ(temporaryNameFor("sub_7/Trial_3/0.tvr"), "sub_7/Trial_3/.0.tvr.tmp");
    EXPECT_EQ(temporaryNameFor("data.txt"), ".data.txt.tmp");
    EXPECT_EQ(temporaryNameFor("/abs/x"), "/abs/.x.tmp");
}

TEST(WriteFileAtomically, ReplacesWholeAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = (dir / "0.tvr").string();
    // A stale temporary and a longer old file are both in place, so bytes kept from either would
    // show in the result.
    test::writeBytes(dir / ".0.tvr.tmp", std::vector<std::uint8_t>(50, 7));
    test::writeBytes(path, std::vector<std::uint8_t>(1000, 1));
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(writeFileAtomically(path, bytes));
    EXPECT_EQ(test::readBytes(path), bytes);
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"0.tvr"}));
}

TEST(WriteFileAtomically, MissingFolderCreatesNothing) {
    TempDir dir;
    const std::string path = (dir / "missing" / "0.tvr").string();
    const Status st = writeFileAtomically(path, std::vector<std::uint8_t>{1});
    EXPECT_EQ(st.error(), RunError::PathNotFound);
    // The message must name the target; the name of the temporary would not match this path.
    EXPECT_NE(st.message().find(path), std::string::npos) << st.message();
    EXPECT_TRUE(test::listFolder(dir.path()).empty());
}

TEST(WriteFileAtomically, AFolderInTheWayIsAnError) {
    TempDir dir;
    fs::create_directory(dir / "0.tvr");
    EXPECT_FALSE(writeFileAtomically((dir / "0.tvr").string(), std::vector<std::uint8_t>{1}));
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"0.tvr"}));
}

TEST(Paths, BackslashesBecomeSlashes) {
    EXPECT_EQ(toNativePath(".\\images\\form3.bmp"), "./images/form3.bmp");
    EXPECT_EQ(toNativePath("..\\..\\images\\form3.bmp"), "../../images/form3.bmp");
    // Characters outside ASCII must pass through unchanged.
    EXPECT_EQ(toNativePath("sub_ü\\data.txt"), "sub_ü/data.txt");
}

TEST(Paths, MakeFolderFailsWhenItExists) {
    TempDir dir{true};
    ASSERT_TRUE(makeFolder("sub_7"));
    EXPECT_TRUE(folderExists("sub_7"));
    EXPECT_FALSE(fileExists("sub_7"));
    // An existing folder and a missing parent give different errors; parents are not created along
    // the way.
    EXPECT_EQ(makeFolder("sub_7").error(), RunError::PathFileAccessError);
    ASSERT_TRUE(makeFolder(".\\sub_7\\Trial_3"));
    EXPECT_TRUE(folderExists("sub_7\\Trial_3"));
    EXPECT_EQ(makeFolder("none\\Trial_1").error(), RunError::PathNotFound);
    test::writeText(dir / "sub_7" / "data.txt", "");
    EXPECT_TRUE(fileExists("sub_7\\data.txt"));
    EXPECT_FALSE(folderExists("sub_7\\data.txt"));
}

}  // namespace
}  // namespace tavrin::forms

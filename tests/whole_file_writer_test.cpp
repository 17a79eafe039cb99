// The whole-or-absent writer and the scratch file, on the system's own files: nothing shows
// under the destination's name before Place, nothing is left behind by a writer given up, and
// an existing file is replaced only when asked.
#include "platform/files/whole_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/scratch_file.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

struct Placing {
    const char* label;
    const char* existing;  // the destination's bytes before, or null for none
    bool replace;
    CopyOutcome outcome;
    const char* after;  // the destination's bytes after
};

TEST(WholeFileWriter, PlacesTheFileNewOrReplacingAsAsked) {
    const Placing cases[] = {
        {"new", nullptr, false, CopyOutcome::Copied, "written"},
        {"new, replacing allowed", nullptr, true, CopyOutcome::Copied, "written"},
        {"existing, kept", "old", false, CopyOutcome::DestinationExists, "old"},
        {"existing, replaced", "old", true, CopyOutcome::Copied, "written"},
    };
    for (const Placing& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempFolder folder;
        const std::string destination = folder / "Out.uz2";
        if (c.existing != nullptr)
            test::WriteFile(destination, c.existing);
        {
            WholeFileWriter writer(destination);
            ASSERT_TRUE(writer.ok()) << writer.failure().reason;
            ASSERT_TRUE(writer.Write("written", 7));
            // Not seen under its name until it is placed.
            if (c.existing != nullptr)
                EXPECT_EQ(test::ReadFile(destination), c.existing);
            else
                EXPECT_FALSE(std::filesystem::exists(destination));
            EXPECT_EQ(writer.Place(c.replace).outcome, c.outcome);
        }
        EXPECT_EQ(test::ReadFile(destination), c.after);
        EXPECT_EQ(test::ListFolder(folder.Path()), "Out.uz2");
    }
}

TEST(WholeFileWriter, AWriterGivenUpLeavesTheFolderAsItWas) {
    test::TempFolder folder;
    test::WriteFile(folder / "Out.zip", "old");
    {
        WholeFileWriter writer(folder / "Out.zip");
        ASSERT_TRUE(writer.Write(std::string(100000, 'x').data(), 100000));
    }
    {
        WholeFileWriter writer(folder / "New.zip");
        ASSERT_TRUE(writer.Write("x", 1));
    }
    EXPECT_EQ(test::ListFolder(folder.Path()), "Out.zip");
    EXPECT_EQ(test::ReadFile(folder / "Out.zip"), "old");
}

// An archive writes its headers again once it knows the sizes.
TEST(WholeFileWriter, WritesAtAnOffsetAndKeepsTheFurthestSize) {
    test::TempFolder folder;
    WholeFileWriter writer(folder / "Out.zip");
    ASSERT_TRUE(writer.Write("0123456789", 10));
    ASSERT_TRUE(writer.Seek(2));
    ASSERT_TRUE(writer.Write("ab", 2));
    EXPECT_EQ(writer.Position(), 4u);
    EXPECT_EQ(writer.Size(), 10u);
    ASSERT_EQ(writer.Place(false).outcome, CopyOutcome::Copied);
    EXPECT_EQ(test::ReadFile(folder / "Out.zip"), "01ab456789");
}

TEST(WholeFileWriter, AMissingFolderOrAFolderInTheWayFails) {
    test::TempFolder folder;
    WholeFileWriter missing(folder / "none/Out.uz");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().reason, "the folder does not exist");
    EXPECT_EQ(missing.Place(false).outcome, CopyOutcome::Failed);

    test::MakeFolders(folder / "Out.uz");
    WholeFileWriter onFolder(folder / "Out.uz");
    ASSERT_TRUE(onFolder.Write("x", 1));
    EXPECT_EQ(onFolder.Place(true).outcome, CopyOutcome::Failed);
    // Nothing is left once placing failed, even while the writer lives on.
    EXPECT_EQ(test::ListFolder(folder.Path()), "Out.uz");
}

TEST(ScratchFile, GivesBackWhatWasWrittenAndLeavesNothing) {
    test::TempFolder folder;
    const std::string bytes(300000, 'q');
    {
        ScratchFile scratch(folder.Path());
        ASSERT_TRUE(scratch.ok()) << scratch.failure();
        ASSERT_TRUE(scratch.Write(bytes.data(), bytes.size()));
        ASSERT_TRUE(scratch.Write("end", 3));
        ASSERT_TRUE(scratch.Rewind());
        std::string back(bytes.size() + 10, '\0');
        EXPECT_EQ(scratch.Read(back.data(), back.size()), bytes.size() + 3);
        back.resize(bytes.size() + 3);
        EXPECT_EQ(back, bytes + "end");
        EXPECT_EQ(scratch.Read(back.data(), 1), 0u);
    }
    EXPECT_EQ(test::ListFolder(folder.Path()), "");
}

}  // namespace
}  // namespace varnhold

/*
 * Checks that PacketFile puts a packet at its final path only when every write succeeded, and that
 * no partial or temporary file remains either way. SetFileCalls swaps the write, fsync and rename
 * functions and returns the previous set, which is how a full disk is simulated for one write.
 */
#include "updater/PacketFile.h"

#include "base/files/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Fails the way write does on a full disk: -1 with errno set to ENOSPC.
ssize_t diskFull(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}

// A packet that could not be written whole never becomes a startable file, and nothing of it
// is left behind.
TEST(PacketFile, CommitPutsInPlaceOnlyWhatWasWrittenWhole)
{
    for (bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "a write failed" : "all written");
        TempFolder folder;
        const std::string path = folder.file("setup1.exe");
        PacketFile file(path);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(file.write("MZ", 2));
        if (writeFails) {
            // Only write is replaced; the real calls are restored right after, so commit runs
            // against the real file system.
            const FileCalls system = SetFileCalls({diskFull, ::fsync, std::rename});
            EXPECT_FALSE(file.write("payload", 7));
            SetFileCalls(system);
        } else {
            EXPECT_TRUE(file.write("payload", 7));
        }
        EXPECT_EQ(file.commit(), !writeFails);
        EXPECT_EQ(std::filesystem::exists(path), !writeFails);
        if (!writeFails) {
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MZpayload");
        }
        // No temporary file stays beside it.
        const auto entries = std::distance(std::filesystem::directory_iterator(folder.path()),
                                           std::filesystem::directory_iterator());
        // After success the folder holds only the packet; after a failure it is empty.
        EXPECT_EQ(entries, writeFails ? 0 : 1);
    }
}

} // namespace

/*
 * Tests the runtime file layer: directory search through FindFirst and FindNext, opening files by
 * wide path through CFile and OpenFile, native byte names converted to wide text and back, and a
 * read limit set only for tests. The Search helper drains one search into a list of names and, on
 * request, attributes. Each test builds its own entries in a TempDir, so results depend only on
 * what the test created. FIFOs, symbolic links and byte names are tested only outside Windows.
 */
#include "platform/rt/file_faults.h"
#include "platform/rt/files.h"
#include "support/platform_listing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Returns the names in the order FindFirst and then FindNext hand them out. When attribs is
// non-null it gets each entry's attrib at the same index as its name. A search that does not start
// returns an empty list and leaves attribs untouched.
std::vector<std::wstring> Search(const std::wstring& pattern, std::vector<unsigned>* attribs) {
    std::vector<std::wstring> names;
    rt::FindData data;
    rt::ScopedFind find(rt::FindFirst(pattern, &data));
    if (!find.Valid()) return names;
    // The entry FindFirst filled is recorded before FindNext is called, and the loop ends at the
    // first non-zero FindNext result.
    do {
        names.push_back(data.name);
        if (attribs) attribs->push_back(data.attrib);
    } while (rt::FindNext(find.Get(), &data) == 0);
    return names;
}

// Linux lists "." and ".." first, then names in character order; Windows keeps its own order.
TEST(RtFiles, SearchListsEntriesInTheDocumentedOrder) {
    TempDir dir;
    dir.Write(L"b.src", "x");
    dir.Write(L"A.SRC", "x");
    dir.Write(L".hidden", "x");
    dir.Write(L"\u00e9t\u00e9.src", "x");
    // Names that differ only in case are one name on Windows.
#ifdef _WIN32
    const std::wstring lower = L"a.sub";
#else
    // A case-sensitive file system keeps a.src apart from A.SRC, so the listing holds both names.
    const std::wstring lower = L"a.src";
#endif
    // The directory is the one listed entry besides "." and ".." that has to carry A_SUBDIR.
    dir.MakeDir(lower);
    std::vector<unsigned> attribs;
#ifdef _WIN32
    // The platform's order stays (on NTFS by name without regard to case).
    const std::vector<std::wstring> names = Search(dir.PathOf(L"*"), &attribs);
    EXPECT_EQ(names, PlatformListing(dir.PathOf(L"*")));
    // Seven entries: ".", "..", four files and one directory.
    ASSERT_EQ(names.size(), 7u);
    for (size_t i = 0; i < names.size(); ++i) {
        const bool isDir = names[i] == L"." || names[i] == L".." || names[i] == lower;
        EXPECT_EQ(attribs[i], isDir ? rt::A_SUBDIR : 0u) << names[i];
    }
#else
    // Code-unit order: '.' 0x2E, then 'A' 0x41, 'a' 0x61, 'b' 0x62, and U+00E9 last.
    EXPECT_EQ(Search(dir.PathOf(L"*"), &attribs),
              (std::vector<std::wstring>{L".", L"..", L".hidden", L"A.SRC", lower, L"b.src",
                                         L"\u00e9t\u00e9.src"}));
    EXPECT_EQ(attribs,
              (std::vector<unsigned>{rt::A_SUBDIR, rt::A_SUBDIR, 0, 0, rt::A_SUBDIR, 0, 0}));
#endif
}

TEST(RtFiles, SearchOfMissingDirectoryDoesNotStart) {
    TempDir dir;
    rt::FindData data;
    // A pattern under a directory that does not exist gives kInvalidFind rather than an empty
    // search.
    EXPECT_EQ(rt::FindFirst(dir.PathOf(L"missing") + rt::kPathSeparator + L"*", &data),
              rt::kInvalidFind);
    // A handle that FindFirst never returned yields -1 instead of an entry.
    EXPECT_EQ(rt::FindNext(12345, &data), -1);
}

TEST(RtFiles, FileObjectReadsLengthAndBytesByWidePath) {
    TempDir dir;
    // The non-ASCII file name makes the open depend on the wide path reaching the file system
    // unchanged. The content is 12 bytes.
    const std::wstring path = dir.Write(L"\u00e9t\u00e9.src", "QX7D7021rest");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary));
    EXPECT_EQ(file.GetLength(), 12u);
    // Zero-filled and larger than the content, so the bytes after the 12 read ones terminate the
    // string for EXPECT_STREQ.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 12u);
    EXPECT_STREQ(buffer, "QX7D7021rest");
    file.Close();
    // Once closed, Read returns 0 instead of failing loudly.
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_FALSE(file.Open(dir.PathOf(L"none").c_str(), CFile::modeRead));

    rt::FilePtr stdio;
    // OpenFile returns 0 on success and non-zero on failure.
    EXPECT_EQ(rt::OpenFile(&stdio, path, L"r"), 0);
    EXPECT_NE(rt::OpenFile(&stdio, dir.PathOf(L"none"), L"r"), 0);
}

TEST(RtFiles, DirectoriesAndWritingDoNotOpen) {
    TempDir dir;
    const std::wstring sub = dir.MakeDir(L"dir");
    const std::wstring file = dir.Write(L"file", "x");
    rt::FilePtr stdio;
    // A directory is refused, and stdio is left empty so no stale handle survives.
    EXPECT_NE(rt::OpenFile(&stdio, sub, L"r"), 0);
    EXPECT_FALSE(stdio);
    CFile object;
    EXPECT_FALSE(object.Open(sub.c_str(), CFile::modeRead));
    // Writing, appending and update modes are all refused, even on an existing regular file.
    for (const wchar_t* mode : {L"w", L"a", L"r+", L"rb+"}) {
        EXPECT_NE(rt::OpenFile(&stdio, file, mode), 0) << mode; // reading only
        EXPECT_FALSE(stdio);
    }
    EXPECT_EQ(rt::OpenFile(&stdio, file, L"rb"), 0);
    EXPECT_EQ(std::fgetc(stdio.get()), 'x');
}

#ifndef _WIN32
// Names that are bytes, FIFOs and symbolic links are Linux's.

// Names come back byte for byte, valid UTF-8 or not; valid UTF-8 reads as its characters.
TEST(RtFiles, NativeNamesRoundTripAsBytes) {
    struct Case {
        std::string bytes;
        std::wstring wide;
    };
    // Each invalid byte maps to U+DC00 plus the byte, so 0xFF becomes U+DCFF. ToNativeName turns
    // it back into that byte, which keeps the round trip exact.
    const Case cases[] = {
        {"fw.src", L"fw.src"},
        {"\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
        {"\xF0\x9F\x93\xB7", L"\U0001F4F7"},
        {"\xFF.src", L"\xDCFF.src"},
        {"\xC3(", L"\xDCC3("},                             // a lead byte without its follower
        {"\xE9t\xE9", L"\xDCE9t\xDCE9"},                   // Latin-1
        {"\xC0\xAF", L"\xDCC0\xDCAF"},                     // overlong
        {"\xED\xB2\x80", L"\xDCED\xDCB2\xDC80"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"}, // above U+10FFFF
    };
    // Both directions are checked for each case, so the mapping has to be one-to-one on these
    // inputs.
    for (const Case& c : cases) {
        EXPECT_EQ(text::FromNativeName(c.bytes), c.wide) << c.bytes;
        EXPECT_EQ(text::ToNativeName(c.wide), c.bytes) << c.bytes;
    }
    // Text that came from no name: a surrogate that stands for no byte has no bytes.
    EXPECT_EQ(text::ToNativeName(L"\xDC41\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Elsewhere undecodable bytes stay replaced.
    EXPECT_EQ(text::FromUtf8("\xFF"), L"\xFFFD");
    // Unlike ToNativeName, ToUtf8 does not restore the byte; U+DCFF becomes the replacement
    // character.
    EXPECT_EQ(text::ToUtf8(L"\xDCFF"), "\xEF\xBF\xBD");
}

TEST(RtFiles, OnlyRegularFilesOpen) {
    TempDir dir;
    const std::string base = text::ToUtf8(dir.Path());
    ASSERT_EQ(mkfifo((base + "/fifo").c_str(), 0600), 0); // no writer: a blocking open waits
    ASSERT_EQ(symlink((base + "/fifo").c_str(), (base + "/link").c_str()), 0);
    dir.MakeDir(L"dir");
    const std::wstring file = dir.Write(L"file", "x");
    ASSERT_EQ(symlink(text::ToUtf8(file).c_str(), (base + "/file-link").c_str()), 0);
    rt::FilePtr stdio;
    // The FIFO, the link to it and the directory are refused by both OpenFile and CFile, while a
    // link to a regular file opens.
    for (const wchar_t* name : {L"/fifo", L"/link", L"/dir"}) {
        EXPECT_NE(rt::OpenFile(&stdio, dir.Path() + name, L"r"), 0) << name;
        EXPECT_FALSE(stdio);
        CFile object;
        EXPECT_FALSE(object.Open((dir.Path() + name).c_str(), CFile::modeRead)) << name;
    }
    EXPECT_EQ(rt::OpenFile(&stdio, dir.Path() + L"/file-link", L"r"), 0);
    EXPECT_EQ(std::fgetc(stdio.get()), 'x');
    EXPECT_NE(rt::OpenFile(&stdio, file, L"w"), 0); // reading only
}
#endif

TEST(RtFiles, ReadLimitForTestsShortensReads) {
    TempDir dir;
    const std::wstring path = dir.Write(L"f", "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    // With a limit of 4, a 10-byte request returns 4. After -1 lifts the limit, the next read
    // returns the remaining 6 of the 10-byte file, so the shortened read still advanced the
    // position.
    rt::LimitFileReadsForTests(4);
    char buffer[10];
    EXPECT_EQ(file.Read(buffer, 10), 4u);
    rt::LimitFileReadsForTests(-1);
    EXPECT_EQ(file.Read(buffer, 10), 6u);
}

} // namespace

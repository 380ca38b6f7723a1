#include "platform/rt/files.h"
#include "platform/rt/posix/file_faults.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::wstring> Search(const std::wstring& pattern, std::vector<unsigned>* attribs) {
    std::vector<std::wstring> names;
    rt::FindData data;
    rt::ScopedFind find(rt::FindFirst(pattern, &data));
    if (!find.Valid()) return names;
    do {
        names.push_back(data.name);
        if (attribs) attribs->push_back(data.attrib);
    } while (rt::FindNext(find.Get(), &data) == 0);
    return names;
}

TEST(RtFiles, SearchListsDotEntriesFirstThenNamesInOrder) {
    TempDir dir;
    dir.Write(L"b.src", "x");
    dir.Write(L"A.SRC", "x");
    dir.Write(L".hidden", "x");
    dir.Write(L"\u00e9t\u00e9.src", "x");
    dir.MakeDir(L"a.src");
    std::vector<unsigned> attribs;
    EXPECT_EQ(Search(dir.Path() + L"/*", &attribs),
              (std::vector<std::wstring>{L".", L"..", L".hidden", L"A.SRC", L"a.src", L"b.src",
                                         L"\u00e9t\u00e9.src"}));
    EXPECT_EQ(attribs,
              (std::vector<unsigned>{rt::A_SUBDIR, rt::A_SUBDIR, 0, 0, rt::A_SUBDIR, 0, 0}));
}

TEST(RtFiles, SearchOfMissingDirectoryDoesNotStart) {
    TempDir dir;
    rt::FindData data;
    EXPECT_EQ(rt::FindFirst(dir.Path() + L"/missing/*", &data), rt::kInvalidFind);
    EXPECT_EQ(rt::FindNext(12345, &data), -1);
}

TEST(RtFiles, FileObjectReadsLengthAndBytesByWidePath) {
    TempDir dir;
    const std::wstring path = dir.Write(L"\u00e9t\u00e9.src", "QX7D7021rest");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary));
    EXPECT_EQ(file.GetLength(), 12u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 12u);
    EXPECT_STREQ(buffer, "QX7D7021rest");
    file.Close();
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_FALSE(file.Open((dir.Path() + L"/none").c_str(), CFile::modeRead));

    rt::FilePtr stdio;
    EXPECT_EQ(rt::OpenFile(&stdio, path, L"r"), 0);
    EXPECT_NE(rt::OpenFile(&stdio, dir.Path() + L"/none", L"r"), 0);
}

TEST(RtFiles, ReadLimitForTestsShortensReads) {
    TempDir dir;
    const std::wstring path = dir.Write(L"f", "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    rt::posix::LimitFileReadsForTests(4);
    char buffer[10];
    EXPECT_EQ(file.Read(buffer, 10), 4u);
    rt::posix::LimitFileReadsForTests(-1);
    EXPECT_EQ(file.Read(buffer, 10), 6u);
}

} // namespace

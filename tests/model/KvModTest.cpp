// The library as the program meets it: loaded by file name, called in place.
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

using Entry = int32_t (*)(int32_t*);

// Fields 0 to 22 carry the call; the last three lie behind them and serve to show stray writes.
struct Record
{
    int32_t F[26] = {};
};

// Fills the record from field 0 and leaves the rest at zero. A list may hold up to 23 values,
// because fields 23 to 25 are then set to the marker 7777.
Record fromList(std::initializer_list<int32_t> values)
{
    Record r;
    int i = 0;
    for (int32_t v : values)
        r.F[i++] = v;
    r.F[23] = r.F[24] = r.F[25] = 7777;
    return r;
}

Record testRecord()
{
    return fromList({840, 1, 200, 30, 0, 2, 0, 1, 0, 0, 50, 100, 1, 1680, 1200, 4750, 840});
}

Record secondExample()
{
    return fromList({900, 3, 1100, 50, 450, 3, 0, 0, 300, 0, 0, 0, 2, 0, 1200, 4750});
}

class KvModTest : public testing::Test
{
protected:
    // Loaded once, from a folder without a settings file: factor 1, no log.
    static void SetUpTestSuite()
    {
        // The library looks for its settings in the current folder while it loads, so the folder
        // is changed before dlopen and put back right after it.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(sFolder.path());
        sLibrary = ::dlopen(QFile::encodeName(modeltest::libraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
        QDir::setCurrent(previous);
        if (sLibrary) {
            sStdcall = reinterpret_cast<Entry>(::dlsym(sLibrary, "DLLModell_stdcall"));
            sInternal = reinterpret_cast<Entry>(::dlsym(sLibrary, "DLLModell"));
        }
    }

    // A failed assertion here keeps the test body from running, so no test calls through a null
    // entry.
    void SetUp() override
    {
        ASSERT_NE(sLibrary, nullptr) << ::dlerror();
        ASSERT_NE(sStdcall, nullptr);
        ASSERT_NE(sInternal, nullptr);
    }

    // One loaded library serves all tests of the suite, and its last result and error count carry
    // over from test to test. A test added here must not make a computation fail, or the checks
    // for error number 0 in later tests break.
    static inline QTemporaryDir sFolder;
    static inline void* sLibrary = nullptr;
    static inline Entry sStdcall = nullptr;
    static inline Entry sInternal = nullptr;
};

TEST_F(KvModTest, WorkedExamplesGiveTheirDegrees)
{
    for (Entry entry : {sStdcall, sInternal}) {
        Record r = testRecord();
        EXPECT_EQ(entry(r.F), 0);
        EXPECT_EQ(r.F[20], 866);
        EXPECT_EQ(r.F[21], 0);
        EXPECT_EQ(r.F[22], 200);

        Record second = secondExample();
        EXPECT_EQ(entry(second.F), 0);
        EXPECT_EQ(second.F[20], 915);
    }
}

TEST_F(KvModTest, FieldsTheModelDoesNotReadNeverChangeTheResultAndComeBackUnchanged)
{
    Record base = testRecord();
    sStdcall(base.F);
    for (int field : {1, 6, 7, 9, 10, 11, 16, 17, 18, 19}) {
        SCOPED_TRACE(field);
        Record r = testRecord();
        r.F[field] += 13;
        // Copied after the change and before the call, so the comparison shows what the library
        // wrote and not what the test did.
        const Record before = r;
        sStdcall(r.F);
        EXPECT_EQ(r.F[20], base.F[20]);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(r.F[i], before.F[i]) << "field " << i;
        for (int i = 23; i < 26; ++i)
            EXPECT_EQ(r.F[i], 7777) << "field " << i;
    }
}

TEST_F(KvModTest, RecallReturnsTheLastComputingCallsFieldsSixteenToTwentyTwo)
{
    Record second = secondExample();
    // Four different values that the library merely passes through, so the recall shows that each
    // one comes back in its own field.
    second.F[16] = 11;
    second.F[17] = 12;
    second.F[18] = 13;
    second.F[19] = 14;
    sStdcall(second.F);

    Record recall = fromList({-1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 99, 99, 99, 99, 99, 99, 99});
    EXPECT_EQ(sStdcall(recall.F), 0);
    const int32_t expected[] = {11, 12, 13, 14, 915, 0, 200};
    for (int i = 16; i <= 22; ++i)
        EXPECT_EQ(recall.F[i], expected[i - 16]) << "field " << i;
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(recall.F[i], 5) << "field " << i;
    EXPECT_EQ(recall.F[0], -1);
    EXPECT_EQ(recall.F[25], 7777);
}

TEST_F(KvModTest, NullRecordIsIgnored)
{
    EXPECT_EQ(sStdcall(nullptr), 0);
}

TEST_F(KvModTest, ExportsOnlyTheTwoEntries)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), modeltest::libraryPath()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QSet<QString> names;
    // The symbol name is the last word of each line that nm prints, after address and type.
    for (const QString& line :
         QString::fromLatin1(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.insert(line.section(QLatin1Char(' '), -1));
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("DLLModell"), QStringLiteral("DLLModell_stdcall")}));
}

} // namespace

// The library's load-time state, settings file and call log: each case runs
// kvmod_child, which loads the library afresh in a process of its own.
#include "ModelTestSupport.h"
#include "model/ModelLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace modeltest;

namespace {

// These are 23 column names with no semicolon after the last. A data line does end in one, so
// splitting it at the semicolons gives 24 pieces, the last being only the line end.
const QByteArray Header =
    "verd_in;ue;uecl;temp;tempcl;geschw;geschwcl;frequenz;frequenzcl;vost;vostcl;zsw;zswcl;"
    "BandageBr;BandageDm;Last;nijboer;nijboercl;schicht;schichtcl;verd_out;Fehlernr;Version\r\n";

// Each test gets a new fixture and so an empty folder of its own, which keeps settings files and
// logs from leaking between tests. Tests that loop over several settings make one more folder per
// round and call runChild themselves.
class KvModProcessTest : public testing::Test
{
protected:
    // A settings file has to be in the folder before this call, because the library reads it when
    // the child loads it. The default locale is C, so numbers use a decimal point unless a test
    // passes another environment.
    ChildRun run(const QStringList& steps,
                 const QProcessEnvironment& env = childEnvironment(QStringLiteral("C")))
    {
        ChildRun r = runChild(mFolder.path(), steps, env);
        // An ASSERT cannot be used in a function that returns a value, so a failed child is only
        // recorded here. Callers therefore check the number of calls before they index into them.
        EXPECT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
        return r;
    }

    QTemporaryDir mFolder;
};

TEST_F(KvModProcessTest, FirstRecallOfTheProcessGivesZerosThenTheLastCall)
{
    // The input -1 asks for a recall. Fields 1 to 15 are filled with 5 and fields 16 to 22 with 9,
    // so that overwritten and untouched fields can be told apart afterwards.
    const ChildRun r = run(
        {QStringLiteral("-1,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,9,9,9,9,9,9,9"), TestRecord, QStringLiteral("-1")});
    ASSERT_EQ(r.Calls.size(), 3u);
    const CallResult& first = r.Calls[0];
    EXPECT_EQ(first.Result, 0);
    // The nines have to be replaced by zeros: with no earlier call in the process there is nothing
    // to recall, and the caller's own values must not pass for a result.
    for (int i = 16; i <= 22; ++i)
        EXPECT_EQ(first.Fields[i], 0) << "field " << i;
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(first.Fields[i], 5) << "field " << i;
    EXPECT_EQ(first.Fields[25], 7777);

    EXPECT_EQ(r.Calls[1].Fields[20], 866);
    const CallResult& recall = r.Calls[2];
    // Fields 16 to 22 of the call before: 866 is the degree in field 20, 0 the error number in 21
    // and 200 the version in 22.
    const int32_t expected[] = {840, 0, 0, 0, 866, 0, 200};
    for (int i = 16; i <= 22; ++i)
        EXPECT_EQ(recall.Fields[i], expected[i - 16]) << "field " << i;
}

TEST_F(KvModProcessTest, FailedCallsCountUpBySixteenAndKeepTheInputDegree)
{
    // Factor 0 makes every computation fail, so the two computing steps raise the count to 16 and
    // then 32. The recall at the end computes nothing and reports 32 again.
    ASSERT_TRUE(writeIni(mFolder.path(), "[params]\r\nverdichtungsfaktor=0\r\n"));
    const ChildRun r = run({TestRecord, QStringLiteral("i:") + TestRecord, QStringLiteral("-1")});
    ASSERT_EQ(r.Calls.size(), 3u);
    EXPECT_EQ(r.Calls[0].Result, 16);
    // A failed call hands the input degree back as its output, 840 here, and still fills in the
    // version.
    EXPECT_EQ(r.Calls[0].Fields[20], 840);
    EXPECT_EQ(r.Calls[0].Fields[21], 16);
    EXPECT_EQ(r.Calls[0].Fields[22], 200);
    EXPECT_EQ(r.Calls[1].Result, 32);
    EXPECT_EQ(r.Calls[1].Fields[21], 32);
    EXPECT_EQ(r.Calls[2].Result, 32);
    EXPECT_EQ(r.Calls[2].Fields[21], 32);
}

TEST_F(KvModProcessTest, ValidCallAfterAFailureComputesButKeepsTheErrorNumber)
{
    // An exponential beyond the double range fails the computation.
    const ChildRun r =
        run({QStringLiteral("2000000000,1,200,30,0,2,0,1,0,0,50,100,1,1680,1200,4750"), TestRecord});
    ASSERT_EQ(r.Calls.size(), 2u);
    EXPECT_EQ(r.Calls[0].Fields[20], 2000000000);
    EXPECT_EQ(r.Calls[0].Fields[21], 16);
    EXPECT_EQ(r.Calls[1].Fields[20], 866);
    // The error number is a count kept for the life of the process, not the state of this call:
    // 866 is a good result although 16 is still there.
    EXPECT_EQ(r.Calls[1].Fields[21], 16);
}

TEST_F(KvModProcessTest, CallerWithTrapsUnmaskedAndUpwardRoundingGetsTheSameResults)
{
    // Failing computations (factor 0, an exponential beyond the double range) must not trap in the caller,
    // and the log line is written in the caller's environment as well.
    const QString overflow = QStringLiteral("2000000000,1,200,30,0,2,0,1,0,0,50,100,1,1680,1200,4750");
    const struct
    {
        const char* ini;
        int32_t first;  // verd_out of the test record
        int32_t second; // of the second worked example, after the overflow
    } cases[] = {
        {"[config]\nlogging=1\n", 866, 915},
        {"[config]\nlogging=1\n[params]\nverdichtungsfaktor=0\n", 840, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        QTemporaryDir folder;
        ASSERT_TRUE(writeIni(folder.path(), c.ini));
        const ChildRun r =
            runChild(folder.path(), {QStringLiteral("strict-fp"), TestRecord, overflow, SecondExample});
        ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
        // Four steps give three results, since strict-fp only sets up the caller's floating-point
        // environment.
        ASSERT_EQ(r.Calls.size(), 3u);
        EXPECT_EQ(r.Calls[0].Fields[20], c.first);
        EXPECT_EQ(r.Calls[1].Fields[20], 2000000000);
        EXPECT_EQ(r.Calls[2].Fields[20], c.second);
        // With the default factor only the overflow fails and the error numbers run 0, 16, 16.
        // With factor 0 all three calls fail and they run 16, 32, 48.
        const int failedBefore = c.first == 866 ? 0 : 1;
        EXPECT_EQ(r.Calls[0].Fields[21], 16 * failedBefore);
        EXPECT_EQ(r.Calls[1].Fields[21], 16 * (failedBefore + 1));
        EXPECT_EQ(r.Calls[2].Fields[21], 16 * (2 * failedBefore + 1));
        // The header and three lines: a failed call is logged just like a good one.
        EXPECT_EQ(readLog(folder.path()).count("\r\n"), 4);
    }
}

TEST_F(KvModProcessTest, SettingsFileVariants)
{
    const QString comma = commaLocalePath();
    // The probe's degree shows which factor was in force: 821 for the default, 827 for 0.9 and 796
    // for 2. Point and comma are both accepted in either locale, names ignore case and surrounding
    // blanks, and a key in the wrong section counts as absent. A factor that is present but
    // unreadable fails the computation instead of falling back to the default. Logging is switched
    // on by the value 1 alone, so 2 and 1.0 leave it off.
    const struct
    {
        const char* ini;
        bool commaLocale;
        int32_t verdOut; // of FactorProbe; 700 with error 16 when the computation fails
        bool logs;
    } cases[] = {
        {nullptr, false, 821, false},
        {"[params]\nverdichtungsfaktor=0.9\n", false, 827, false},
        {"[params]\nverdichtungsfaktor=0,9\n", false, 827, false},
        {"[params]\nverdichtungsfaktor=0.9\n", true, 827, false},
        {"[params]\nverdichtungsfaktor=0,9\n", true, 827, false},
        {"[PARAMS]\r\n  Verdichtungsfaktor = 2 \r\n", false, 796, false},
        {"[params]\nverdichtungsfaktor=2e0\n", true, 796, false},
        {"[config]\nverdichtungsfaktor=2\n", false, 821, false},
        {"[params]\nverdichtungsfaktor=\n", false, 700, false},
        {"[params]\nverdichtungsfaktor=abc\n", false, 700, false},
        {"[params]\nverdichtungsfaktor=1.000,5\n", true, 700, false},
        {"[config]\nlogging=1\n", false, 821, true},
        {"[config]\nlogging = 1 \n[params]\nverdichtungsfaktor=0,9\n", true, 827, true},
        {"[config]\nlogging=2\n", false, 821, false},
        {"[config]\nlogging=1.0\n", false, 821, false},
        {"; comment\n[config]\nlogging=0\n", false, 821, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.ini ? c.ini : "(no file)") << (c.commaLocale ? " comma" : " point"));
        // A missing locale fails its own row and the loop goes on, so the rows that need only the
        // C locale are still checked.
        if (c.commaLocale && comma.isEmpty()) {
            ADD_FAILURE() << "localedef could not build a decimal-comma locale";
            continue;
        }
        // A new folder per row is needed for the last check, as a log left by an earlier row would
        // look like logging switched on.
        QTemporaryDir folder;
        if (c.ini) {
            ASSERT_TRUE(writeIni(folder.path(), c.ini));
        }
        const auto env = c.commaLocale ? childEnvironment(QStringLiteral("de_DE.UTF-8"), comma)
                                       : childEnvironment(QStringLiteral("C"));
        const ChildRun r = runChild(folder.path(), {FactorProbe}, env);
        ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
        ASSERT_EQ(r.Calls.size(), 1u);
        EXPECT_EQ(r.Calls[0].Fields[20], c.verdOut);
        // Each row runs in a new process, so a failure is the first one there and gives exactly
        // 16.
        EXPECT_EQ(r.Calls[0].Fields[21], c.verdOut == 700 ? 16 : 0);
        EXPECT_EQ(QFile::exists(folder.filePath(QStringLiteral("kvmod_log.csv"))), c.logs);
    }
}

TEST_F(KvModProcessTest, SettingsFileSavedAsUtf16IsRead)
{
    // The comment line holds an umlaut and a character outside the basic plane, which takes two
    // UTF-16 units. The settings follow it, so they are only found if the decoding gets past both.
    const QString ini = QStringLiteral("; Faktor f\u00FCr die Walze \U0001D11E\r\n[config]\r\nlogging=1\r\n"
                                       "[params]\r\nverdichtungsfaktor=0,9\r\n");
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        SCOPED_TRACE(QStringConverter::nameForEncoding(encoding));
        // The byte order mark in front is what distinguishes the two encodings at the start of the
        // file.
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(ini);
        QTemporaryDir folder;
        ASSERT_TRUE(writeIni(folder.path(), bytes));
        const ChildRun r = runChild(folder.path(), {FactorProbe});
        ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
        ASSERT_EQ(r.Calls.size(), 1u);
        // 827 instead of the default 821 shows that the factor was read, and the log file shows
        // the same for the other section.
        EXPECT_EQ(r.Calls[0].Fields[20], 827);
        EXPECT_EQ(r.Calls[0].Fields[21], 0);
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("kvmod_log.csv"))));
    }
}

TEST_F(KvModProcessTest, SettingsFileThatIsNoRegularFileGivesTheDefaults)
{
    // A pipe in place of the settings file would hold up the program's start until someone wrote to it.
    const QString ini = mFolder.filePath(QStringLiteral("kvmod.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0644), 0);
    const ChildRun r = run({FactorProbe});
    ASSERT_EQ(r.Calls.size(), 1u);
    // 821 is also the degree without any settings file.
    EXPECT_EQ(r.Calls[0].Fields[20], 821);
    EXPECT_EQ(r.Calls[0].Fields[21], 0);
}

TEST_F(KvModProcessTest, LogHasHeaderAndOneLinePerComputingCallInTheUsersDecimalSeparator)
{
    const QString comma = commaLocalePath();
    if (comma.isEmpty())
        GTEST_SKIP() << "localedef could not build a decimal-comma locale";
    const struct
    {
        QProcessEnvironment env;
        const char* sep;
    } locales[] = {
        {childEnvironment(QStringLiteral("C")), "."},
        {childEnvironment(QStringLiteral("de_DE.UTF-8"), comma), ","},
    };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.sep);
        QTemporaryDir folder;
        ASSERT_TRUE(writeIni(folder.path(), "[config]\nlogging=1\n"));
        // The recall in the middle computes nothing and so adds no line: three steps leave the
        // header and two lines.
        const ChildRun r = runChild(folder.path(), {TestRecord, QStringLiteral("-1"), SecondExample}, l.env);
        ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
        const QByteArray sep(l.sep);
        // The nijboer column is the only one with a fraction, so the separator appears once per
        // line. For the test record it is 4750 / 1680 / 1200 x 100 = 0.2356, written with two
        // decimals as 0.24.
        const QByteArray expected =
            Header + "840;1;1;200;1;30;1;0;1;2;1;0;1;1680;1200;4750;0" + sep + "24;2;1;1;866;0;200;\r\n" +
            "900;3;1;1100;3;50;2;450;3;3;2;300;3;0;1200;4750;0" + sep + "20;1;2;2;915;0;200;\r\n";
        EXPECT_EQ(readLog(folder.path()), expected);
    }
}

TEST_F(KvModProcessTest, UnknownUserLocaleFallsBackToTheDecimalPoint)
{
    ASSERT_TRUE(writeIni(mFolder.path(), "[config]\nlogging=1\n[params]\nverdichtungsfaktor=0,9\n"));
    const ChildRun r = run({FactorProbe}, childEnvironment(QStringLiteral("xx_YY.UTF-8")));
    ASSERT_EQ(r.Calls.size(), 1u);
    // The factor 0,9 is still understood under the unknown locale; only the output falls back.
    EXPECT_EQ(r.Calls[0].Fields[20], 827);
    EXPECT_TRUE(readLog(mFolder.path()).contains(";0.24;")); // the nijboer column, with a point
}

TEST_F(KvModProcessTest, DeletedLogIsCreatedAgainWithItsHeader)
{
    ASSERT_TRUE(writeIni(mFolder.path(), "[config]\nlogging=1\n"));
    // The log is removed between the second and third computing call. A library that kept the file
    // open would write the third line into a file that no longer has a name.
    run({TestRecord, TestRecord, QStringLiteral("delete-log"), SecondExample});
    const QByteArray log = readLog(mFolder.path());
    EXPECT_TRUE(log.startsWith(Header));
    EXPECT_EQ(log.count("\r\n"), 2); // the header and the one line after the deletion
    EXPECT_TRUE(log.contains(";915;0;200;\r\n"));
}

TEST_F(KvModProcessTest, UnwritableLogLosesTheLineButNotTheResult)
{
    ASSERT_TRUE(writeIni(mFolder.path(), "[config]\nlogging=1\n"));
    // A folder under the log's name makes opening it for writing fail whatever rights the user
    // has, which removing write permission would not do for root.
    ASSERT_TRUE(QDir(mFolder.path()).mkdir(QStringLiteral("kvmod_log.csv")));
    const ChildRun r = run({TestRecord, QStringLiteral("-1")});
    ASSERT_EQ(r.Calls.size(), 2u);
    EXPECT_EQ(r.Calls[0].Fields[20], 866);
    EXPECT_EQ(r.Calls[0].Fields[21], 0);
    // The recall still finds the last result, so keeping it does not depend on the log line being
    // written.
    EXPECT_EQ(r.Calls[1].Fields[20], 866);
}

TEST_F(KvModProcessTest, LogShowsTheClassesAtTheirInclusiveLimits)
{
    ASSERT_TRUE(writeIni(mFolder.path(), "[config]\nlogging=1\n"));
    // Field to change in the test record, its value, the log column of the class, the class.
    const struct
    {
        int field;
        int value;
        int column;
        int expected;
    } cases[] = {
        {1, 0, 2, 1},    {1, 4, 2, 1},    {1, 5, 2, 2},    {1, 16, 2, 4},   {1, 17, 2, 5},   {2, 950, 4, 1},
        {2, 951, 4, 2},  {2, 1050, 4, 2}, {2, 1051, 4, 3}, {2, 1150, 4, 3}, {2, 1250, 4, 4}, {2, 1251, 4, 5},
        {3, 40, 6, 1},   {3, 41, 6, 2},   {4, 200, 8, 1},  {4, 201, 8, 2},  {4, 400, 8, 2},  {4, 401, 8, 3},
        {5, 2, 10, 1},   {5, 3, 10, 2},   {8, 0, 12, 1},   {8, -5, 12, 1},  {8, 1, 12, 2},   {8, 250, 12, 2},
        {8, 251, 12, 3}, {12, 1, 19, 1},  {12, 0, 19, 2},  {12, 2, 19, 2},  {15, 0, 17, 1},  {13, 0, 17, 1},
        {14, 0, 17, 1},
    };
    QStringList steps;
    for (const auto& c : cases) {
        // Each step starts again from the test record, so just one field differs from it.
        QStringList fields = TestRecord.split(QLatin1Char(','));
        fields[c.field] = QString::number(c.value);
        steps << fields.join(QLatin1Char(','));
    }
    // Nijboer 23 / 100 / 100 x 100 lands on the double 0.23 only with extended intermediates: class 2.
    steps << QStringLiteral("840,1,200,30,0,2,0,1,0,0,50,100,1,100,100,23");
    // All steps run in one child and share one log, so the order of the steps is the order of the
    // lines.
    run(steps);
    const QList<QByteArray> lines = readLog(mFolder.path()).split('\n');
    // The header, one line per case and the extra nijboer line must be there before they are
    // indexed.
    ASSERT_GE(lines.size(), int(std::size(cases)) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "field " << c.field << " = " << c.value);
        const QList<QByteArray> columns = lines[int(i) + 1].split(';');
        ASSERT_EQ(columns.size(), 24);
        EXPECT_EQ(columns[c.column].toInt(), c.expected);
    }
    const QList<QByteArray> last = lines[int(std::size(cases)) + 1].split(';');
    ASSERT_EQ(last.size(), 24);
    EXPECT_EQ(last[16], "0.23");
    // The text is rounded to two decimals and cannot show on which side of the limit the value
    // fell; the class can.
    EXPECT_EQ(last[17], "2");
}

TEST_F(KvModProcessTest, LogThatReachedItsLimitIsKeptAsOldAtLoadWhileLogging)
{
    const QByteArray line = "840;1;1;200;1;30;1;0;1;2;1;0;1;1680;1200;4750;0.24;2;1;1;866;0;200;\r\n";
    // Exactly the limit, not one byte more: a log of this size already counts as full.
    const qint64 full = qint64(kvmod::ModelLogMaxBytes);
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        QTemporaryDir folder;
        ASSERT_TRUE(writeIni(folder.path(), logging ? "[config]\nlogging=1\n" : "[config]\nlogging=0\n"));
        const QString path = folder.filePath(QStringLiteral("kvmod_log.csv"));
        {
            // The inner block closes the file before the child starts. Resizing gives it the full
            // length without writing the content.
            QFile log(path);
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            ASSERT_TRUE(log.resize(full));
        }
        const ChildRun r = runChild(folder.path(), {TestRecord, TestRecord});
        ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
        if (logging) {
            EXPECT_EQ(QFileInfo(path + QStringLiteral(".old")).size(), full);
            // The size is asserted first, so that a log that was not moved away ends the test here
            // instead of being read and printed in full.
            ASSERT_EQ(QFileInfo(path).size(), Header.size() + 2 * line.size());
            EXPECT_EQ(readLog(folder.path()), Header + line + line);
        } else {
            // Without logging the library leaves the files alone.
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".old")));
            EXPECT_EQ(QFileInfo(path).size(), full);
        }
    }
}

} // namespace

/*
 * Pins down the calibration file, the text file of default targets, and the rules by which their
 * numbers reach a LayerEntry or judge a MeasuringPoint. Tests build a record, change single
 * entries, write it below a temporary home and read it back as a record, a layer or raw bytes.
 * Input that does not fit as a whole is refused as a whole, and the layer then keeps its old
 * values or the caller gets defaults. Several tests carry one layer or record from step to step,
 * so the order of their checks matters.
 */
#include "core/CalibrationRecord.h"

#include "core/LayerEntry.h"
#include "core/MeasuringPoint.h"
#include "core/ModelRecord.h"
#include "platform/OleDateTime.h"
#include "platform/Profile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <future>
#include <limits>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The struct's memory is taken as the file's bytes, so a moved field would misread stored files.
// Ten doubles fill 80 bytes and ten flags 40: Slope runs from 80 to 159, Offset to 239, Computed
// to 279, Correlation to 359. Comment starts at 412 and its 4000 units of two bytes end at 8412.
// That is no multiple of 8, so the struct must stay free of padding at its end.
TEST(CalibrationRecordTest, FieldsSitAtTheirFileOffsets)
{
    EXPECT_EQ(offsetof(CalibrationRecord, Slope), 80u);
    EXPECT_EQ(offsetof(CalibrationRecord, Offset), 160u);
    EXPECT_EQ(offsetof(CalibrationRecord, Computed), 240u);
    EXPECT_EQ(offsetof(CalibrationRecord, Correlation), 280u);
    EXPECT_EQ(offsetof(CalibrationRecord, TargetSpeed), 360u);
    EXPECT_EQ(offsetof(CalibrationRecord, TargetFrequency), 376u);
    EXPECT_EQ(offsetof(CalibrationRecord, TargetDirection), 408u);
    EXPECT_EQ(offsetof(CalibrationRecord, Comment), 412u);
}

TEST(CalibrationRecordTest, OnlyExactlySizedBytesDecodeAndTheRefreshTouchesOnlyLineAndTargets)
{
    CalibrationRecord r{};
    r.Slope[2] = 1.75;
    r.Offset[2] = -3.0;
    r.Computed[2] = 1;
    r.TargetSpeed = 2.5;
    r.TargetAmplitude = 2.1;
    r.TargetFrequency = 44.0;
    r.TargetDirection = 2;
    r.SpeedTolerance = 9.0;
    const QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    // One byte too few and one too many are the nearest wrong lengths to 8412; a check for a
    // minimum size alone would let the second through.
    EXPECT_FALSE(DecodeCalibrationRecord(bytes.first(8411)).has_value());
    EXPECT_FALSE(DecodeCalibrationRecord(bytes + QByteArray(1, '\0')).has_value());
    const auto decoded = DecodeCalibrationRecord(bytes);
    ASSERT_TRUE(decoded.has_value());

    LayerEntry layer;
    layer.Name = QStringLiteral("L");
    layer.Thickness = 45;
    layer.SoilType = QStringLiteral("Sand");
    RefreshLayerFromCalibration(*decoded, layer);
    EXPECT_EQ(layer.Slope[2], 1.75);
    EXPECT_EQ(layer.Offset[2], -3.0);
    EXPECT_EQ(layer.Calibrated[2], 1);
    // A fresh layer has slope 1.0, so the 0.0 here comes from the zeroed record: entries are
    // copied even where Computed is 0, not just the computed one at index 2.
    EXPECT_EQ(layer.Slope[0], 0.0);
    EXPECT_EQ(layer.CalibrationSpeed, 2.5);
    EXPECT_EQ(layer.CalibrationAmplitude, 2.1);
    EXPECT_EQ(layer.CalibrationFrequency, 44.0);
    EXPECT_EQ(layer.CalibrationDirection, 2);
    // Thickness and soil type have no place in the calibration record and must survive the
    // refresh.
    EXPECT_EQ(layer.Thickness, 45);
    EXPECT_EQ(layer.SoilType, QStringLiteral("Sand"));
}

TEST(CalibrationRecordTest, ALoadedLayerIsRefreshedOnlyFromAnExactlySizedFileOfItsTitle)
{
    TempHome home;
    const QString site = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Calibration")));
    CalibrationRecord r{};
    r.Slope[0] = 3.0;
    const QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    const auto write = [&](const QString& title, const QByteArray& b) {
        QFile f(CalibrationFilePath(site, title));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    write(QStringLiteral("ok"), bytes);
    write(QStringLiteral("long"), bytes + QByteArray(1, '\0'));

    LayerEntry layer;
    // A marker that no file holds. The refusals come first and must leave it at 9.0; the one
    // successful refresh comes last, since it overwrites the marker with 3.0.
    layer.Slope[0] = 9.0;
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer)) << "no title";
    layer.CalibrationTitle = QStringLiteral("long");
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer));
    layer.CalibrationTitle = QStringLiteral("missing");
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer));
    EXPECT_EQ(layer.Slope[0], 9.0);
    layer.CalibrationTitle = QStringLiteral("ok");
    // The title is now a good one, so the empty site folder alone causes the refusal.
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(QString(), layer)) << "no job site";
    EXPECT_TRUE(RefreshLayerFromCalibrationFile(site, layer));
    EXPECT_EQ(layer.Slope[0], 3.0);
}

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one. The callers
// compare with non-empty bytes, so both cases fail there.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, so a shorter text leaves no tail of the previous one. A failed
// ASSERT ends just this helper: the calling test goes on, although it is marked as failed.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(CalibrationRecordTest, AWrittenFileReadsBackByteForByteAndOnlyWholeFilesAreRead)
{
    TempHome home;
    const QString site = home.file(QStringLiteral("Site"));
    CalibrationRecord r = DefaultCalibrationRecord(CalibrationDefaults{3.0, 1.8, 40.0, 2});
    // Index 4 gets a different value in each array, so a mix-up of arrays or a shifted index shows
    // in the comparison of bytes.
    r.Slope[4] = 2.25;
    r.Offset[4] = -7.5;
    r.Computed[4] = 1;
    r.Correlation[4] = 0.97;
    r.ChangeDate[4] = 45000.5;
    SetCalibrationComment(r, QStringLiteral("Sand, feucht"));
    const QString path = CalibrationFilePath(site, QStringLiteral("L1_Sand"));

    // The folder is made on the way; the file is the record and nothing else.
    ASSERT_TRUE(WriteCalibrationFile(path, r));
    const QByteArray written = fileBytes(path);
    ASSERT_EQ(written.size(), CalibrationRecord::Size);
    EXPECT_EQ(written, EncodeCalibrationRecord(r));
    const auto back = ReadCalibrationFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(EncodeCalibrationRecord(*back), written);
    EXPECT_EQ(CalibrationComment(*back), QStringLiteral("Sand, feucht"));
    EXPECT_EQ(back->TargetDirection, 2);
    // Just entry 4 was given a date; the others keep the mark for a line that was never changed.
    EXPECT_EQ(back->ChangeDate[0], CalibrationNeverChanged);

    // The same valid bytes are cut or padded with zeros to each wrong length; the third argument
    // of leftJustified allows the cutting. Even two records' worth is refused, so a reader must
    // not take the first 8412 bytes and ignore the rest.
    for (const int size : {0, 8411, 8413, 2 * CalibrationRecord::Size}) {
        SCOPED_TRACE(size);
        writeBytes(path, written.leftJustified(size, '\0', true));
        EXPECT_FALSE(ReadCalibrationFile(path).has_value());
        // The two readers answer a bad file differently: ReadCalibrationFile gives no value, while
        // ReadLayerCalibration gives a usable default record. Slope 1.0 instead of the stored 2.25
        // shows that nothing came from the file.
        EXPECT_EQ(ReadLayerCalibration(site, QStringLiteral("L1_Sand"), CalibrationDefaults{}).Slope[4], 1.0)
            << "a file of another length gives the default record";
    }
    EXPECT_FALSE(ReadCalibrationFile(site + QStringLiteral("/Calibration")).has_value()) << "a folder";
}

TEST(CalibrationRecordTest, TheDefaultRecordHasNeutralLinesDatedTwoThousandAndTheSpecifiedTolerances)
{
    // The targets are the caller's, whereas lines, dates and tolerances are fixed. Slope 1 and
    // offset 0 leave a value as it is: 1.0 * x + 0.0 = x, so an uncalibrated layer works without a
    // special case.
    const CalibrationRecord r = DefaultCalibrationRecord(CalibrationDefaults{2.5, 2.1, 44.0, 1});
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(r.Slope[k], 1.0);
        EXPECT_EQ(r.Offset[k], 0.0);
        EXPECT_EQ(r.Computed[k], 0);
        EXPECT_EQ(r.Correlation[k], 0.0);
        EXPECT_EQ(r.ChangeDate[k], CalibrationNeverChanged);
    }
    // OLE dates count days from 30 December 1899, which makes the first midnight of 2000 day
    // 36526. The expected time is in UTC, so the result must not depend on the machine's time
    // zone.
    EXPECT_EQ(platform::OleDateTime(CalibrationNeverChanged).toQDateTime(),
              QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(r.TargetSpeed, 2.5);
    EXPECT_EQ(r.TargetAmplitude, 2.1);
    EXPECT_EQ(r.TargetFrequency, 44.0);
    EXPECT_EQ(r.TargetDirection, 1);
    EXPECT_EQ(r.SpeedTolerance, 1.5);
    EXPECT_EQ(r.AmplitudeTolerance, 0.7);
    EXPECT_EQ(r.FrequencyTolerance, 2.0);
    EXPECT_TRUE(CalibrationComment(r).isEmpty());
}

TEST(CalibrationRecordTest, ACommentKeepsAtMost3998CharactersAndEndsWithAZeroUnit)
{
    CalibrationRecord r = DefaultCalibrationRecord({});
    // Of the 5000 characters 3998 stay, at indexes 0 to 3997. The last two units of the 4000
    // remain 0, so the text is terminated within its field.
    SetCalibrationComment(r, QString(5000, QLatin1Char('x')));
    EXPECT_EQ(CalibrationComment(r).size(), CalibrationRecord::MaxCommentLength);
    EXPECT_EQ(r.Comment[3997], u'x');
    EXPECT_EQ(r.Comment[3998], u'\0');
    EXPECT_EQ(r.Comment[3999], u'\0');

    // A shorter comment leaves no trace of the longer one behind its end.
    SetCalibrationComment(r, QStringLiteral("kurz"));
    // The long comment is still in the record at this point. Checking every unit from index 4 on
    // matters because the whole field goes into the file, and the first 0 alone would hide old
    // text from CalibrationComment.
    EXPECT_EQ(CalibrationComment(r), QStringLiteral("kurz"));
    EXPECT_TRUE(std::all_of(r.Comment + 4, r.Comment + CalibrationRecord::CommentUnits,
                            [](char16_t u) { return u == 0; }));

    // A character of two units that does not fit whole is left out whole, as is half of one.
    const QString sign = QString::fromUtf8("\xF0\x9F\x9A\xA7"); // two UTF-16 units
    // The lengths sit at the limit of 3998 units. 3997 + 2 = 3999 is one too many, and a plain cut
    // would keep half of the pair, so 3997 remain. 3997 + 1 would fit by count, but the single
    // half is no character and is dropped. 3996 + 2 = 3998 fits exactly and stays whole.
    const QString x3996(3996, QLatin1Char('x'));
    const QString x3997(3997, QLatin1Char('x'));
    const struct
    {
        QString typed;
        QString stored;
    } cases[] = {
        {x3997 + sign, x3997},
        {x3997 + sign.left(1), x3997},
        {x3996 + sign, x3996 + sign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        SetCalibrationComment(r, c.typed);
        EXPECT_EQ(CalibrationComment(r), c.stored);
        EXPECT_EQ(r.Comment[c.stored.size()], u'\0');
    }

    // A file's comment without any 0 unit is read no further than its field.
    std::fill(std::begin(r.Comment), std::end(r.Comment), u'y');
    // The writing limit of 3998 does not apply to reading: all units of a full field are returned,
    // and the search for the end must stop at the field's last unit.
    EXPECT_EQ(CalibrationComment(r).size(), CalibrationRecord::CommentUnits);
}

TEST(CalibrationRecordTest, DefaultsAreTakenWholeOrNotAtAll)
{
    struct Case
    {
        const char* legend;
        // A byte array instead of a C string, because one case holds a zero byte. That case states
        // its length, 25 + 19 + 1 + 19 + 23 = 87; without it the array would end at the zero, and
        // the case would merely repeat the one with missing fields.
        QByteArray text;
        // No value means that the text is refused as a whole, even when its other fields are good.
        // Zero is accepted for amplitude, frequency and direction, while a negative amplitude and
        // directions outside 0 to 2 are not.
        std::optional<CalibrationDefaults> expected;
    };
    const std::vector<Case> cases = {
        {"as written",
         "DefaultGeschwindigkeit=3.000000;DefaultAmplitude=1.500000;DefaultFrequenz=40.000000;"
         "DefaultFahrtrichtung=2;",
         CalibrationDefaults{3.0, 1.5, 40.0, 2}},
        {"short numbers, no final semicolon",
         "DefaultGeschwindigkeit=3;DefaultAmplitude=0;DefaultFrequenz=0;"
         "DefaultFahrtrichtung=0",
         CalibrationDefaults{3.0, 0.0, 0.0, 0}},
        {"blanks before the numbers",
         "DefaultGeschwindigkeit= 2.5;DefaultAmplitude= 2.1;DefaultFrequenz= 44;"
         "DefaultFahrtrichtung= 1;",
         CalibrationDefaults{2.5, 2.1, 44.0, 1}},
        {"negative amplitude",
         "DefaultGeschwindigkeit=3;DefaultAmplitude=-1;DefaultFrequenz=40;"
         "DefaultFahrtrichtung=2;",
         std::nullopt},
        {"direction 3",
         "DefaultGeschwindigkeit=3;DefaultAmplitude=1;DefaultFrequenz=40;DefaultFahrtrichtung=3;",
         std::nullopt},
        {"direction -1",
         "DefaultGeschwindigkeit=3;DefaultAmplitude=1;DefaultFrequenz=40;DefaultFahrtrichtung=-1;",
         std::nullopt},
        {"three fields", "DefaultGeschwindigkeit=3;DefaultAmplitude=1;DefaultFrequenz=40;", std::nullopt},
        {"a misspelt key",
         "DefaultGeschwindigkeit=3;DefaultAmplitud=1;DefaultFrequenz=40;DefaultFahrtrichtung=1;",
         std::nullopt},
        {"infinity",
         "DefaultGeschwindigkeit=inf;DefaultAmplitude=1;DefaultFrequenz=40;DefaultFahrtrichtung=1;",
         std::nullopt},
        {"not a number",
         "DefaultGeschwindigkeit=nan;DefaultAmplitude=1;DefaultFrequenz=40;DefaultFahrtrichtung=1;",
         std::nullopt},
        {"cut by a zero byte",
         QByteArray("DefaultGeschwindigkeit=3;DefaultAmplitude=1;\0DefaultFrequenz=40;"
                    "DefaultFahrtrichtung=1;",
                    87),
         std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(ParseCalibrationDefaults(c.text), c.expected);
    }
    // Numbers are written with six decimals and each field, the last one too, ends with a
    // semicolon. The parser also accepts shorter forms, so a parse of this text would not notice a
    // changed format; hence the comparison of bytes.
    EXPECT_EQ(
        FormatCalibrationDefaults(CalibrationDefaults{}),
        QByteArray("DefaultGeschwindigkeit=2.500000;DefaultAmplitude=2.100000;DefaultFrequenz=44.000000;"
                   "DefaultFahrtrichtung=1;"));
}

TEST(CalibrationRecordTest, DefaultsFileIsReadFromTheProfilesFolderAndRewrittenWithTheBuiltInValues)
{
    TempHome home;
    // The trailing slash belongs to the stored folder name; the path expected below is that name
    // with the file name put directly behind it.
    const QString folder = home.file(QStringLiteral("Kalibrierung/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Calibration"), folder));
    const QString path = CalibrationDefaultsPath();
    EXPECT_EQ(path, folder + QStringLiteral("Default.txt"));

    // Values can be used in either case; Taken alone tells whether they came from the file or are
    // the built-in ones.
    CalibrationDefaultsRead read = ReadCalibrationDefaults();
    EXPECT_FALSE(read.Taken) << "no file";
    EXPECT_EQ(read.Values, CalibrationDefaults{});

    writeBytes(path,
               "DefaultGeschwindigkeit=3;DefaultAmplitude=-1;DefaultFrequenz=40;DefaultFahrtrichtung=2;");
    read = ReadCalibrationDefaults();
    EXPECT_FALSE(read.Taken);
    // The file's speed of 3, frequency of 40 and direction of 2 would be valid alone, yet the
    // negative amplitude discards them too and the built-in four come back together.
    EXPECT_EQ(read.Values, (CalibrationDefaults{2.5, 2.1, 44.0, 1})) << "never partly used";

    writeBytes(path,
               "DefaultGeschwindigkeit=3.5;DefaultAmplitude=1.2;DefaultFrequenz=38;DefaultFahrtrichtung=0;");
    read = ReadCalibrationDefaults();
    EXPECT_TRUE(read.Taken);
    EXPECT_EQ(read.Values, (CalibrationDefaults{3.5, 1.2, 38.0, 0}));

    // A file of 10000 bytes or more is not read, however it begins.
    writeBytes(path, QByteArray("DefaultGeschwindigkeit=3.5;DefaultAmplitude=1.2;DefaultFrequenz=38;"
                                "DefaultFahrtrichtung=0;")
                         .leftJustified(CalibrationDefaultsMaxBytes, ' '));
    // The text is valid and merely filled up with blanks to the limit, so its size is the one
    // reason for the refusal. One byte less is taken, which shows both that the limit itself is
    // excluded and that trailing blanks do no harm.
    EXPECT_FALSE(ReadCalibrationDefaults().Taken);
    writeBytes(path, QByteArray("DefaultGeschwindigkeit=3.5;DefaultAmplitude=1.2;DefaultFrequenz=38;"
                                "DefaultFahrtrichtung=0;")
                         .leftJustified(CalibrationDefaultsMaxBytes - 1, ' '));
    EXPECT_TRUE(ReadCalibrationDefaults().Taken);

    // The file still holds 9999 bytes here, so the equality below also proves that the old blanks
    // are gone.
    ASSERT_TRUE(WriteBuiltInCalibrationDefaults(path));
    EXPECT_EQ(fileBytes(path), QByteArray("DefaultGeschwindigkeit=2.500000;DefaultAmplitude=2.100000;"
                                          "DefaultFrequenz=44.000000;DefaultFahrtrichtung=1;"));
    EXPECT_TRUE(ReadCalibrationDefaults().Taken);
    // A missing folder makes the write fail; unlike WriteCalibrationFile, this function does not
    // create it.
    EXPECT_FALSE(WriteBuiltInCalibrationDefaults(home.file(QStringLiteral("missing/Default.txt"))));
}

TEST(CalibrationRecordTest, APipeInTheDefaultsFilesPlaceIsLeftAloneWithoutWaitingForAReader)
{
    // The calibration dialog writes the built-in defaults back when it opens: a wait here holds the GUI.
    TempHome home;
    const QString path = home.file(QStringLiteral("Default.txt"));
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    // The write runs on its own thread because opening a pipe for writing normally blocks until
    // someone opens it for reading. On the test's thread such a wait would hang the whole program
    // instead of failing one test.
    auto written = std::async(std::launch::async, [&] { return WriteBuiltInCalibrationDefaults(path); });
    // Five seconds is a generous bound for a write that should return at once; reaching it means
    // the write is stuck in the pipe.
    if (written.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK); // lets the write go on
        // The task uses path by reference and must end before the test leaves. The reader stays
        // open until then, since closing it earlier could leave the writer without a partner
        // again.
        written.wait();
        ::close(reader);
        FAIL() << "writing the defaults waited for a reader of the pipe";
    }
    EXPECT_FALSE(written.get());
    struct stat st = {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // The pipe must still be there: writing a new file and renaming it over the old name would
    // have replaced it with a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // With a reader at the other end nothing goes into the pipe either; a regular file is emptied first.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    // A non-blocking open for reading succeeds without a writer, so the pipe now has a reader and
    // an open for writing would no longer block or fail for lack of one.
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(WriteBuiltInCalibrationDefaults(path));
    char buffer[16];
    // A result of 0 means that the pipe is empty and no writer holds it open. Bytes written would
    // give a positive count, and a writer still open would give -1.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);
    ::close(reader);
    const QString file = home.file(QStringLiteral("Other.txt"));
    // The built-in text has 107 bytes, so without emptying the file first 393 of these would
    // remain behind it.
    writeBytes(file, QByteArray(500, 'x'));
    ASSERT_TRUE(WriteBuiltInCalibrationDefaults(file));
    EXPECT_EQ(fileBytes(file), FormatCalibrationDefaults(CalibrationDefaults{}));
}

TEST(CalibrationRecordTest, ConditionWindowsIncludeBothEndsWhateverTheBinaryRounding)
{
    // The values are built as the roller's whole numbers times their step, because that is where
    // the rounding arises. 280 * 0.01 gives 2.8000000000000003, whose distance from 2.1 is a
    // little over 0.7, so a bare comparison with the tolerance would refuse the upper end. The
    // allowance must stay below one step: 281 and 139 are outside. A value that is no number is
    // never inside.
    struct Case
    {
        double value, target, tolerance;
        bool inside;
    };
    const Case cases[] = {
        {280 * 0.01, 2.1, 0.7, true}, // 2.80 mm at 2.1 +- 0.7
        {140 * 0.01, 2.1, 0.7, true}, // the lower end
        {281 * 0.01, 2.1, 0.7, false}, {139 * 0.01, 2.1, 0.7, false},
        {10 * 0.1, 2.5, 1.5, true}, // 1.0 km/h at 2.5 - 1.5
        {9 * 0.1, 2.5, 1.5, false},    {40 * 0.1, 2.5, 1.5, true},
        {460 * 0.1, 44.0, 2.0, true},  {461 * 0.1, 44.0, 2.0, false},
        {0.0, 0.0, 0.0, true}, // a zero target and a zero tolerance are valid
        {0.1, 0.0, 0.0, false},        {std::nan(""), 2.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.target << " +- " << c.tolerance);
        EXPECT_EQ(WithinTolerance(c.value, c.target, c.tolerance), c.inside);
    }
}

TEST(CalibrationRecordTest, APointMeetsTheConditionsOnlyWithinAllThreeWindowsAndInItsDirection)
{
    // The windows that result are 1.0 to 4.0 km/h, 1.4 to 2.8 mm and 44 +- 2 Hz. The point starts
    // inside all of them, with its amplitude and frequency on the upper ends.
    CalibrationRecord r = DefaultCalibrationRecord(CalibrationDefaults{2.5, 2.1, 44.0, 1});
    MeasuringPoint p;
    p.RollerValues[ModelRecord::Geschw] = 25;     // 2.5 km/h
    p.RollerValues[ModelRecord::Amplitude] = 280; // 2.80 mm
    p.RollerValues[ModelRecord::Frequenz] = 460;  // 46.0 Hz
    p.RollerValues[ModelRecord::Direction] = 1;   // forward
    EXPECT_TRUE(MeetsCalibrationConditions(p, r));
    p.RollerValues[ModelRecord::Direction] = 2;
    EXPECT_FALSE(MeetsCalibrationConditions(p, r)) << "backward against forward";
    // Target 0 switches the direction check off for the rest of the test, so the failures below
    // come from speed and frequency although the point still runs backward.
    r.TargetDirection = 0;
    EXPECT_TRUE(MeetsCalibrationConditions(p, r)) << "any direction";
    p.RollerValues[ModelRecord::Geschw] = 9;
    EXPECT_FALSE(MeetsCalibrationConditions(p, r)) << "0.9 km/h is below 2.5 - 1.5";
    // Speed goes back inside, onto its lower end, before the frequency leaves its window;
    // otherwise the old speed would cause the failure and hide a missing frequency check.
    p.RollerValues[ModelRecord::Geschw] = 10;
    p.RollerValues[ModelRecord::Frequenz] = 461;
    EXPECT_FALSE(MeetsCalibrationConditions(p, r));
}

TEST(CalibrationRecordTest, ATitleThatIsNoPlainFileNameReadsNothing)
{
    TempHome home;
    const QString site = home.file(QStringLiteral("Site"));
    CalibrationRecord r = DefaultCalibrationRecord({});
    // Marks the outside file: a slope of 4.0 in a result would mean that it had been read.
    r.Slope[0] = 4.0;
    // A calibration-sized file outside the calibration folder, where "../" would reach it.
    ASSERT_TRUE(WriteCalibrationFile(site + QStringLiteral("/Outside.clb"), r));
    // The folder has to exist, because the system resolves "../" only through an existing folder.
    // Without it the title "../Outside" would fail for that reason and prove nothing.
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Calibration")));
    for (const char* title : {"../Outside", "..", ".", "a/b", "a\\b", "x:y", "tab\tname", ""}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(IsUsableCalibrationTitle(QString::fromLatin1(title)));
        LayerEntry layer;
        layer.CalibrationTitle = QString::fromLatin1(title);
        EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer));
        EXPECT_EQ(layer.Slope[0], 1.0);
        // Both paths to a file are checked, and each shows 1.0 for its own reason: the layer above
        // kept its initial slope, while here a default record is returned.
        EXPECT_EQ(ReadLayerCalibration(site, layer.CalibrationTitle, {}).Slope[0], 1.0);
    }
    EXPECT_TRUE(IsUsableCalibrationTitle(QStringLiteral("L1_Sand 0-32")));
}

TEST(CalibrationRecordTest, ThousandsOfMutatedFilesNeverCrashTheReaders)
{
    CalibrationRecord r = DefaultCalibrationRecord({});
    SetCalibrationComment(r, QStringLiteral("Kommentar"));
    const QByteArray clb = EncodeCalibrationRecord(r);
    const QByteArray txt = FormatCalibrationDefaults({});
    // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
    std::mt19937 random(25);
    for (int round = 0; round < 3000; ++round) {
        // Even rounds change the defaults text and odd ones the record, each starting from the
        // intact bytes, so damage does not add up over the rounds.
        QByteArray b = (round % 2 ? clb : txt);
        const int edits = 1 + static_cast<int>(random() % 8);
        // Removals can empty the short text, and the remainder by a size of 0 below would be
        // undefined; the loop therefore stops at an empty array.
        for (int e = 0; e < edits && !b.isEmpty(); ++e) {
            const auto at = static_cast<qsizetype>(random() % static_cast<uint32_t>(b.size()));
            switch (random() % 3) {
            case 0:
                // Overwriting keeps the length, so a record with such edits alone still passes the
                // size check and its damaged numbers and comment get decoded. Removing and
                // inserting mostly test the length checks.
                b[at] = static_cast<char>(random());
                break;
            case 1:
                // The count may reach past the end; QByteArray then removes just what is there.
                b.remove(at, 1 + static_cast<qsizetype>(random() % 16));
                break;
            default:
                b.insert(at, static_cast<char>(random()));
                break;
            }
        }
        ASSERT_EQ(FuzzCalibrationFiles(reinterpret_cast<const uint8_t*>(b.constData()),
                                       static_cast<std::size_t>(b.size())),
                  0);
    }
}

TEST(CalibrationRecordTest, ALoadedLayerKeepsItsStoredLineWhenTheFilesLineIsNoFiniteNumber)
{
    // A line that is no number would colour every record of the layer and replace the stored line in the
    // project file with the next save.
    TempHome home;
    const QString site = home.file(QStringLiteral("Site"));
    const QString path = CalibrationFilePath(site, QStringLiteral("L1_Sand"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const bool slope : {true, false}) {
        for (const double bad : {nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << (slope ? "slope " : "offset ") << bad);
            // A new record for each of the six cases, so one bad number at a time is in the file
            // and a check of slope or offset alone would be noticed.
            CalibrationRecord r = DefaultCalibrationRecord({});
            r.Slope[7] = 2.0;
            r.Offset[7] = 1.0;
            (slope ? r.Slope : r.Offset)[7] = bad;
            ASSERT_TRUE(WriteCalibrationFile(path, r));

            LayerEntry layer;
            layer.CalibrationTitle = QStringLiteral("L1_Sand");
            layer.Slope[7] = 9.0;
            layer.Offset[7] = -4.0;
            layer.CalibrationSpeed = 3.0;
            EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer));
            EXPECT_EQ(layer.Slope[7], 9.0) << "the layer keeps its stored line";
            EXPECT_EQ(layer.Offset[7], -4.0);
            // The file's speed is a valid 2.5, but it is not taken either: one bad number in the
            // line leaves the whole layer as it was, so line and targets never come from different
            // calibrations.
            EXPECT_EQ(layer.CalibrationSpeed, 3.0);
        }
    }

    // Large but finite lines are lines.
    CalibrationRecord r = DefaultCalibrationRecord({});
    // The largest finite doubles of both signs mark the border: the check is for finite numbers,
    // not for plausible ones, and must not overflow by calculating with them.
    r.Slope[7] = std::numeric_limits<double>::max();
    r.Offset[7] = -std::numeric_limits<double>::max();
    ASSERT_TRUE(WriteCalibrationFile(path, r));
    LayerEntry layer;
    layer.CalibrationTitle = QStringLiteral("L1_Sand");
    EXPECT_TRUE(RefreshLayerFromCalibrationFile(site, layer));
    EXPECT_EQ(layer.Slope[7], std::numeric_limits<double>::max());
}

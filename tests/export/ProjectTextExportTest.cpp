/*
 * Exercises the project text export at two levels. First the section builders are called directly
 * and their strings compared; then whole runs write a UTF-16 file into a temporary folder and,
 * where a target is set and confirmed, also send the records to a local receiver. run() passes the
 * fixture's data block and short timeouts to ProjectTextExport::Run, and the tests judge the
 * returned result, the recorded progress and the text read back by readFile(). File and feed are
 * judged separately, since a failed feed must not spoil the file.
 */
#include "export/ProjectTextExport.h"

#include "ExportTestSupport.h"
#include "support/ReceiverWriting.h"
#include "support/TempHome.h"

#include "core/LegendPalette.h"
#include "export/CsvRows.h"
#include "export/OnlineExport.h"
#include "texts/Dictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace exporttest;

namespace {

// Each test gets its own temporary home, data block and target path. home is declared first and
// therefore destroyed last, after the data block.
class ProjectTextExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadDictionary(QString());
        data = std::make_unique<GlobalDataBlock>();
        GlobalDataBlock& g = *data;
        g.SiteFolder = home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.ProjectComment = QStringLiteral("B 27 Ortsumfahrung");
        g.ProjectVersion = QStringLiteral("2.0");
        // The empty middle line is deliberate input: a footer without text still gets its numbered
        // label.
        g.PrintFooterLines = {QStringLiteral("Fuß 1"), QString(), QStringLiteral("Fuß 3")};
        g.ProjectKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        // These defaults supply the numbers that AlternativeLine is expected to print for fields
        // the test leaves alone, such as 100.000000 and 1800.000000.
        g.AlternativeValues = DefaultAlternativeValues();
        g.LegendPalettes = DefaultLegendPalettes();
        // Slot 0 is counted but not written to the file, so with a count of 1 the machine and
        // layer sections consist of their heading alone.
        g.MachineCount = 1;
        g.LayerCount = 1;
        g.Layers[0].Name = QStringLiteral("default");
        // Counts as no target, so runs stay off the network until a test sets another host.
        g.ExportHost = QStringLiteral("0.0.0.0");
        // The loop index spaces the records: in the CSV they lie one second and 0.000009 in the
        // first coordinate apart.
        for (int i = 0; i < 3; ++i)
            g.RecordStore.Records.AddTail(entryAt(0, 0, i, 0, i));
        // The Export folder is not created here; tests that need something at this path beforehand
        // call mkpath themselves.
        file = home.file(QStringLiteral("Baustelle/Export/Abschnitt-01.txt"));
    }

    // Returns the text without its byte-order mark. The checks are EXPECTs, so after a failed open
    // the test goes on with whatever could be read.
    QString readFile() const
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_GE(bytes.size(), 2);
        EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2)) << "UTF-16LE with its byte-order mark";
        return textAfterMark(bytes);
    }

    // Takes the options by value: the timeouts set here replace those of the caller, whose own
    // object stays unchanged. The short reply timeout limits how long a test with a silent
    // receiver waits.
    ProjectTextExport::Result run(ExportProgress& progress, ProjectTextExport::Options options = {})
    {
        options.ConnectTimeoutMs = 2000;
        options.ReplyTimeoutMs = 500;
        return ProjectTextExport::Run(*data, file, progress, options);
    }

    TempHome home;
    std::unique_ptr<GlobalDataBlock> data;
    QString file;
};

} // namespace

TEST_F(ProjectTextExportTest, SectionLinesAreWrittenAsTheFormatsGiveThem)
{
    GlobalDataBlock& g = *data;
    // The name in this section is the project comment, not the site folder or the section name.
    EXPECT_EQ(ProjectTextExport::ProjectSection(g),
              QStringLiteral("[Project]\r\n\tName:\t\tB 27 Ortsumfahrung\r\n"));
    EXPECT_EQ(ProjectTextExport::VersionSection(g), QStringLiteral("[Version]\r\n\tName:\t\t2.0\r\n"));
    // Line numbers count from 1 and are padded to two digits, so number 1 reads
    // PrintFooterLines[0].
    EXPECT_EQ(ProjectTextExport::FooterLine(g, 1), QStringLiteral("\tZeile_01:\tFuß 1\r\n"));
    EXPECT_EQ(ProjectTextExport::FooterLine(g, 2), QStringLiteral("\tZeile_02:\t\r\n"));

    // Index 1 of the array is line number 2 in the call below. The same shift applies to the
    // legend palettes.
    AlternativeValue& a = g.AlternativeValues[1];
    a.Name = QStringLiteral("EV2");
    a.Unit = QStringLiteral("MN/m²");
    a.Source = 3;
    a.Prognosis = 1;
    a.ChangeFrom = 200.5f;
    a.Asphalt = 1;
    a.Earthworks = 0;
    EXPECT_EQ(
        ProjectTextExport::AlternativeLine(g, 2),
        QStringLiteral("\tAlternativ_02:\tName:\tEV2\tEinheit:\tMN/m²\tQuelle:\t3;1;200.500000;100.000000;"
                       "16.000000;1800.000000;1;0;\r\n"));

    LegendPalette& p = g.LegendPalettes[1];
    p.WindowType = 1;
    p.MinValue = 10.0f;
    p.MaxValue = 70.0f;
    p.ReferenceValue = 0.25f;
    for (int k = 0; k < 18; ++k) {
        // Both colours are written as six hex digits with leading zeros and without swapping
        // bytes: 0x0000FF gives "0000FF". The background stands before the text colour in each of
        // the 18 pairs.
        p.BackColor[k] = 0x0000FF;
        p.TextColor[k] = 0xABCDEF;
    }
    QString legend = QStringLiteral("\tFenstereinstellung_02:\t1;10.000000;70.000000;0.250000;");
    for (int k = 0; k < 18; ++k)
        legend += QStringLiteral("0000FF;ABCDEF;");
    EXPECT_EQ(ProjectTextExport::WindowSettingsLine(g, 2), legend + QStringLiteral("\r\n"));

    // Gives the nine slots distinct values, 0.5 to 8.5, so that a swapped or skipped slot shows up
    // in the line.
    for (int slot = 0; slot < 9; ++slot)
        g.SettingSlots.setFloat(slot, static_cast<float>(slot) + 0.5f);
    EXPECT_EQ(ProjectTextExport::StorageSection(g),
              QStringLiteral("[Speicherbedingungen]\r\n\tWegdifferenz:\t0.500000;1.500000;2.500000;3.500000;"
                             "4.500000;5.500000;6.500000;7.500000;8.500000;\r\n"));
    // The three marked slots show that the line does not follow slot numbers: 22 comes first, but
    // 27 stands last, behind 42.
    g.SettingSlots.setInt(22, 2);
    g.SettingSlots.setInt(27, 1);
    g.SettingSlots.setInt(42, 7);
    EXPECT_EQ(ProjectTextExport::IndexSection(g),
              QStringLiteral("[Indexwerte]\r\n\tSchichtindex:\t2;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;7;1;\r\n"));

    MachineEntry m;
    m.VehicleType = QStringLiteral("HD+ 110");
    m.DrumName = QStringLiteral("H2208F");
    m.AxleLoad = 5500;
    m.DrumDiameter = 1200;
    // The parameters follow the order axle load, drum diameter, Reserved1, and a fourth value that
    // the test leaves at 0.
    m.Reserved1 = 1000;
    EXPECT_EQ(ProjectTextExport::MachineLines(m),
              QStringLiteral("\t<Maschine>\r\n\t\tFahrzeugtyp:\tHD+ 110\r\n\t\tFahrgestell-Nr.:\tH2208F\r\n"
                             "\t\tParameter:\t5500;1200;1000;0;\r\n"));

    MeasuringPoint mp;
    mp.Name = QStringLiteral("MP 1");
    mp.CalibrationPoint = 1;
    // Coordinates and altitude keep their digits without padding, 8.5 staying "8.5", unlike the
    // palette values with their six fixed decimals.
    mp.Latitude = 50.123456789012;
    mp.Longitude = 8.5;
    mp.Altitude = 101.25;
    mp.TextColour = 0x0000FF;
    mp.BackColour = 0xFFFFFE;
    mp.TextAlignment = 2;
    mp.ReferenceValues[0] = 45.5;
    mp.Machine = 1;
    // The point stores its time as a number of days, which the export turns back into a date with
    // seconds.
    mp.Time = platform::OleDateTime(2021, 3, 5, 7, 8, 9).days();
    // Marks the first and the last roller value, one of them negative, to pin the order and the
    // length of the Kvmod line.
    mp.RollerValues[0] = -3;
    mp.RollerValues[20] = 12;
    EXPECT_EQ(
        ProjectTextExport::MeasuringPointLines(mp),
        QStringLiteral(
            "\t<Geoposition>\r\n\t\tBezeichnung:\tMP 1\r\n"
            "\t\tPosition:\t1;1;50.123456789012;8.5;101.25;0000FF;FFFFFE;2;45.5;0;0;0;0;0;0;0;0;0;1;\r\n"
            "\t\tZeitstempel:\t05.03.2021 07:08:09\r\n"
            "\t\tKvmod:\t-3;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;12;\r\n"));
}

TEST_F(ProjectTextExportTest, TheFileHoldsEverySectionInOrderAndOneCsvLinePerRecord)
{
    RecordingProgress progress;
    const auto result = run(progress);
    ASSERT_TRUE(result.FileOk);
    EXPECT_FALSE(result.FeedTried) << "0.0.0.0 is no target";
    EXPECT_EQ(result.RecordsWritten, 3);
    const QString text = readFile();

    QStringList order = {QStringLiteral("[Project]"),
                         QStringLiteral("[Version]"),
                         QStringLiteral("[Fusszeilen beim Drucken]"),
                         QStringLiteral("[Alternativ]"),
                         QStringLiteral("[Fenstereinstellung]"),
                         QStringLiteral("[Speicherbedingungen]"),
                         QStringLiteral("[Indexwerte]"),
                         QStringLiteral("[Vorhandene Positionsdaten]"),
                         QStringLiteral("[Schichten]"),
                         QStringLiteral("[Maschinen]"),
                         QStringLiteral("[Daten]")};
    // Starting at -1 lets the first heading stand at position 0. A missing heading also yields -1
    // and fails the comparison below.
    qsizetype at = -1;
    for (const QString& heading : order) {
        const qsizetype next = text.indexOf(heading);
        ASSERT_GT(next, at) << heading.toStdString();
        at = next;
    }
    // Without measuring points, extra layers or extra machines the sections keep their heading alone.
    EXPECT_TRUE(
        text.contains(QStringLiteral("[Vorhandene Positionsdaten]\r\n[Schichten]\r\n[Maschinen]\r\n\r\n")));
    // The CSV header stands before "[Daten]", then one line per record in time order; the last line is whole.
    const QString data = QStringLiteral("\r\n") + WriteCsvRow(nullptr) + QStringLiteral("[Daten]\r\n");
    // data is the local marker text here and hides the fixture's data block. The next line needs
    // the marker to be present, hence the ASSERT.
    ASSERT_TRUE(text.contains(data));
    // Takes everything behind the marker, so the comparison also fails on a surplus line at the
    // end.
    const QString rows = text.mid(text.indexOf(data) + data.size());
    EXPECT_EQ(rows, QStringLiteral(
                        "05.03.21;07:08:00.10;50;8;100.000;544;0;0;0;0;456;0;0;0;0;0;0;0;0;0;0\r\n"
                        "05.03.21;07:08:01.10;50.000009;8;100.000;544;0;0;0;0;456;0;0;0;0;0;0;0;0;0;0\r\n"
                        "05.03.21;07:08:02.10;50.000018;8;100.000;544;0;0;0;0;456;0;0;0;0;0;0;0;0;0;0\r\n"));
    // Without the feed the project-information step has one unit of progress.
    ASSERT_GE(progress.stepRanges.size(), 2);
    EXPECT_EQ(progress.stepRanges[0], 2);
    EXPECT_EQ(progress.stepRanges[1], 1);
    EXPECT_EQ(progress.steps.last(), QStringLiteral("Messdaten ausgeben:"));
}

TEST_F(ProjectTextExportTest, TheFeedSendsTheFiveHeaderSentencesAndOneSentencePerRecordAfterConfirmation)
{
    FeedReceiver receiver;
    data->ExportHost = QStringLiteral("127.0.0.1");
    data->ExportPort = receiver.port();
    QString asked;
    ProjectTextExport::Options options;
    options.CustomerTag = QStringLiteral("DORV-Kunde-01");
    // Run calls this before it connects. Returning true lets the feed start, and the captured text
    // shows which target the user would be asked about.
    options.ConfirmFeed = [&](const QString& target) {
        asked = target;
        return true;
    };
    RecordingProgress progress;
    const auto result = run(progress, options);
    EXPECT_EQ(asked, QStringLiteral("127.0.0.1:%1").arg(receiver.port()))
        << "the target is shown before sending";
    EXPECT_TRUE(result.FeedTried);
    EXPECT_TRUE(result.FeedOk) << result.FeedError.toStdString();
    EXPECT_EQ(result.SentencesSent, 5 + 3);
    const QStringList got = receiver.sentences();
    // Stops on a wrong count, because the checks below index into the list.
    ASSERT_EQ(got.size(), 5 + 3);
    const QStringList header = OnlineExport::HeaderSentences(*data, options.CustomerTag);
    // The receiver's list holds sentences without their last two characters, so the same two are
    // cut from the expected ones.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[i], OnlineExport::WithChecksum(header[i]).chopped(2));
    // The records follow the five header sentences. Just the first is compared in content; the
    // other two are covered by the count.
    EXPECT_EQ(got[5], OnlineExport::WithChecksum(
                          OnlineExport::RecordSentence(*data, data->RecordStore.Records.GetHead().Record))
                          .chopped(2));
    EXPECT_EQ(progress.stepRanges[1], 6) << "with the feed the project-information step has six units";
}

TEST_F(ProjectTextExportTest, TheFeedIsOffWithoutATargetOrWithoutTheUsersConsent)
{
    // Listens during all four cases, so the final check can show that none of them opened a
    // connection, not even the declined one.
    FeedReceiver receiver;
    int asked = 0;
    ProjectTextExport::Options options;
    // Counts the questions and always declines.
    options.ConfirmFeed = [&](const QString&) {
        ++asked;
        return false;
    };
    struct Case
    {
        const char* legend;
        QString host;
        int port;
        int asks;
    };
    // The last column is the expected number of questions. Without a usable host or port the user
    // is not asked at all; with a full target the question comes once, and the refusal keeps the
    // feed off.
    const Case cases[] = {{"empty host", QString(), receiver.port(), 0},
                          {"0.0.0.0", QStringLiteral("0.0.0.0"), receiver.port(), 0},
                          {"port 0", QStringLiteral("127.0.0.1"), 0, 0},
                          {"declined", QStringLiteral("127.0.0.1"), receiver.port(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The counter is shared by the cases and must start at 0 for each.
        asked = 0;
        data->ExportHost = c.host;
        data->ExportPort = c.port;
        RecordingProgress progress;
        const auto result = run(progress, options);
        EXPECT_TRUE(result.FileOk);
        EXPECT_FALSE(result.FeedTried);
        EXPECT_EQ(asked, c.asks);
        EXPECT_EQ(progress.stepRanges[1], 1);
    }
    EXPECT_FALSE(receiver.connected());
}

TEST_F(ProjectTextExportTest, AReceiverThatDoesNotAnswerIsReportedAndTheFileIsStillComplete)
{
    // With true the receiver gives no reply, so the feed runs into the 500 ms reply timeout set in
    // run().
    FeedReceiver receiver(true);
    data->ExportHost = QStringLiteral("127.0.0.1");
    data->ExportPort = receiver.port();
    ProjectTextExport::Options options;
    options.ConfirmFeed = [](const QString&) { return true; };
    RecordingProgress progress;
    const auto result = run(progress, options);
    EXPECT_TRUE(result.FeedTried);
    EXPECT_FALSE(result.FeedOk);
    EXPECT_FALSE(result.FeedError.isEmpty());
    // Without a reply not even the first sentence counts as sent, while the three records still
    // reach the file.
    EXPECT_EQ(result.SentencesSent, 0);
    EXPECT_TRUE(result.FileOk);
    EXPECT_EQ(result.RecordsWritten, 3);
}

TEST_F(ProjectTextExportTest, CancellingDuringTheDataStepLeavesWholeLines)
{
    // Continues after the fixture's three records, for 2000 in total, far more than the 500 at
    // which the run is cancelled.
    for (int i = 3; i < 2000; ++i)
        data->RecordStore.Records.AddTail(entryAt(0, 0, i, 0, i % 3000));
    // An earlier export is replaced by what the cancelled run wrote.
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // The inner block closes this handle before the export opens the same path.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export");
    }
    RecordingProgress progress;
    // Both conditions are needed: the step text keeps earlier steps from being cancelled, and the
    // value lets 500 records through first.
    progress.cancelWhen = [](const RecordingProgress& p) {
        return p.texts[ExportProgress::Step] == QStringLiteral("Messdaten ausgeben:") &&
               p.values[ExportProgress::Step] >= 500;
    };
    const auto result = run(progress);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_TRUE(result.FileOk);
    EXPECT_EQ(result.RecordsWritten, 500);
    const QString text = readFile();
    EXPECT_TRUE(text.endsWith(QStringLiteral("0\r\n")));
    // Skips the 9 characters of the marker, seven for "[Daten]" and two for the line end. Counting
    // line ends then gives the number of whole rows.
    const QString rows = text.mid(text.indexOf(QStringLiteral("[Daten]\r\n")) + 9);
    EXPECT_EQ(rows.count(QStringLiteral("\r\n")), 500);
}

TEST_F(ProjectTextExportTest, AFileThatCannotBeCreatedIsReported)
{
    QDir().mkpath(file); // a folder stands where the file should go
    RecordingProgress progress;
    const auto result = run(progress);
    EXPECT_FALSE(result.FileOk);
    // The reported path is the requested target itself, so the message can name the file the user
    // chose.
    EXPECT_EQ(result.FailedPath, file);
}

TEST_F(ProjectTextExportTest, AMachineIsWrittenAsTheReceiverLeavesIt)
{
    // The serial receiver completes a drum's entry under the record list's lock while the export runs on the
    // GUI thread: the export never reads the name half way through that.
    GlobalDataBlock& g = *data;
    // Raises the count so that slot 1 is written. Its drum name is not set here, so the expected
    // "H2208F" can come from the receiver alone.
    g.MachineCount = 2;
    g.Machines[1].VehicleType = QStringLiteral("HD+ 110");
    std::optional<testsupport::ReceiverWriting> receiver;
    receiver.emplace(g, &MachineEntry::DrumName, QStringLiteral("H2208F"));
    RecordingProgress progress;
    const auto result = run(progress);
    // Ends the writer once the run is over; the checks below use the finished file.
    receiver.reset();
    ASSERT_TRUE(result.FileOk);
    const QString text = readFile();
    EXPECT_TRUE(text.contains(QStringLiteral("\t\tFahrgestell-Nr.:\tH2208F\r\n"))) << text.toStdString();
}

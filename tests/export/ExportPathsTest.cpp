// The paths of the exports a user meets besides a clean run: a cancel at each kind of step, a disk that
// cannot take the file, a receiver that is not there, and names that need escaping.

#include "ExportTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include "core/LegendPalette.h"
#include "export/CellEvaluation.h"
#include "export/IcExportFile.h"
#include "export/IcExportRun.h"
#include "export/KmlExport.h"
#include "export/OnlineExport.h"
#include "export/ProjectTextExport.h"
#include "export/RecordSnapshot.h"
#include "texts/Dictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace exporttest;

namespace {

// A file that cannot be opened reads as empty, so comparing the result with the bytes of an
// earlier, non-empty export also fails when that file has disappeared.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/** A port on 127.0.0.1 that nobody listens on (taken and let go again). */
uint16_t closedPort()
{
    QTcpServer server;
    // No port is named, so the system picks a free one. The number has to be read before close(),
    // because a server that is not listening reports port 0.
    server.listen(QHostAddress::LocalHost);
    const auto port = server.serverPort();
    server.close();
    return port;
}

// --- Project text export ------------------------------------------------------------------------------

class TextExportPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadDictionary(QString());
        data = std::make_unique<GlobalDataBlock>();
        GlobalDataBlock& g = *data;
        g.SiteFolder = home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.ProjectComment = QStringLiteral("B 27");
        g.ProjectKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        g.AlternativeValues = DefaultAlternativeValues();
        g.LegendPalettes = DefaultLegendPalettes();
        g.ExportHost = QStringLiteral("0.0.0.0");
        g.MachineCount = 3;
        // Index 0 is the default entry, here and in the layers below. The export does not list it,
        // so three entries give two listed ones, numbers 1 and 2.
        for (int m = 0; m < 3; ++m)
            g.Machines[static_cast<std::size_t>(m)].DrumName = QStringLiteral("H22%1").arg(m);
        g.LayerCount = 3;
        for (int l = 0; l < 3; ++l)
            g.Layers[static_cast<std::size_t>(l)].Name = QStringLiteral("Schicht %1").arg(l);
        MeasuringPointList::Points points;
        // The points lie 1e-4 degrees of latitude apart, about 11 m, and are named MP 1 to MP 3.
        // The list is built aside and handed over in one go by replace().
        for (int p = 0; p < 3; ++p) {
            MeasuringPoint mp;
            mp.Name = QStringLiteral("MP %1").arg(p + 1);
            mp.Latitude = 50.0 + p * 1e-4;
            mp.Longitude = 8.0;
            points.append(mp);
        }
        g.MeasuringPoints.replace(points);
        // Three records of machine 1 in layer 1, one metre and one second apart. A run that is not
        // stopped reports RecordsWritten 3 unless a test adds more.
        for (int i = 0; i < 3; ++i)
            g.RecordStore.Records.AddTail(entryAt(1, 1, i, 0, i));
        file = home.file(QStringLiteral("Baustelle/Export/Abschnitt-01.txt"));
    }

    ProjectTextExport::Result run(ExportProgress& progress, ProjectTextExport::Options options = {})
    {
        // Both timeouts are overwritten in the copy that was passed in, so values a test sets for
        // them have no effect. Two seconds keep a feed that gets no answer from holding up the
        // tests.
        options.ConnectTimeoutMs = 2000;
        options.ReplyTimeoutMs = 2000;
        return ProjectTextExport::Run(*data, file, progress, options);
    }

    QString text() const { return textAfterMark(readAll(file)); }

    // Members are destroyed in reverse order, so the temporary folder outlives the data whose
    // paths lie in it.
    TempHome home;
    std::unique_ptr<GlobalDataBlock> data;
    QString file;
};

} // namespace

// The expected text is one joined string, so a single contains() checks the order of the sections
// as well, and that nothing stands between the last measuring point, the layers, the machines and
// the data heading.
TEST_F(TextExportPathsTest, MeasuringPointsLayersAndMachinesStandInTheirSectionsInOrder)
{
    RecordingProgress progress;
    const auto result = run(progress);
    ASSERT_TRUE(result.FileOk);
    const GlobalDataBlock& g = *data;
    const auto points = g.MeasuringPoints.list();
    const QString expected =
        ProjectTextExport::MeasuringPointsHeading() + ProjectTextExport::MeasuringPointLines(points[0]) +
        ProjectTextExport::MeasuringPointLines(points[1]) +
        ProjectTextExport::MeasuringPointLines(points[2]) + ProjectTextExport::LayersHeading() +
        ProjectTextExport::LayerLines(g.Layers[1]) + ProjectTextExport::LayerLines(g.Layers[2]) +
        ProjectTextExport::MachinesHeading() + ProjectTextExport::MachineLines(g.Machines[1]) +
        ProjectTextExport::MachineLines(g.Machines[2]) + ProjectTextExport::DataHeading();
    EXPECT_TRUE(text().contains(expected)) << "every point, the layers and machines after the default ones";
    EXPECT_FALSE(text().contains(QStringLiteral("Schicht 0"))) << "the default layer is not listed";
}

// Each case cancels at one position of one step and then looks at both ends of the cut: the last
// text that must be there and the next text that must not. The tails show how finely a step is
// cut, some after a single line and others only when a whole block is written.
TEST_F(TextExportPathsTest, ACancelInAnyStepEndsTheFileWithWhatThatStepHadWritten)
{
    const GlobalDataBlock& g = *data;
    const auto points = g.MeasuringPoints.list();
    struct Case
    {
        const char* legend;
        QString step;  //!< the step text shown when the user cancels
        int position;  //!< the step's progress when the user cancels
        bool feed;     //!< a receiver is set and confirmed
        QString tail;  //!< what the file ends with
        QString after; //!< the next section, which must not be there
        int sentences;
    };
    const Case cases[] = {
        {"between header sentences", QStringLiteral("Projektinformation ausgeben:"), 3, true,
         ProjectTextExport::ProjectSection(g), ProjectTextExport::VersionSection(g), 2},
        {"after the first footer line", QStringLiteral("Fusszeilen ausgeben:"), 1, false,
         ProjectTextExport::FooterLine(g, 1), ProjectTextExport::FooterLine(g, 2), 0},
        {"within the legends, which finish first",
         QStringLiteral("Fenstereinstellungen je nach Messwertentyp ausgeben:"), 5, false,
         ProjectTextExport::WindowSettingsLine(g, 20), QStringLiteral("[Speicherbedingungen]"), 0},
        {"at the end of a step, before the next begins", QStringLiteral("Aktuelle Indexe ausgeben:"), 1,
         false, ProjectTextExport::IndexSection(g), ProjectTextExport::MeasuringPointsHeading(), 0},
        {"after the first measuring point", QStringLiteral("Messpunkte ausgeben:"), 1, false,
         ProjectTextExport::MeasuringPointLines(points[0]), ProjectTextExport::MeasuringPointLines(points[1]),
         0},
        {"after the first layer", QStringLiteral("Schichten ausgeben:"), 1, false,
         ProjectTextExport::LayerLines(g.Layers[1]), ProjectTextExport::LayerLines(g.Layers[2]), 0},
        {"after the first machine", QStringLiteral("Maschinen ausgeben:"), 1, false,
         ProjectTextExport::MachineLines(g.Machines[1]), ProjectTextExport::MachineLines(g.Machines[2]), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Declared outside the if so that the receiver lives until its sentences are compared at
        // the end of the case. Its destructor then ends the thread before the next case starts.
        std::unique_ptr<FeedReceiver> receiver;
        ProjectTextExport::Options options;
        if (c.feed) {
            receiver = std::make_unique<FeedReceiver>();
            data->ExportHost = QStringLiteral("127.0.0.1");
            data->ExportPort = receiver->port();
            options.ConfirmFeed = [](const QString&) { return true; };
        } else {
            data->ExportHost = QStringLiteral("0.0.0.0");
        }
        RecordingProgress progress;
        // RecordingProgress asks this after each value it is given. The step text has to match as
        // well, since the steps share one bar and the same position occurs in several of them; >=
        // also catches a step that jumps past the position.
        progress.cancelWhen = [&c](const RecordingProgress& p) {
            return p.texts[ExportProgress::Step] == c.step && p.values[ExportProgress::Step] >= c.position;
        };
        const auto result = run(progress, options);
        // A cancel is no failure of the file: FileOk stays true and the part written so far is
        // kept. RecordsWritten is 0 because the listed steps all come before the data section.
        EXPECT_TRUE(result.Cancelled);
        EXPECT_TRUE(result.FileOk);
        EXPECT_EQ(result.RecordsWritten, 0);
        EXPECT_EQ(result.SentencesSent, c.sentences);
        const QString t = text();
        EXPECT_TRUE(t.startsWith(ProjectTextExport::ProjectSection(g)));
        EXPECT_TRUE(t.endsWith(c.tail)) << t.right(200).toStdString();
        EXPECT_FALSE(t.contains(c.after));
        EXPECT_FALSE(t.contains(QStringLiteral("[Daten]")));
        // The steps are recorded when their text is set, so a later step would show up here even
        // if it had written nothing.
        EXPECT_EQ(progress.steps.last(), c.step) << "no later step is begun";
        if (receiver) {
            // The two threads cannot disagree here: the receiver stores a sentence before it sends
            // the reply the export waits for, so an acknowledged sentence is already in the list.
            EXPECT_EQ(receiver->sentences().size(), c.sentences) << "each sentence waited for its reply";
        }
    }
}

TEST_F(TextExportPathsTest, ACancelWhileTheFeedWaitsForAReplyIsACancelNotAFailedFeed)
{
    // The receiver takes the sentences but never answers: the user cancels while the export waits.
    FeedReceiver receiver(true);
    data->ExportHost = QStringLiteral("127.0.0.1");
    data->ExportPort = receiver.port();
    ProjectTextExport::Options options;
    options.ConfirmFeed = [](const QString&) { return true; };
    // The cancel has to come from pump(). cancelWhen is only asked when a value is set, and the
    // export sets none while it waits for a reply. The step text limits the cancel to the step
    // that sends the sentences.
    struct CancellingProgress : RecordingProgress
    {
        void pump() override
        {
            RecordingProgress::pump();
            if (texts[Step] == QStringLiteral("Projektinformation ausgeben:"))
                cancel = true;
        }
    } progress;
    const auto result = run(progress, options);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_TRUE(result.FeedTried);
    // A missing reply could also end the wait through the two-second timeout that run() sets.
    // FeedOk with an empty FeedError shows that the cancel ended it and that it was not reported
    // as a feed error.
    EXPECT_TRUE(result.FeedOk) << "the feed did not fail, the user stopped it: "
                               << result.FeedError.toStdString();
    EXPECT_TRUE(result.FeedError.isEmpty());
    EXPECT_TRUE(result.FileOk);
    // Compared for equality, not just for its end: the project section is complete although its
    // first sentence was never answered.
    EXPECT_EQ(text(), ProjectTextExport::ProjectSection(*data))
        << "nothing after the step that was cancelled";
}

// The feed and the file are independent results. A refused connection sets FeedOk to false and
// gives an error text, while all three records still reach the file.
TEST_F(TextExportPathsTest, AReceiverThatIsNotThereIsReportedAndTheFileIsStillWritten)
{
    data->ExportHost = QStringLiteral("127.0.0.1");
    data->ExportPort = closedPort();
    ProjectTextExport::Options options;
    options.ConfirmFeed = [](const QString&) { return true; };
    RecordingProgress progress;
    const auto result = run(progress, options);
    EXPECT_TRUE(result.FeedTried);
    EXPECT_FALSE(result.FeedOk);
    EXPECT_FALSE(result.FeedError.isEmpty());
    EXPECT_EQ(result.SentencesSent, 0);
    EXPECT_TRUE(result.FileOk);
    EXPECT_EQ(result.RecordsWritten, 3);
    // Index 1 is the second step begun. Its range is counted after the connection attempt, so with
    // no receiver there is nothing to add for sentences.
    EXPECT_EQ(progress.stepRanges[1], 1) << "without a connection the project step has no sentences";
    EXPECT_TRUE(text().endsWith(QStringLiteral("0\r\n")));
}

// The file size limit stands in for a full disk. The test first makes one good export, takes its
// size as the measure for the limits, and then lets three runs fail at different depths over that
// same file.
TEST_F(TextExportPathsTest, ADiskThatCannotTakeTheFileIsReportedWhereverItRunsFull)
{
    // The fixture has added records 0 to 2, so this brings the list to 3000. The last one, second
    // 2999, becomes 07:57:59, still inside the hour that entryAt() can express.
    for (int i = 3; i < 3000; ++i)
        data->RecordStore.Records.AddTail(entryAt(1, 1, i, 0, i % 3000));
    {
        RecordingProgress progress;
        ASSERT_TRUE(run(progress).FileOk);
    }
    const QByteArray earlier = readAll(file);
    const auto whole = static_cast<rlim_t>(earlier.size());
    struct Case
    {
        const char* legend;
        rlim_t limit;
        bool someRecordsLeft; //!< the run stops before the last record
    };
    // The third limit is 40 bytes short, which is 20 UTF-16 characters. Those bytes are still
    // buffered when the last record is handed over, so the failure appears only when the file is
    // finished; that is why this case makes no demand on RecordsWritten.
    const Case cases[] = {{"in the project sections", 4096, true},
                          {"in the data section", whole / 2, true},
                          {"in the last buffered lines", whole - 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        RecordingProgress progress;
        ProjectTextExport::Result result;
        {
            // The inner block confines the limit to the export itself, so the checks below and the
            // next case run without it.
            FileSizeLimit full(c.limit);
            result = run(progress);
        }
        EXPECT_FALSE(result.FileOk);
        EXPECT_EQ(result.FailedPath, file);
        EXPECT_FALSE(result.Cancelled);
        if (c.someRecordsLeft) {
            EXPECT_LT(result.RecordsWritten, 3000);
        }
        // An export may replace the old file only once the new one is complete. Writing into the
        // old file directly would leave it cut off at the limit.
        EXPECT_EQ(readAll(file), earlier) << "the earlier export is kept whole";
        // Hidden files are listed too, so a temporary file whose name starts with a dot would also
        // be found.
        EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(file).fileName()})
            << "no temporary file is left behind";
    }
}

// --- IC file sets --------------------------------------------------------------------------------------

namespace {

// A project with three pairs of machine and layer that hold records: machine 1 in layers 1 and 3,
// machine 2 in layer 3. A run over all data thus has three file sets to write in that order, a
// proof run one for each of the two machines.
class IcPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadDictionary(QString());
        data = std::make_unique<GlobalDataBlock>();
        GlobalDataBlock& g = *data;
        g.SiteFolder = home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.MachineCount = 3;
        g.Machines[1].DrumName = QStringLiteral("H2208F");
        g.Machines[2].DrumName = QStringLiteral("H2209R");
        g.LayerCount = 4;
        for (int l = 0; l < 4; ++l)
            g.Layers[static_cast<std::size_t>(l)].Name = QStringLiteral("L%1").arg(l);
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 3);
        for (const RecordListEntry& e : {entryAt(1, 1, 0, 0, 0), entryAt(1, 3, 0, 0, 1),
                                         entryAt(2, 3, 2, 0, 2), entryAt(1, 1, 1, 0, 3)}) {
            g.RecordStore.Records.AddTail(e);
            // Adding to the list does not widen the extent, and the IC runs take the area to
            // evaluate from it, so the two calls belong together.
            g.RecordStore.widenExtent(e.Record.Latitude, e.Record.Longitude);
        }
        // The trailing slash is part of the value: the tests append file names to it directly.
        folder = g.SiteFolder + QStringLiteral("/Export/");
    }

    QStringList filesWritten() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    TempHome home;
    std::unique_ptr<GlobalDataBlock> data;
    QString folder;
};

/** A list of `n` cell points over `records` (one record each, cycling). */
void fillList(CellPointList& list, int n, int records)
{
    list.startRun();
    for (int i = 0; i < n; ++i)
        list.append({8.0 + i * 1e-6, 50.0, 1 + i % 5, i % records});
}

} // namespace

// Three moments matter. A cancel between two machines leaves complete files, one during the
// evaluation leaves none, because a file is created only after its cells are known, and one during
// the writing leaves a file with its header. That last file counts as written.
TEST_F(IcPathsTest, ACancelStopsTheRunAtTheNextCheckAndKeepsTheFilesAlreadyWritten)
{
    const QString amd11 = QStringLiteral("Abschnitt-01_IC_H2208F(1)_1_amd.vexp");
    const QString amd13 = QStringLiteral("Abschnitt-01_IC_H2208F(3)_1_amd.vexp");
    const QString pmd1 = QStringLiteral("Abschnitt-01_IC_H2208F_1_pmd.vexp");
    struct Case
    {
        const char* legend;
        bool proof;
        std::function<bool(const RecordingProgress&)> when;
        QStringList files;   //!< what the Export folder holds afterwards
        QStringList written; //!< the file sets the run names as written
        QString headerOnly;  //!< a file that was cut off after its header
    };
    // The machine bar shows index + 1: machine 2, the last one, shows 3.
    const auto atMachine2 = [](const RecordingProgress& p) { return p.values[ExportProgress::Machine] >= 3; };
    const auto evaluating = [](const RecordingProgress& p) {
        return p.values[ExportProgress::Evaluation] >= 1;
    };
    const auto writing = [](const RecordingProgress& p) { return p.values[ExportProgress::Output] >= 1; };
    const Case cases[] = {
        {"all data, when the second machine comes up", false, atMachine2, {amd11, amd13}, {amd11, amd13}, {}},
        {"all data, while the first pair is evaluated", false, evaluating, {}, {}, {}},
        {"all data, while the first pair is written", false, writing, {amd11}, {amd11}, amd11},
        {"proof data, when the second machine comes up", true, atMachine2, {pmd1}, {pmd1}, {}},
        {"proof data, while the first machine is evaluated", true, evaluating, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case starts without the Export folder, so the files found afterwards come from its
        // own run, which has to create the folder itself.
        QDir(folder).removeRecursively();
        RecordingProgress progress;
        progress.cancelWhen = c.when;
        const auto result =
            c.proof ? IcExportRun::RunProof(*data, progress, {}) : IcExportRun::RunAll(*data, progress, {});
        EXPECT_TRUE(result.Cancelled);
        EXPECT_TRUE(result.Failed.isEmpty());
        QStringList written;
        for (const QString& path : result.Written)
            written.append(QFileInfo(path).fileName());
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(filesWritten(), c.files);
        if (!c.headerOnly.isEmpty()) {
            const QString t = textAfterMark(readAll(folder + c.headerOnly));
            // ICMV is the last column title. A data line ends in a number, so this ending shows
            // that none followed.
            EXPECT_TRUE(t.endsWith(QStringLiteral(";ICMV\r\n")))
                << "the header and column line, no data line";
        }
    }
}

// A failed set must name the part that failed, keep the earlier set and remove its own parts. The
// three cases reach the failure while lines are written, when the last buffer is flushed, and when
// a part is closed because the next one begins.
TEST_F(IcPathsTest, ADiskThatCannotTakeAPartIsReportedWithThatPart)
{
    // Cell points over the project's records; the lines are much shorter than the file's buffer.
    const RecordSnapshot records = RecordSnapshot::take(*data);
    IcExport::HeaderFields h;
    h.ProjectName = QStringLiteral("Baustelle");
    QDir().mkpath(folder);
    ExportProgress silent;
    // The header is captured by reference, so the PointCount set further down is the one written.
    // It stays at 3000 for the small list too; `head` is taken from the same header, which keeps
    // the computed sizes exact.
    const auto write = [&](const CellPointList& list, int64_t partLimit) {
        return IcExport::WriteFileSet(folder, QStringLiteral("S"), QStringLiteral("M"), 1, h, list, records,
                                      silent, partLimit);
    };

    CellPointList big;
    fillList(big, 3000, records.count());
    h.PointCount = big.count();
    ASSERT_TRUE(write(big, IcExport::DefaultPartLimit).Ok);
    const QString part1 = folder + QStringLiteral("S_IC_M(1)_1_amd.vexp");
    const QByteArray earlier = readAll(part1);
    const auto whole = static_cast<rlim_t>(earlier.size());

    // Five lines in three parts of two, two and one line, each part well inside the buffer.
    CellPointList small;
    fillList(small, 5, records.count());
    const QString head = IcExport::HeaderText(h);
    const QString line = IcExport::DataLine(8.0, 50.0, 1, records.record(0));
    const int64_t headBytes = 2 + 2 * head.size();
    // One byte short of a header and two lines. After the first line a part is below the limit,
    // after the second it is one byte above and is closed, so five lines split into 2, 2 and 1.
    const int64_t smallLimit = headBytes + 2 * (2 * line.size()) - 1;
    // Room for a header and one line. The third part would fit, but the first holds two lines and
    // does not. Its lines sit in the buffer until the part is closed, so the error shows up there
    // and must still be reported for part 1.
    const auto lastPart = static_cast<rlim_t>(headBytes + 2 * line.size());

    struct Case
    {
        const char* legend;
        const CellPointList& list;
        int64_t partLimit;
        rlim_t diskLimit;
    };
    const Case cases[] = {
        {"among the lines", big, IcExport::DefaultPartLimit, whole / 2},
        {"in the last buffered lines", big, IcExport::DefaultPartLimit, whole - 40},
        {"in a part closed for the next one", small, smallLimit, lastPart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        IcExport::WriteResult result;
        {
            FileSizeLimit full(c.diskLimit);
            result = write(c.list, c.partLimit);
        }
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.FailedPath.toStdString(), part1.toStdString())
            << "the user is told which file could not be written";
        EXPECT_FALSE(result.Cancelled);
        EXPECT_EQ(readAll(part1), earlier) << "the earlier file set is kept whole";
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(part1).fileName()})
            << "no part of the failed set and no temporary file is left behind";
    }
}

// A folder cannot be replaced by a file, so the first of the three sets fails whatever rights the
// test runs with. The run goes on and lists the failed path apart from the two that were written.
TEST_F(IcPathsTest, APairThatCannotBeWrittenIsNamedAndTheOthersAreStillWritten)
{
    const QString blocked = folder + QStringLiteral("Abschnitt-01_IC_H2208F(1)_1_amd.vexp");
    QDir().mkpath(blocked); // a folder where the first file set should go
    RecordingProgress progress;
    const auto result = IcExportRun::RunAll(*data, progress, {});
    EXPECT_FALSE(result.Cancelled);
    EXPECT_EQ(result.Failed, QStringList{blocked});
    EXPECT_EQ(result.Written, (QStringList{folder + QStringLiteral("Abschnitt-01_IC_H2208F(3)_1_amd.vexp"),
                                           folder + QStringLiteral("Abschnitt-01_IC_H2209R(3)_1_amd.vexp")}));
}

// --- KML -----------------------------------------------------------------------------------------------

TEST(KmlPathsTest, EveryCharacterXmlReservesOrForbidsIsEscapedOrLeftOut)
{
    // XML 1.0 allows no control characters below a space except tab, CR and LF, so 0x01 and 0x1F
    // are dropped and those three stay. The literal is split because a hex escape takes all hex
    // digits that follow: joined, \x01 and the letter b would be read as one character.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("A&B"), QStringLiteral("A&amp;B")},
        {QStringLiteral("<Süd>"), QStringLiteral("&lt;Süd&gt;")},
        {QStringLiteral("\"Nord\""), QStringLiteral("&quot;Nord&quot;")},
        {QStringLiteral("Peter's"), QStringLiteral("Peter&apos;s")},
        {QStringLiteral("a\x01"
                        "b\x1F"
                        "c"),
         QStringLiteral("abc")},
        {QStringLiteral("a\tb\r\nc"), QStringLiteral("a\tb\r\nc")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KmlExport::EscapeXml(c.in), c.out) << c.in.toStdString();
}

TEST(KmlPathsTest, ADocumentTheDiskCannotTakeMidwayIsReportedAndLeavesTheEarlierFile)
{
    TempHome home;
    auto data = std::make_unique<GlobalDataBlock>();
    GlobalDataBlock& g = *data;
    g.SiteFolder = home.file(QStringLiteral("Baustelle"));
    g.SectionName = QStringLiteral("Abschnitt-01");
    g.LegendPalettes = DefaultLegendPalettes();
    g.MachineCount = 2;
    // Enough cells for a document of several megabytes: it is written out in parts while it is built.
    for (int i = 0; i < 1200; ++i) {
        // The records advance a metre at a time in three columns 3 m apart, each with a 2.1 m
        // drum, so neighbouring columns do not overlap and the number of cells grows with each
        // record.
        const RecordListEntry e = entryAt(1, 1, i * 1.0, (i % 3) * 3.0, i, 2100);
        g.RecordStore.Records.AddTail(e);
        g.RecordStore.widenExtent(e.Record.Latitude, e.Record.Longitude);
    }
    const QString file = home.file(QStringLiteral("out.kml"));
    ASSERT_TRUE(KmlExport::ExportProject(g, file));
    const QByteArray earlier = readAll(file);
    // Guards the premise of the test: above 3 MiB, a limit at half the size is met while the
    // document is still being built, not in a single write at the end.
    ASSERT_GT(earlier.size(), 3 << 20);
    QString failed;
    {
        FileSizeLimit full(static_cast<rlim_t>(earlier.size() / 2));
        EXPECT_FALSE(KmlExport::ExportProject(g, file, &failed));
    }
    EXPECT_EQ(failed, file);
    EXPECT_EQ(readAll(file), earlier);
    // The name pattern picks up temporary files that extend the target's name and ignores whatever
    // else lies in the home folder.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("out.kml*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("out.kml")})
        << "no temporary file is left behind";
}

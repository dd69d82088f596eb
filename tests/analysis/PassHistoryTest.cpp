/*
 * Checks the text written for the roller passes at one measuring point, and the report that
 * repeats such a text for a list of positions. The fixture fills a GlobalDataBlock with one layer,
 * one machine and two records. It hands them to a PassHistory through two callbacks: one answers
 * which records lie at the point, the other stands for the compaction model. Each test chooses its
 * own model callback, either the real library or a lambda that fails, answers a fixed degree or
 * starts a competing thread. The produced text is then compared literally or searched by its
 * labels.
 */
#include "analysis/PassHistory.h"

#include "analysis/PositionList.h"
#include "core/GlobalDataBlock.h"
#include "core/ModelRecord.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLibrary>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using ModelEntry = void (*)(int32_t*);

/** The built compaction model library, loaded by file name as the program loads it. */
ModelEntry modelLibrary()
{
    // The folder comes from the environment variable DORV_TEST_BIN. The object is static because
    // the resolved entry stays in use after this function returns.
    static QLibrary library(qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/libkvmod.so"));
    // Resolved once per process, so a failed load is remembered as null too. Callers have to check
    // the result before calling it.
    static ModelEntry entry = [] {
        return library.load() ? reinterpret_cast<ModelEntry>(library.resolve("DLLModell_stdcall")) : nullptr;
    }();
    return entry;
}

class PassHistoryTest : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<GlobalDataBlock> data = std::make_unique<GlobalDataBlock>();
    std::vector<POSITION> positions; //!< newest first, as the look-up answers
    // One entry per look-up, so its length also tells how often the records were asked for.
    std::vector<int> layersAsked;

    void SetUp() override
    {
        // The library keeps its settings file and call log in the current folder.
        QDir::setCurrent(home.path());
        // Three layers and two machines make index 2 and index 1 valid; the records below refer to
        // exactly these entries.
        data->LayerCount = 3;
        data->Layers[2].Thickness = 40;
        data->Layers[2].CompactionResistance = 60;
        // The model fields carry this degree in tenths: 84.0 is expected as 840 in the first pass.
        data->Layers[2].DegreeAfterPaver = 84.0;
        data->MachineCount = 2;
        data->Machines[1].DrumName = QStringLiteral("4711F");
        data->Machines[1].DrumDiameter = 1200;
        data->Machines[1].AxleLoad = 5200;
        for (int i = 0; i < 2; ++i) {
            RecordListEntry e{};
            // The last two digits lie below the seconds, so adding 100 moves the time on by one
            // second.
            e.Record.Time = 2024030110203000LL + 100 * i; // 10:20:30 and 10:20:31
            e.Record.Schicht = 2;
            e.Record.Maschine = 1;
            // The negative value of the second record exercises the unsigned printing: the text
            // must show -5 as 4294967291.
            e.Record.Temperatur = static_cast<int16_t>(i == 0 ? 1450 : -5);
            e.Record.Geschwindigkeit = 36;
            e.Record.Frequenz = 300;
            e.Record.Amplitude = 80;
            e.Record.ZSW = 523;
            e.Record.RMV = 41;
            e.Record.Bandagenbreite = 2130;
            // Bit 5 is set in both records and is expected back as VOST 1. Bit 0x100 is set in the
            // second record only and is expected as Fahrrichtung 1 in pass 2.
            e.Record.DatenStatus = static_cast<uint16_t>((1 << 5) | (i == 1 ? 0x100 : 0));
            std::lock_guard lock(data->RecordStore.Lock);
            // AddTail appends in time order while the position goes to the front, which gives the
            // newest-first order the history has to turn round.
            positions.insert(positions.begin(), data->RecordStore.Records.AddTail(e));
        }
    }

    // Builds a history whose look-up ignores the coordinates and answers with the fixture's
    // positions as they are at the moment of the call. A test may therefore clear or change them
    // after building the history. The callback captures the fixture, so the history must not
    // outlive the test.
    PassHistory history(std::function<int32_t(ModelRecord&)> model)
    {
        PassHistory h;
        h.RecordsAtPoint = [this](double, double, int layer) {
            layersAsked.push_back(layer);
            return positions;
        };
        h.CallModel = std::move(model);
        return h;
    }

    MeasuringPoint pointOnLayer2() const
    {
        MeasuringPoint p;
        p.RollerValues[MeasuringPoint::RollerLayer] = 2;
        p.RollerValues[18] = 7;
        p.RollerValues[19] = -1;
        return p;
    }
};

// Returns the value behind the given zero-based occurrence of a label. The value must run without
// white space up to CR LF, so a label followed by several words does not count as an occurrence.
// An empty value is a match and gives an empty string, while too few matches give "<missing>",
// which keeps the two cases apart.
QString valueAfter(const QString& text, const QString& label, int occurrence)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("(\\S*)\\r\\n"));
    auto it = re.globalMatch(text);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == occurrence)
            return m.captured(1);
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST_F(PassHistoryTest, PassesRunOldestFirstAndEachStartsFromTheModelsLastAnswer)
{
    ModelEntry entry = modelLibrary();
    ASSERT_NE(entry, nullptr) << "the model library was not built";
    // The library works in place on the field array. Its error number becomes the callback's
    // result, and 0 lets the history go on with the computed degree.
    const QString text = history([entry](ModelRecord& r) {
                             entry(r.Fields);
                             return r[ModelRecord::Fehlernr];
                         }).Text(pointOnLayer2(), *data);
    // A single entry also shows that both passes come from one look-up.
    EXPECT_EQ(layersAsked, std::vector<int>{2}) << "the passes of the point's layer";

    EXPECT_TRUE(text.startsWith(
        QStringLiteral("\t\t\tUeberfahrt Nr.1\r\n\t\t\tDatum 01.03.2024\r\n"
                       "\t\t\tZeit 10:20:30\r\n\t\t\t\t 1 Vorgängewert Verdichtung: 840\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\t\t<Ende>\r\n")));
    EXPECT_EQ(valueAfter(text, QStringLiteral("Zeit "), 1), QStringLiteral("10:20:31"));
    // Pass 2 starts from the answer of pass 1.
    const QString answer =
        text.section(QStringLiteral("Rückgabewert aus DLL: "), 1, 1).section(QLatin1Char(' '), 0, 0);
    // The answer is cut from the text between the first and second return-value labels, up to the
    // first blank. It must exceed the starting 840, otherwise the next check could not tell a
    // carried-over degree from the layer's start value.
    EXPECT_GT(answer.toInt(), 840);
    EXPECT_EQ(valueAfter(text, QStringLiteral(" 1 Vorgängewert Verdichtung: "), 1), answer);
    EXPECT_EQ(valueAfter(text, QStringLiteral(" 2 Überfahrt aktuell: "), 1), QStringLiteral("2"));
    // The record's and the tables' values, unsigned: -5 degrees tenths print as their two's complement.
    EXPECT_EQ(valueAfter(text, QStringLiteral(" 3 Temperatur: "), 1), QStringLiteral("4294967291"));
    EXPECT_EQ(valueAfter(text, QStringLiteral(" 6 VOST (Modus): "), 0), QStringLiteral("1"));
    EXPECT_EQ(valueAfter(text, QStringLiteral(" 8 Fahrrichtung: "), 1), QStringLiteral("1"));
    EXPECT_EQ(valueAfter(text, QStringLiteral("11 Verdichtungswiderstand: "), 0), QStringLiteral("60"));
    EXPECT_EQ(valueAfter(text, QStringLiteral("12 Schichtdicke: "), 0), QStringLiteral("40"));
    EXPECT_EQ(valueAfter(text, QStringLiteral("15 Bandagendurchmesser: "), 0), QStringLiteral("1200"));
    EXPECT_EQ(valueAfter(text, QStringLiteral("17 Verdichtungsklasse: "), 0), QStringLiteral("840"));
    EXPECT_EQ(valueAfter(text, QStringLiteral("19 Sondenwert VG: "), 0), QStringLiteral("7"));
    EXPECT_EQ(valueAfter(text, QStringLiteral("20 Aktueller Modell-VG: "), 0), QStringLiteral("4294967295"));
    EXPECT_NE(valueAfter(text, QStringLiteral("21 DLL-Software-Version: "), 0), QStringLiteral("0"));
    EXPECT_EQ(valueAfter(text, QStringLiteral("22 Walze: "), 0), QStringLiteral("4711F"));
    // valueAfter would accept an empty value here as well; the literal text also proves that the
    // return line follows directly.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t\t\t23 Mischgut: \r\n\t\t\t\tRückgabewert aus DLL: ")));
    EXPECT_EQ(text.count(QStringLiteral("(Fehler:0)")), 2);
}

TEST_F(PassHistoryTest, AFailedCallWritesTheFailureLineAndKeepsThePreviousDegree)
{
    // The first field holds the previous degree. It is recorded before the result is decided, so
    // the failed call is listed too.
    int calls = 0;
    std::vector<int32_t> firstFields;
    const QString text = history([&](ModelRecord& r) {
                             firstFields.push_back(r[0]);
                             if (++calls == 1)
                                 return -1; // no library
                             r[20] = 900;
                             return 0;
                         }).Text(pointOnLayer2(), *data);
    // The second 840 proves the rule: a failed pass does not change the degree the next pass
    // starts from.
    EXPECT_EQ(firstFields, (std::vector<int32_t>{840, 840}));
    EXPECT_EQ(text.count(QStringLiteral("\t\t\t\t Aufruf der DLL-Funktion fehlgeschlagen!\r\n")), 1);
    // The field lines appear for the successful pass only; the failed one has the failure line in
    // their place.
    EXPECT_EQ(text.count(QStringLiteral("Vorgängewert Verdichtung")), 1);

    // Without passes: the end line alone.
    positions.clear();
    // An empty std::function is enough because no pass means no model call; calling it would throw
    // and fail the test.
    EXPECT_EQ(history({}).Text(pointOnLayer2(), *data), QStringLiteral("\t\t<Ende>\r\n"));
}

TEST_F(PassHistoryTest, APositionListBecomesNumberedPointsWithTheirHistories)
{
    // Lines one and two show decimal comma and point, with blank or semicolon between the numbers.
    // "50.1,11.4" and "x 1" give no position, and neither do the blank lines. The last line gives
    // 7 and 8, and its third number is ignored.
    const std::vector<PositionList::Position> parsed =
        PositionList::Parse(u"\r\n  50,123 11,456  \r\n50.123;11.456\r\n50.1,11.4\r\nx 1\r\n\r\n\t7\t8\t9\n");
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].Latitude, 50.123);
    EXPECT_EQ(parsed[0].Longitude, 11.456);
    EXPECT_EQ(parsed[1].Latitude, 50.123);
    EXPECT_EQ(parsed[2].Longitude, 8.0);

    data->ProjectComment = QStringLiteral("Kommentar");
    data->ProjectVersion = QStringLiteral("2.0");
    data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 2);
    // Without records each history shrinks to its end line, so counting end lines counts
    // positions.
    positions.clear();
    // A hundred entries reach past the two-digit padding: the first is Position_01, the last
    // Position_100.
    std::vector<PositionList::Position> many(100, PositionList::Position{1.0, 2.0});
    const QString report = PositionList::Report(many, *data, history({}), 45352.5);
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("[Project]\r\n\tName:\t\tKommentar\r\n[Version]\r\n\tName:\t\t2.0\r\n"
                       "[Vorhandene Positionsdaten]\r\n\t<Geoposition>\r\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("\t\tBezeichnung:\tPosition_01\r\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("\t\tBezeichnung:\tPosition_100\r\n")));
    EXPECT_EQ(report.count(QStringLiteral("\t\t<Ende>\r\n")), 100);
    EXPECT_EQ(layersAsked, std::vector<int>(100, 2)) << "every position in the current layer";
    // With no positions the three headings remain, but no <Geoposition> block is opened.
    EXPECT_EQ(PositionList::Report({}, *data, history({}), 1.0),
              QStringLiteral("[Project]\r\n\tName:\t\tKommentar\r\n[Version]\r\n\tName:\t\t2.0\r\n"
                             "[Vorhandene Positionsdaten]\r\n"));
}

// The serial receiver completes machine entries under the record list's lock while the history is written
// (the editor's report runs while Online): the drum name comes from a copy, never from an entry half written.
TEST_F(PassHistoryTest, TheDrumNameIsNeverReadWhileTheReceiverWritesTheEntry)
{
    // Tells the model callback that the thread holds the lock and has put the half-written name in
    // place.
    std::atomic<bool> locked{false};
    std::thread receiver;
    const QString text = history([&](ModelRecord& r) {
                             // Only the first model call starts the thread; on the second pass it
                             // is already joinable.
                             if (!receiver.joinable()) {
                                 receiver = std::thread([&] {
                                     std::lock_guard lock(data->RecordStore.Lock);
                                     data->Machines[1].DrumName = QStringLiteral("(being written)");
                                     locked.store(true);
                                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                     data->Machines[1].DrumName = QStringLiteral("4712F");
                                 });
                                 // Waiting here makes the rest of the text run while the entry is
                                 // half written. A late read without the lock could find "(being
                                 // written)", and one that waited for the lock would find "4712F";
                                 // both differ from the expected name.
                                 while (!locked.load())
                                     std::this_thread::yield();
                             }
                             r[ModelRecord::VerdOut] = 900;
                             return 0;
                         }).Text(pointOnLayer2(), *data);
    // Must come before the locals go out of scope: the thread refers to them, and destroying a
    // joinable std::thread ends the process.
    receiver.join();
    EXPECT_EQ(valueAfter(text, QStringLiteral("22 Walze: "), 0), QStringLiteral("4711F"));
}

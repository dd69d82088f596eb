// End to end: a started program with a recording job site and a simulated
// meter on a pseudo-terminal. Records arrive in the project file, in the
// online-export file and as painted cells in both map windows.
#include "ViewTestSupport.h"

#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "app/controls/DorvGrafik.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "export/OnlineExport.h"
#include "mapview/MapRenderer.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "platform/TextFiles.h"
#include "project/ProjectFile.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <cmath>
#include <mutex>

using namespace Cmd;
using namespace viewtest;

namespace {

const QString kSettings = QStringLiteral("Settings");

int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0x00FFFFFFu) != 0x00FFFFFFu;
    return n;
}

/** Every sentence of the online-export files in a folder, checked frame by frame. */
QStringList exportedSentences(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*_OE_*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.startsWith("\xFF\xFE")) << "no byte-order mark";
        for (const QString& line :
             platform::fromUtf16Le(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype star = line.lastIndexOf(QLatin1Char('*'));
            if (star < 0 || star != line.size() - 3) {
                ADD_FAILURE() << "not a sentence: " << line.toStdString();
                continue;
            }
            bool ok = false;
            const int sum = line.mid(star + 1).toInt(&ok, 16);
            EXPECT_TRUE(ok && sum == OnlineExport::SentenceChecksum(QStringView(line).left(star)))
                << line.toStdString();
            out << line.left(star);
        }
    }
    return out;
}

} // namespace

class RenderPipelineTest : public ::testing::Test
{
protected:
    TempHome home;
};

TEST_F(RenderPipelineTest, RecordsFromTheMeterReachTheProjectFileTheOnlineExportAndBothWindows)
{
    std::optional<PtyPair> pty;
    openMeterPort(pty, home);
    if (IsSkipped() || HasFatalFailure())
        return;

    // The job site: Project folder with the online-export marker, Settings folder, an export folder.
    const QString site = makeSiteFolders(home);
    ASSERT_FALSE(site.isEmpty());
    QFile marker(site + QStringLiteral("/Project/OnlineExport.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString exportFolder = home.file(QStringLiteral("OnlineExport/"));
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    ASSERT_TRUE(platform::Profile::writeString(kSettings, QStringLiteral("OnlineExport"), exportFolder));

    StartedProgram program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return program.opens == 1; }, 5000));

    // Opening a job site is another part of the program: set the project up the way it leaves it.
    GlobalDataBlock& g = globalData();
    openSection(g, site);
    g.ProjectKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    g.Layers[0].Name = QStringLiteral("default");
    g.MachineCount = 1;
    g.Machines[0].DrumName = QStringLiteral("unbekannt");
    for (int t = 0; t < LegendPalette::Count; ++t) {
        LegendPalette& p = g.LegendPalettes[static_cast<std::size_t>(t)];
        p.WindowType = t;
        p.MinValue = t == 0 ? 1.0f : 0.0f;
        p.MaxValue = t == 0 ? 17.0f : 2000.0f;
        for (uint32_t k = 0; k < 18; ++k)
            p.BackColor[k] = 0x00200000u + 0x0A00u * k + (t == 0 ? 0x40u : 0x90u);
    }
    ASSERT_EQ(WriteProject(g, ProjectFilePath(g), true, true), ProjectWriteResult::Written);
    view->OpenDiagnosticLogs();
    ASSERT_TRUE(view->OnlineExportFile.isOpen());

    // Both windows over the simulator's lanes: passes on the left, ZSW on the right.
    MeterFeed feed(pty->meterSide());
    for (int w = 0; w < 2; ++w) {
        ::windowState(w).WindowType = w == 0 ? WindowTypes::Passes : WindowTypes::Zsw;
        WindowView v = ::windowState(w).View;
        v.ZoomValue = 1000;
        v.CentreLatitude = 50.98 + 20.0 * DegreesLatitudePerMetre;
        v.CentreLongitude = 11.03 + 3.0 / (std::cos(50.98 * RadiansPerDegree) * MetresPerDegreeLatitude);
        view->SetWindowView(w, v, 1);
    }
    view->OnCommand(ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 1) << "recording could not start";
    ASSERT_EQ(sharedRuntime().Online.load(), 1);

    // Records arrive and are painted into both windows.
    ASSERT_TRUE(waitUntil([] { return recordCount() >= 30; }, 30000)) << "records: " << recordCount();
    ASSERT_TRUE(waitUntil(
        [] {
            return inkedPixels(::windowState(0).MemoryBitmap) > 50 &&
                   inkedPixels(::windowState(1).MemoryBitmap) > 50;
        },
        10000));
    const QImage seen = view->Grafik[0]->grab().toImage();
    EXPECT_GT(inkedPixels(seen), 50) << "the canvas shows the painted bitmap";

    view->OnCommand(ID_RECORDING); // stops: the queue drains and the files close
    ASSERT_EQ(sharedRuntime().Recording.load(), 0);
    view->OnCommand(ID_ONLINE);
    ASSERT_TRUE(waitUntil([] { return InsertListe().count() == 0; }, 5000));
    ASSERT_TRUE(waitUntil(
        [] {
            const int n = recordCount();
            return sharedRuntime().PaintedCount[0].load() == n && sharedRuntime().PaintedCount[1].load() == n;
        },
        5000));
    const int records = recordCount();

    // The project file holds every record of the list.
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(g), content));
    EXPECT_EQ(static_cast<int>(content.Records.size()), records);
    EXPECT_GE(content.Machines.size(), 2u) << "the drums were added while recording";

    // The online export: the header once per file, then one sentence per record.
    view->CloseDiagnosticLogs();
    const QStringList sentences = exportedSentences(exportFolder);
    ASSERT_FALSE(sentences.isEmpty());
    EXPECT_TRUE(sentences[0].startsWith(
        QStringLiteral("$POHPR,00112233445566778899AABBCCDDEEFF,Site A,Abschnitt-01,")));
    EXPECT_EQ(sentences.filter(QRegularExpression(QStringLiteral("^\\$POHVE,"))).size(), records);
    EXPECT_EQ(sentences.filter(QRegularExpression(QStringLiteral("^\\$POPAL,"))).size() % 3, 0);

    // Every record left a cell behind in both windows.
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        const GraphicWindowState& s = ::windowState(w);
        int cells = 0;
        for (int y = 0; y < s.RasterHeight; ++y)
            for (int x = 0; x < s.RasterWidth; ++x)
                cells += CellLayer(s, 0, x, y) != 0;
        EXPECT_GT(cells, 50);
    }

    // A zoom rebuilds each map window exactly once, from the first record.
    RenderStats& st = view->Renderer->stats();
    const std::array<int64_t, 2> restarts = {st.Restarts[0].load(), st.Restarts[1].load()};
    const std::array<int64_t, 2> walked = {st.Walked[0].load(), st.Walked[1].load()};
    for (int w = 0; w < 2; ++w) {
        WindowView v = ::windowState(w).View;
        v.ZoomValue = 800;
        view->SetWindowView(w, v, 1);
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return st.Restarts[0].load() > restarts[0] && st.Restarts[1].load() > restarts[1] &&
                   sharedRuntime().PaintedCount[0].load() == records &&
                   sharedRuntime().PaintedCount[1].load() == records;
        },
        5000));
    QTest::qWait(100);
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(st.Restarts[static_cast<std::size_t>(w)].load(), restarts[static_cast<std::size_t>(w)] + 1);
        EXPECT_EQ(st.Walked[static_cast<std::size_t>(w)].load(),
                  walked[static_cast<std::size_t>(w)] + records);
    }
    EXPECT_GT(inkedPixels(::windowState(0).MemoryBitmap), 50);

    program.app.mainFrame()->close();
    EXPECT_EQ(sharedRuntime().RenderEnded.load(), 1);
    // The settings files of the job site were written at the last view change and at the end.
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/Settings/WindowLeft.txt")));
}

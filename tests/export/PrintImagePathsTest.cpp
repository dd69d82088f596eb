// The printout's pictures where they meet trouble: a cover PDF that is damaged, locked or short of the page
// asked for; a project larger than one batch of the record walk; a render thread that keeps the drawing lock;
// page areas with nothing in them.
#include "export/CoverPage.h"
#include "export/PrintWindowImage.h"

#include "ExportTestSupport.h"
#include "support/TempHome.h"

#include "core/FilterSettings.h"
#include "core/LegendPalette.h"
#include "core/SharedRuntimeState.h"
#include "mapview/DisplayFilter.h"
#include "mapview/Histogram.h"
#include "mapview/SectionChart.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <memory>

using namespace exporttest;

namespace {

// True only if the file opens and takes every byte. An empty array also succeeds, 0 of 0 bytes
// written, and leaves the file of length zero that the cover test needs.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

//! A one-page A5 PDF with a black bar across its upper half.
bool writeOnePagePdf(const QString& path)
{
    QPdfWriter writer(path);
    // At 72 dpi without margins one unit is one point, so the A5 page measures about 420 x 595
    // units, the size of the sheet and the paper image in the cover test.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::black);
    return painter.end();
}

//! A PDF protected by a user password (standard security handler, revision 2) that is not the empty one.
QByteArray lockedPdf()
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        // The offset is noted before the object is appended, since the cross-reference table
        // points to its first byte. The length of the list is then also the object's number,
        // counted from 1.
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const QByteArray pad(32, '\x5a');
    // The order of the four objects is fixed: 2 0 R, 3 0 R and the trailer's 4 0 R name them by
    // number, so an object put in between shifts what they point to.
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] >>");
    object("<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + pad.toHex() + "> /U <" + pad.toHex() + "> >>");
    // Taken before the table is appended, because startxref has to give the offset of the word
    // xref itself. The table's 5 entries are the free one and the four objects.
    const qsizetype xref = out.size();
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff> "
           "<00112233445566778899aabbccddeeff>] >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Counts the pixels with a grey value below 128. Pure red has the grey value 87, so a stroke of
// the red pen set in the cover test counts as dark too.
int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// The good file is drawn once at the end with the same sheet and resolution, which shows that the
// refusals before it come from what each case changes.
TEST(PrintImagePathsCoverTest, ACoverPdfThatCannotBeDrawnIsRefusedWithItsNameAndLeavesTheSheetUntouched)
{
    TempHome home;
    const QString good = home.file(QStringLiteral("gut.pdf"));
    ASSERT_TRUE(writeOnePagePdf(good));
    const QString text = home.file(QStringLiteral("text.pdf"));
    ASSERT_TRUE(writeBytes(text, "Deckblatt Ortsumgehung Nord\r\n"));
    const QString cut = home.file(QStringLiteral("abgebrochen.pdf"));
    ASSERT_TRUE(writeBytes(cut, readBytes(good).left(40))); // a copy that broke off after the header
    const QString locked = home.file(QStringLiteral("geschuetzt.pdf"));
    ASSERT_TRUE(writeBytes(locked, lockedPdf()));
    const QString empty = home.file(QStringLiteral("leer.pdf"));
    ASSERT_TRUE(writeBytes(empty, QByteArray()));

    const QRectF sheet(0, 0, 420, 595);
    struct Case
    {
        const char* what;
        QString pdf;
        // Counted from 0, while the message counts from 1: page 1 is reported as page 2, and -1 as
        // page 0.
        int page;
        QRectF sheet;
        double unitsPerInch;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", home.file(QStringLiteral("fehlt.pdf")), 0, sheet, 72.0, "cannot read"},
        {"empty file", empty, 0, sheet, 72.0, "cannot read"},
        {"text, no PDF", text, 0, sheet, 72.0, "cannot read"},
        {"cut short", cut, 0, sheet, 72.0, "cannot read"},
        {"locked by a password", locked, 0, sheet, 72.0, "cannot read"},
        {"no second page", good, 1, sheet, 72.0, "has no page 2"},
        {"page before the first", good, -1, sheet, 72.0, "has no page 0"},
        {"no sheet", good, 0, QRectF(), 72.0, "is empty"},
        {"no resolution", good, 0, sheet, 0.0, "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage paper(420, 595, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        // A pen unlike the default black shows whether the painter's state is put back after a
        // refusal.
        painter.setPen(Qt::red);
        QString error;
        EXPECT_FALSE(DrawPdfPage(painter, c.pdf, c.page, c.sheet, c.unitsPerInch, &error));
        EXPECT_TRUE(error.contains(c.pdf)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
        EXPECT_EQ(painter.pen().color(), QColor(Qt::red)) << "the painter is as it was";
        EXPECT_FALSE(painter.hasClipping());
        EXPECT_FALSE(DrawPdfPage(painter, c.pdf, c.page, c.sheet, c.unitsPerInch))
            << "also without a place for the reason";
        painter.end();
        EXPECT_EQ(darkPixels(paper), 0) << "nothing drawn";
    }

    // The readable file fills the sheet: its upper half black, the lower half white.
    QImage paper(420, 595, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        QString error;
        ASSERT_TRUE(DrawPdfPage(painter, good, 0, sheet, 72.0, &error)) << error.toStdString();
    }
    // The edge lies at row 297, half of 595. Rows 100 and 500 keep well clear of it, and the wide
    // grey limits allow for smoothing.
    EXPECT_LT(qGray(paper.pixel(210, 100)), 64);
    EXPECT_GT(qGray(paper.pixel(210, 500)), 192);
}

// A project with one machine and no records yet, and a request for a map picture. A test appends
// its records, renders, and then looks up colours by ground position.
class PrintImagePathsTest : public ::testing::Test
{
protected:
    std::unique_ptr<GlobalDataBlock> data = std::make_unique<GlobalDataBlock>();
    FilterSettings filter;
    PrintImageRequest request;

    void SetUp() override
    {
        GlobalDataBlock& g = *data;
        g.LegendPalettes = DefaultLegendPalettes();
        g.MachineCount = 1;
        g.LayerCount = 2;
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        // 0.2 m x 0.08 m of paper at 1:500: 100 m x 40 m of ground, 20 picture pixels per metre.
        request.WindowType = WindowTypes::Passes;
        request.View.Rotation = NorthUpRotation;
        request.Scale = 500;
        request.Width = 2000;
        request.Height = 800;
        request.UnitsPerMetre = 10000.0;
        // The centre lies 8 m north and 48 m east of the base point, so the picture covers -12 to
        // 28 m north and -2 to 98 m east. Positions passed to at() have to stay within this.
        request.CentreLatitude = kBaseLatitude + 8.0 * DegreesLatitudePerMetre;
        request.CentreLongitude = kBaseLongitude + 48.0 / metresPerDegreeLongitude();
    }

    // Links a record into the list and its machine's row, then runs the record step on it.
    // NewestRecord is overwritten without comparing times, so records have to be appended in
    // rising order of time.
    void append(RecordListEntry e)
    {
        GlobalDataBlock& g = *data;
        MachineRow& row = g.MachineRows[e.Record.Maschine];
        const POSITION pos = g.RecordStore.Records.AddTail(e);
        g.RecordStore.Records.GetAt(pos).MachinePosition = row.PositionList.AddTail(pos);
        row.LastInsertedNode = pos;
        row.NewestRecord = e.Record;
        EndWerteUmrechnen(g, filter, {&pos, 1});
    }

    //! The picture's colour `north` and `east` metres from 50°N 8°E.
    QRgb at(const PrintImage& picture, double north, double east) const
    {
        // Built from the same request with its corner at 0,0, so the pixel counts from the
        // picture's corner. Dividing by Divisor turns the request's pixels into those of a reduced
        // image.
        const auto page = PageTransformState(request, QPoint(0, 0));
        const QPoint p = LatLonToPixel(*page, kBaseLongitude + east / metresPerDegreeLongitude(),
                                       kBaseLatitude + north * DegreesLatitudePerMetre);
        return picture.Image.pixel(p / picture.Divisor) & 0xFFFFFF;
    }
};

TEST_F(PrintImagePathsTest, AProjectOfManyBatchesOfRecordsIsPaintedToItsLastRecord)
{
    // Three clusters 40 m apart, each as many records as the record walk paints under one hold of the lock
    // (the last one fewer): a walk that lost its place between batches leaves a cluster white.
    constexpr int kBatch = 8192;
    // 20000 records: two full clusters and one of 3616. kBatch has to equal the batch size of the
    // record walk, otherwise the clusters no longer begin where a batch begins.
    constexpr int kRecords = 2 * kBatch + 3616;
    for (int i = 0; i < kRecords; ++i) {
        const int cluster = i / kBatch;
        // In a cluster 64 records stand 0.25 m apart in a row, and the rows 0.125 m apart. A full
        // cluster has 128 rows up to 15.875 m north; the last one ends in row 56 at 7 m, which
        // leaves 12 m north empty there.
        const int j = i % kBatch;
        append(entryAt(0, 1, (j / 64) * 0.125, cluster * 40.0 + (j % 64) * 0.25, i, 2000));
    }
    const PrintImage picture = RenderMapPrintImage(*data, request, PrintImageHooks{});
    ASSERT_FALSE(picture.Image.isNull());
    EXPECT_EQ(picture.Divisor, 1);
    const QRgb white = 0xFFFFFF;
    EXPECT_NE(at(picture, 3.0, 8.0), white) << "the first batch";
    EXPECT_NE(at(picture, 3.0, 48.0), white) << "the second batch";
    EXPECT_NE(at(picture, 3.0, 88.0), white) << "the third batch";
    EXPECT_NE(at(picture, 6.5, 95.0), white) << "the last record's place";
    EXPECT_EQ(at(picture, 3.0, 28.0), white) << "between the clusters";
    EXPECT_EQ(at(picture, 12.0, 88.0), white) << "north of the short last cluster";
}

TEST_F(PrintImagePathsTest, WhileTheRenderThreadKeepsTheDrawingLockThePageHasTheRecordsWithoutBackground)
{
    // Ten rows of 40 records, 0 to 4.5 m north and 40 to 59.5 m east: the probe at 2 m, 50 m hits
    // them, the one at 20 m, 10 m does not.
    for (int i = 0; i < 400; ++i)
        append(entryAt(0, 1, (i / 40) * 0.5, 40.0 + (i % 40) * 0.5, i, 2000));
    const uint32_t green = 0x00C000;
    PrintImageHooks hooks;
    hooks.DrawBackgroundMaps = [green](int, GraphicWindowState& s) {
        std::fill(s.DibPixels.begin(), s.DibPixels.end(), green);
        return true;
    };

    const PrintImage free = RenderMapPrintImage(*data, request, hooks);
    ASSERT_FALSE(free.Image.isNull());
    EXPECT_EQ(at(free, 20.0, 10.0), green) << "the background map beside the records";
    const QRgb record = at(free, 2.0, 50.0);
    EXPECT_NE(record, green);
    EXPECT_NE(record, 0xFFFFFFu);

    PrintImage busy;
    {
        // The test takes the lock itself, in place of a second thread. It has to be held before
        // rendering starts, and the end of the block releases it again for later tests.
        DrawingLockGuard renderThread(sharedRuntime(), 1);
        ASSERT_TRUE(renderThread.owns());
        busy = RenderMapPrintImage(*data, request, hooks);
    }
    ASSERT_FALSE(busy.Image.isNull()) << "the page is still printed";
    EXPECT_EQ(at(busy, 20.0, 10.0), 0xFFFFFFu) << "without the background map";
    EXPECT_EQ(at(busy, 2.0, 50.0), record) << "with the records";
}

TEST_F(PrintImagePathsTest, APageAreaWithoutSizeOrResolutionGivesNoPicture)
{
    // With a record present, an empty picture cannot be put down to an empty project.
    append(entryAt(0, 1, 0.0, 40.0, 0, 2000));
    const SectionData section;
    const SectionChartStyle style;
    const HistogramBlock histogram;
    struct Case
    {
        const char* what;
        int width, height;
        double unitsPerMetre;
    };
    for (const Case& c : {Case{"no width", 0, 800, 10000.0}, Case{"negative height", 2000, -5, 10000.0},
                          Case{"no resolution", 2000, 800, 0.0}}) {
        SCOPED_TRACE(c.what);
        PrintImageRequest r = request;
        r.Width = c.width;
        r.Height = c.height;
        r.UnitsPerMetre = c.unitsPerMetre;
        EXPECT_TRUE(RenderMapPrintImage(*data, r, PrintImageHooks{}).Image.isNull());
        // The charts are asked only about a bad size; for a zero resolution this test makes no
        // statement about them.
        if (c.width <= 0 || c.height <= 0) {
            r.WindowType = WindowTypes::SectionChart;
            EXPECT_TRUE(RenderSectionChartPrintImage(r, section, style).Image.isNull());
            r.WindowType = WindowTypes::Histogram;
            EXPECT_TRUE(RenderHistogramPrintImage(*data, r, histogram).Image.isNull());
        }
    }
}

} // namespace

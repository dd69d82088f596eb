// Files from outside that are far larger than any real one of their kind (damaged, hostile, or a file
// that only claims a size) are refused before they are taken into memory or copied.
#include "GeolineTestSupport.h"
#include "support/TempHome.h"

#include "core/GraphicWindowState.h"
#include "planning/Geoline.h"
#include "planning/GeolineImport.h"
#include "planning/GeolineSet.h"
#include "planning/MapGeoreference.h"
#include "planning/MapImport.h"
#include "planning/PlanningFiles.h"
#include "platform/TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// 64 GiB. The operand has to be 64 bits wide before the shift, since 64 << 30 overflows a 32-bit
// int.
constexpr qint64 kGigabytes = qint64{64} << 30;

// `head`, then blank lines up to `size` bytes, or a hole of zeros that takes no room when it is huge.
bool writePadded(const QString& path, const QByteArray& head, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(head) != head.size())
        return false;
    // Up to one byte past the settings limit the padding is really written, so such a file is text
    // to its end. Above that only the head is written and resize() sets the length, which spares
    // the test from writing 64 GiB.
    if (size <= platform::MaxSettingsFileBytes + 1) {
        const QByteArray blanks(size - head.size(), '\n');
        if (f.write(blanks) != blanks.size())
            return false;
    }
    // Brings the file to exactly size bytes; one already padded above keeps its length.
    return f.resize(size);
}

// Real station lines at the front, so a reader that took in just the start of an oversized file
// would return text and fail the test.
const QByteArray kStations = "1 11.0 50.0 100\r\n2 11.00001 50.0 100\r\n3 11.0 50.0001 101\r\n";

} // namespace

TEST(PlanningFileBoundsTest, AGeolineLargerThanAnyRealOneReadsAsNoText)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("Achse.hgl"));
    // At its true size the file reads back unchanged, which shows that the empty text below comes
    // from the size and not from the path or the content.
    ASSERT_TRUE(writePadded(path, kStations, kStations.size()));
    EXPECT_EQ(ReadGeolineText(path), QString::fromLatin1(kStations));
    for (const qint64 size : {platform::MaxLineFileBytes + 1, kGigabytes}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(writePadded(path, kStations, size));
        EXPECT_TRUE(ReadGeolineText(path).isEmpty());
    }
}

TEST(PlanningFileBoundsTest, DescriptionsLargerThanAnyRealOneAreNotRead)
{
    TempHome home;
    const QString base = home.file(QStringLiteral("Bild"));
    MapGeoreference geo;
    geo.BaseX = 17;
    ASSERT_TRUE(WriteMapHeader(base, geo));
    const QByteArray map = FormatMapHeader(geo);
    GeolineDescription line;
    line.Path = home.file(QStringLiteral("Achse"));
    line.EastShift = 4;
    ASSERT_TRUE(WriteGeolineHeaderFile(line));
    QFile hdr(line.Path + QStringLiteral(".hdr"));
    ASSERT_TRUE(hdr.open(QIODevice::ReadOnly));
    // The raw bytes of a properly written description become the head of the oversized one: a
    // reader that parsed only the start would report an EastShift of 4.
    const QByteArray geoline = hdr.readAll();
    hdr.close();

    for (const qint64 size : {platform::MaxSettingsFileBytes + 1, kGigabytes}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(writePadded(base + QStringLiteral(".hdr"), map, size));
        MapGeoreference read;
        // Three values tell the outcomes apart: 17 stands in the file, 99 is set beforehand, and
        // the default is expected. A refused read must reset the structure instead of leaving the
        // 99 in it.
        read.BaseX = 99;
        EXPECT_EQ(ReadMapHeader(base, read), 0);
        EXPECT_EQ(read, MapGeoreference{});

        ASSERT_TRUE(writePadded(line.Path + QStringLiteral(".hdr"), geoline, size));
        GeolineDescription back;
        back.Path = line.Path;
        back.EastShift = 9;
        EXPECT_FALSE(ReadGeolineHeaderFile(back));
        EXPECT_EQ(back.EastShift, GeolineDescription{}.EastShift) << "the defaults";
    }
}

TEST(PlanningFileBoundsTest, AHugeChosenFileIsNeitherImportedAsAMapNorAsAGeoline)
{
    TempHome home;
    const QString library = home.file(QStringLiteral("Lib/"));
    ASSERT_TRUE(QDir().mkpath(library));
    const QString chosen = home.file(QStringLiteral("gross.bmp"));

    for (const qint64 size : {platform::MaxLineFileBytes + 1, kGigabytes}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(writePadded(chosen, kStations, size));
        GeolineImport work(library);
        work.SetSource(chosen);
        work.SetTargetName(QStringLiteral("Gross"));
        EXPECT_FALSE(work.Import());
    }
    // The two signature bytes of a BMP, then a hole of zeros. The path is the one used above;
    // writePadded truncates what was there.
    ASSERT_TRUE(writePadded(chosen, "BM", kGigabytes));
    WindowView view;
    view.ZoomValue = 1000;
    EXPECT_FALSE(MapImport::ImportBitmapFile(chosen, library, view, 800, 600, 4000.0));
    EXPECT_TRUE(QDir(library).entryList(QDir::Files).isEmpty());
}

TEST(PlanningFileBoundsTest, AGeolineDescriptionThatCannotBeReadIsNeverReplacedByTheDefaults)
{
    // A description too large to be taken in, the geoline's placement at its start: loading the geoline
    // and the chooser's OK do not know what it holds, so they leave it as it is rather than write the
    // defaults over it.
    TempHome home;
    const QString site = home.file(QStringLiteral("Baustelle"));
    const QString folder = PlanningFiles::SiteLinesFolder(site);
    ASSERT_TRUE(QDir().mkpath(folder));
    GeolineDescription placed;
    placed.Path = folder + QStringLiteral("Achse");
    placed.EastShift = 12.5;
    placed.Rotation = 0.25;
    ASSERT_TRUE(WriteGeolineHeaderFile(placed));
    QFile hdr(placed.Path + QStringLiteral(".hdr"));
    ASSERT_TRUE(hdr.open(QIODevice::ReadOnly));
    const QByteArray head = hdr.readAll();
    hdr.close();
    // One byte over the limit, with the placement of 12.5 and 0.25 at the front. Defaults written
    // over it would make the file shorter, so comparing sizes is enough to notice a replacement.
    const qint64 size = platform::MaxSettingsFileBytes + 1;
    ASSERT_TRUE(writePadded(placed.Path + QStringLiteral(".hdr"), head, size));
    const QString text = geolinetest::stationText({{0, 0}, {1.5, 0}, {3, 0}});
    QFile data(placed.Path + QStringLiteral(".hgl"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly) && data.write(text.toLatin1()) > 0);
    data.close();

    GeolineSet set(geolinetest::identityEnvironment());
    // The geoline is still added: a description that cannot be read does not stop the load.
    ASSERT_EQ(set.ParseGeoline(text, placed.Path + QStringLiteral(".hgl")).Added, 1);
    EXPECT_EQ(QFileInfo(placed.Path + QStringLiteral(".hdr")).size(), size) << "replaced at the load";

    // Laid out afresh, so the chooser's step starts from a known file whatever the load did to it.
    ASSERT_TRUE(writePadded(placed.Path + QStringLiteral(".hdr"), head, size));
    PlanningFileLists lists(QStringLiteral(".hgl"), home.file(QStringLiteral("Lines/")), site,
                            [](const QString&, const QString&) { return false; });
    lists.FillLists();
    ASSERT_EQ(lists.inserted().size(), 1u);
    // The toggle acts on the current entry, here the only inserted geoline, so the lists have to
    // be filled first. AcceptChecks() then returns the names whose descriptions it did not write.
    lists.ToggleCurrentCheck();
    EXPECT_EQ(lists.AcceptChecks(), QStringList{QStringLiteral("Achse")}) << "not written, and told";
    EXPECT_EQ(QFileInfo(placed.Path + QStringLiteral(".hdr")).size(), size) << "replaced by the chooser";

    // Keeping the edits of the geolines writes the others and names this one as not written.
    const QString other = folder + QStringLiteral("Rand");
    ASSERT_EQ(set.ParseGeoline(text, other + QStringLiteral(".hgl")).Added, 1);
    // The geoline added last is the current one, so the shift goes to Rand and not to Achse.
    set.MoveCurrent(2.0, 0.0);
    // One description that cannot be written must not hold up the others. The result holds the
    // path without its extension, where AcceptChecks() gave the bare name.
    EXPECT_EQ(set.KeepOrRestore(true), QStringList{placed.Path});
    EXPECT_EQ(QFileInfo(placed.Path + QStringLiteral(".hdr")).size(), size) << "replaced when kept";
    // Read back from disk into a fresh structure, so the 2.0 can only come from the file that was
    // just kept.
    GeolineDescription rand;
    rand.Path = other;
    ASSERT_TRUE(ReadGeolineHeaderFile(rand));
    EXPECT_DOUBLE_EQ(rand.EastShift, 2.0);
}

/*
 * Exercises the German plain text that ProjectInformationText builds from a data block, a filter
 * and a flag for visible bars. The fixture fills one earthwork project; the tests change some of
 * its fields and build the text anew through text(). Expectations pin the start, the end or single
 * fragments, with their tabs and CRLF line ends. The filter tests rely on the filter block being
 * the last part of the text, and the last test builds the page while another writer completes a
 * machine entry.
 */
#include "export/ProjectInfoPage.h"

#include "ExportTestSupport.h"
#include "support/ReceiverWriting.h"
#include "support/TempHome.h"

#include "core/FilterSettings.h"
#include "core/GlobalDataBlock.h"
#include "texts/Dictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// GoogleTest creates a new fixture for each test, so changes to data and filter do not carry over.
// Within one test they do, and later checks see earlier edits.
class ProjectInfoPageTest : public ::testing::Test
{
protected:
    // Constness does not pass through unique_ptr, so the const method text() still hands on a
    // modifiable block, while filter is const there.
    std::unique_ptr<GlobalDataBlock> data = std::make_unique<GlobalDataBlock>();
    FilterSettings filter;

    void SetUp() override
    {
        LoadDictionary(QString());
        GlobalDataBlock& g = *data;
        // The page shows just the last path component, here "B96 Ortsumgehung".
        g.SiteFolder = QStringLiteral("/daten/Projekte/B96 Ortsumgehung");
        g.SectionName = QStringLiteral("Los 2");
        // The count includes slot 0, which stays unnamed: 3 covers slots 0 to 2, and the filter
        // test sees slot 0 as an entry with an empty name.
        g.LayerCount = 3;
        g.Layers[1].Name = QStringLiteral("Frostschutz");
        g.Layers[1].SoilType = QStringLiteral("Kies");
        g.Layers[1].Thickness = 300;
        g.Layers[2].Name = QStringLiteral("Binder");
        // Selects Layers[1], so the name, soil type and thickness on the page come from
        // Frostschutz and not from Binder.
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        // Lengths are stored in millimetres and shown in the medium length unit: 250 becomes
        // 0.250000 m, and the tile size of 300 becomes 0.300000 m.
        g.SettingSlots.setFloat(ProjectSettings::MinPathDifference, 250.0f);
        g.SettingSlots.setInt(ProjectSettings::IcTileSize, 300);
        g.UnitTexts.MediumLength = QStringLiteral("m");
        g.MachineCount = 2;
        g.Machines[1].DrumName = QStringLiteral("4711F");
        g.Machines[1].VehicleType = QStringLiteral("Walze 12 t");
    }

    QString text(bool barsShown = true) const { return ProjectInformationText(*data, filter, barsShown); }
};

TEST_F(ProjectInfoPageTest, SiteSectionAndLayerOfAnEarthworkProject)
{
    data->ProjectComment = QStringLiteral("Nachtbaustelle");
    data->Layers[1].Comment = QStringLiteral("zweite Lage");
    const QString t = text();
    // The project comment and the layer comment go in brackets behind their names. Without a
    // calibration title a row of dashes takes its place.
    EXPECT_TRUE(t.startsWith(QStringLiteral("Baustelle:\r\n  B96 Ortsumgehung (Nachtbaustelle)\r\n  Los 2\r\n"
                                            "  Frostschutz (zweite Lage)\r\n\tBodenart:\tKies\r\n"
                                            "\tSchichtdicke:\t300 mm\r\n\tKalibrierung:\t-------------\r\n")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Projektart:\r\n\tErdbau")));
    EXPECT_TRUE(t.contains(QStringLiteral("\tmin. Wegdifferenz = 0.250000 m;\r\n\tVibration = 0;")));
    EXPECT_TRUE(t.contains(QStringLiteral("\tKachelzellengröße = 0.300000 m;")));
    // FilterActive is still at its default here, so the text stops at this line although the bars
    // count as shown.
    EXPECT_TRUE(t.endsWith(QStringLiteral("\r\nFiltereinstellungen = 0;"))) << t.toStdString();

    data->Layers[1].CalibrationTitle = QStringLiteral("Frostschutz_Platte");
    EXPECT_TRUE(text().contains(QStringLiteral("\tKalibrierung:\tFrostschutz_Platte\r\n")));
    // A site folder without a slash is used whole as the site name.
    data->SiteFolder = QStringLiteral("Baustelle ohne Ordner");
    EXPECT_TRUE(text().startsWith(QStringLiteral("Baustelle:\r\n  Baustelle ohne Ordner (")));
}

TEST_F(ProjectInfoPageTest, AsphaltLayersShowTheirCompactionResistanceClass)
{
    data->SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    data->Layers[1].DegreeAfterPaver = 84.0;
    // Values on both sides of the two limits: 32 is the last "gering", 33 and 66 enclose "mittel",
    // and 67 is the first "hoch".
    const std::pair<int, const char*> cases[] = {
        {32, "gering"}, {33, "mittel"}, {66, "mittel"}, {67, "hoch"}};
    for (const auto& [setting, rank] : cases) {
        SCOPED_TRACE(setting);
        data->Layers[1].CompactionResistance = setting;
        const QString t = text();
        EXPECT_TRUE(t.contains(QStringLiteral("\tVerdichtungswiderstand\t%1 (%2)\r\n")
                                   .arg(setting)
                                   .arg(QString::fromLatin1(rank))))
            << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("\tVerdichtungsgrad nach Fertiger:\t84.00 %")));
        EXPECT_TRUE(t.contains(QStringLiteral("Projektart:\r\n\tAsphalt")));
        // The calibration line belongs to earthwork projects; with the asphalt flag set it
        // disappears altogether instead of showing dashes.
        EXPECT_FALSE(t.contains(QStringLiteral("Kalibrierung")));
    }
}

TEST_F(ProjectInfoPageTest, LengthsInFeetWithUsUnits)
{
    // The flag drives the conversion and UnitTexts supplies the label, so both must be set
    // together: 250 mm is 0.25 m, and 0.25 / 0.3048 gives 0.820210 ft.
    data->UnitFlags.Length = 1;
    data->UnitTexts.MediumLength = QStringLiteral("ft");
    EXPECT_TRUE(text().contains(QStringLiteral("min. Wegdifferenz = 0.820210 ft;")));
}

TEST_F(ProjectInfoPageTest, TheFilterIsListedOnlyWhileItIsInEffect)
{
    filter.FilterActive = 1;
    filter.LayerShown = {1, 1}; // shorter than the layer table: layer 2 is not listed
    // Flags are matched by machine index: slot 0 is hidden, slot 1 is listed as drum name and
    // vehicle type.
    filter.MachineShown = {0, 1};
    filter.VibrationShown = {1, 0, 1, 0};
    filter.VibrationShownMode0 = 1;
    // Temperatures are rounded to whole degrees, 80.4 to 80 and 160.6 to 161, while altitudes keep
    // one decimal, 101.24 becoming 101.2.
    filter.TemperatureFrom = 80.4f;
    filter.TemperatureTo = 160.6f;
    filter.AltitudeFrom = 101.24f;
    filter.AltitudeTo = 120.0f;
    filter.TimeFrom = platform::OleDateTime(2024, 5, 2, 6, 30, 0);
    filter.TimeTo = platform::OleDateTime(2024, 5, 3, 18, 5, 9);
    EXPECT_TRUE(text(false).endsWith(QStringLiteral("Filtereinstellungen = 0;")))
        << "bars hidden: not in effect";

    const QString t = text(true);
    const qsizetype at = t.indexOf(QStringLiteral("Filtereinstellungen = 1;"));
    // indexOf gives -1 for a missing line, so the test stops here before using it as a position.
    ASSERT_GE(at, 0) << t.toStdString();
    // Compares everything up to the end of the text, so an additional line after the period would
    // fail too.
    EXPECT_EQ(t.mid(at).toStdString(),
              QStringLiteral("Filtereinstellungen = 1;\r\n"
                             "  Schichten:\r\n\tEinblenden : \r\n\tEinblenden : Frostschutz\r\n"
                             "  Maschinen:\r\n\tEinblenden : 4711F - Walze 12 t\r\n"
                             "  Verdichtungsmodus:\r\n\tBetrieb mit Vibration\r\n"
                             "\tBetrieb statisch mit Stahlbandage\r\n\tBetrieb ohne VM-Auswertung\r\n"
                             "  Temperatur:\r\n\t80 .. 161\r\n"
                             "  Höhe:\r\n\t101.2 .. 120.0\r\n"
                             "  Zeitraum:\r\n\t02.05.2024 06:30:00 .. 03.05.2024 18:05:09")
                  .toStdString());
}

TEST_F(ProjectInfoPageTest, AFilterEndWithoutAValidTimePrintsAsAnOpenEnd)
{
    filter.FilterActive = 1;
    const platform::OleDateTime valid(2024, 5, 2, 6, 30, 0);
    // Month 13 makes this time invalid; the assertion below secures that premise for the cases.
    const platform::OleDateTime invalid(2024, 13, 1, 0, 0, 0);
    ASSERT_FALSE(invalid.isValid());
    const struct
    {
        const char* legend;
        platform::OleDateTime from, to;
        const char* period;
    } cases[] = {
        {"open end", valid, invalid, "\t02.05.2024 06:30:00 .. "},
        {"open start", invalid, valid, "\t .. 02.05.2024 06:30:00"},
        {"both open", invalid, invalid, "\t .. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        filter.TimeFrom = c.from;
        filter.TimeTo = c.to;
        const QString t = text(true);
        // An invalid side prints as nothing, but the separator stays with both its blanks, so an
        // open end leaves a trailing blank.
        EXPECT_TRUE(t.endsWith(QStringLiteral("  Zeitraum:\r\n") + QString::fromLatin1(c.period)))
            << t.toStdString();
    }
}

TEST_F(ProjectInfoPageTest, TheFilterNamesADrumAsTheReceiverLeavesIt)
{
    // The serial receiver completes a drum's entry under the record list's lock; the page must not read the
    // name half way through that.
    filter.FilterActive = 1;
    filter.MachineShown = {0, 1};
    std::optional<testsupport::ReceiverWriting> receiver;
    // The fixture named this drum 4711F, so finding 4712F proves that the page took the completed
    // entry and not the earlier one.
    receiver.emplace(*data, &MachineEntry::DrumName, QStringLiteral("4712F"));
    const QString t = text();
    // Ends the writer before the check; t was already built and no longer depends on it.
    receiver.reset();
    EXPECT_TRUE(t.contains(QStringLiteral("\tEinblenden : 4712F - Walze 12 t"))) << t.toStdString();
}

} // namespace

/*
 * Checks the sentences OnlineExport produces and the files it writes them to. The first tests call
 * the sentence functions directly on a made-up project and compare single comma-separated fields.
 * The fixture tests then send records through WriteRecord into an open OnlineExportFile, which
 * puts the header sentences in front of a file's first record and moves on to another file after
 * 101 records. Those files are UTF-16LE without a byte-order mark, so they are decoded and each
 * sentence's frame and checksum is verified before its content is looked at.
 */
#include "export/OnlineExport.h"

#include "core/GlobalDataBlock.h"
#include "core/MeasurementRecord.h"
#include "core/OnlineExportFile.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// Each palette gets limits derived from its index, i and i + 16.5, so a limit found in a sentence
// tells which palette it came from: 10 and 175 in tenths can only be palette 1.
std::unique_ptr<GlobalDataBlock> makeProject()
{
    auto d = std::make_unique<GlobalDataBlock>();
    d->SiteFolder = QStringLiteral("/data/Sites/B 27");
    d->SectionName = QStringLiteral("Abschnitt-01");
    d->ProjectKey = kKey;
    d->MachineCount = 2;
    // Index 1 is what makeRecord puts into Maschine and Schicht, so the drum name and the layer
    // name below are the ones a record sentence shows.
    d->Machines[1].DrumName = QStringLiteral("4711F");
    d->LayerCount = 2;
    d->Layers[0].Name = QStringLiteral("default");
    d->Layers[1].Name = QStringLiteral("Deck");
    for (std::size_t i = 0; i < d->LegendPalettes.size(); ++i) {
        LegendPalette& p = d->LegendPalettes[i];
        p.WindowType = static_cast<int32_t>(i);
        p.MinValue = static_cast<float>(i);
        p.MaxValue = static_cast<float>(i) + 16.5f;
        for (int k = 0; k < 18; ++k) {
            p.BackColor[k] = 0x00FFFFFFu;
            p.TextColor[k] = 0x00000000u;
        }
    }
    // Palette colours are 0x00BBGGRR, so the low byte is red. One cell unlike the white rest shows
    // whether the channels are swapped on the way out.
    d->LegendPalettes[1].BackColor[0] = 0x000000FFu; // red
    d->SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    d->SettingSlots.setInt(ProjectSettings::HalvePassCount, 0);
    return d;
}

// The second is the only part callers vary; it has to stay within 0 to 59 to be a valid time.
MeasurementRecord makeRecord(int second = 9)
{
    MeasurementRecord r{};
    // Day, month, year, then hour, minute, second and hundredths: sent as 05.03.21 and
    // 07:08:09.10.
    r.Time = EncodeRecordTime(5, 3, 2021, 7, 8, second, 10);
    r.Latitude = 50.98;
    r.Longitude = 11.03;
    r.Altitude = 302.5f;
    // Sent in decimal: 0x0224 = 512 + 32 + 4 = 548. QlmStatus below goes out in hexadecimal
    // instead, as A0.
    r.DatenStatus = 0x0224;
    r.Maschine = 1;
    r.Bodenart = 0;
    r.Schicht = 1;
    r.ZSW = 450;
    r.Temperatur = -12;
    r.QlmStatus = 0xA0;
    return r;
}

// A file that cannot be opened gives an empty text, which shows up in the callers as a wrong
// sentence count.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return platform::fromUtf16Le(f.readAll());
}

/** Splits a file's text into sentences and checks each frame: "$...*HH\r\n" with a matching checksum. */
QStringList sentencesOf(const QString& text)
{
    QStringList out;
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Searches from the end, so a star inside a name is not taken for the one before the
        // checksum. Two digits must follow it, which puts it at size - 3.
        const qsizetype star = line.lastIndexOf(QLatin1Char('*'));
        EXPECT_TRUE(line.startsWith(QLatin1Char('$')) && star > 0 && star == line.size() - 3)
            << line.toStdString();
        // The body keeps its dollar sign, since SentenceChecksum expects it and leaves it out of
        // the sum.
        const QString body = line.left(star);
        bool ok = false;
        const int sum = line.mid(star + 1).toInt(&ok, 16);
        EXPECT_TRUE(ok);
        EXPECT_EQ(sum, OnlineExport::SentenceChecksum(body)) << line.toStdString();
        out << body;
    }
    return out;
}

} // namespace

TEST(OnlineExportTest, ChecksumCoversBothBytesOfEveryCharacterAfterTheDollar)
{
    // The high byte of a plain letter is 0 and does not change the XOR, so the sum of one letter
    // is its own code.
    EXPECT_EQ(OnlineExport::SentenceChecksum(u"$A"), 0x41);
    EXPECT_EQ(OnlineExport::WithChecksum(u"$A"), QStringLiteral("$A*41\r\n"));
    EXPECT_EQ(OnlineExport::SentenceChecksum(u"$AB"), 0x41 ^ 0x42);
    // U+20AC: bytes AC 20, both enter the sum.
    EXPECT_EQ(OnlineExport::SentenceChecksum(u"$\u20AC"), 0xAC ^ 0x20);
    // Nothing follows the dollar, so the sum is 0, and it is still written with two digits.
    EXPECT_EQ(OnlineExport::WithChecksum(u"$"), QStringLiteral("$*00\r\n"));
}

TEST(OnlineExportTest, HeaderSentencesCarryKeyNamesPalettesAndFlags)
{
    auto d = makeProject();
    // End value 3 moves the temperature palette from its default 10 to 10 + 3 = 13, whose lower
    // limit 13 appears as 130 in the TMP sentence.
    d->AlternativeValues[3].Source = 5; // temperature feeds end value 3
    const QStringList h = OnlineExport::HeaderSentences(*d, QStringLiteral("DORV-Kunde-01"));
    ASSERT_EQ(h.size(), 5);
    EXPECT_EQ(h[0], QStringLiteral("$POHPR,") + kKey + QStringLiteral(",B 27,Abschnitt-01,DORV-Kunde-01"));

    const QStringList zsw = h[1].split(QLatin1Char(','));
    // Tag, key and palette name, then 18 background and 18 text colours, then the two limits.
    // Backgrounds start at field 3, texts at 21, limits at 39.
    ASSERT_EQ(zsw.size(), 3 + 36 + 2);
    EXPECT_EQ(zsw[2], QStringLiteral("ZSW"));
    // The palette's 0x000000FF becomes opaque ARGB 0xFFFF0000, which is -65536 when read as a
    // signed 32-bit number.
    EXPECT_EQ(zsw[3], QStringLiteral("-65536"));     // pure red as 0xFFFF0000
    EXPECT_EQ(zsw[4], QStringLiteral("-1"));         // white
    EXPECT_EQ(zsw[21], QStringLiteral("-16777216")); // black text
    EXPECT_EQ(zsw[39], QStringLiteral("10"));        // 1.0 x 10
    EXPECT_EQ(zsw[40], QStringLiteral("175"));       // 17.5 x 10, truncated

    const QStringList crs = h[2].split(QLatin1Char(','));
    EXPECT_EQ(crs[2], QStringLiteral("CRS"));
    EXPECT_EQ(crs[39], QStringLiteral("0"));
    EXPECT_EQ(crs[40], QStringLiteral("16")); // 16.5 unscaled, truncated

    const QStringList tmp = h[3].split(QLatin1Char(','));
    EXPECT_EQ(tmp[2], QStringLiteral("TMP"));
    EXPECT_EQ(tmp[39], QStringLiteral("130")); // palette 13
    // The asphalt flag comes first and the halved pass count second; makeProject sets them to
    // different values so that a swap would show.
    EXPECT_EQ(h[4], QStringLiteral("$POPRS,") + kKey + QStringLiteral(",1,0"));
}

TEST(OnlineExportTest, TemperaturePaletteFallsBackToLegendTenAndLimitsWrapAsShorts)
{
    auto d = makeProject();
    EXPECT_EQ(OnlineExport::TemperatureLegendIndex(*d), 10);
    // A copy, so the limits changed below do not touch the project.
    LegendPalette p = d->LegendPalettes[10];
    p.MinValue = -3.99f;
    p.MaxValue = 4000.0f; // 40000 does not fit a short
    const QStringList f = OnlineExport::PaletteSentence(kKey, u"TMP", p, 10).split(QLatin1Char(','));
    // -39.9 is cut towards zero, not rounded to -40.
    EXPECT_EQ(f[39], QStringLiteral("-39"));
    // 40000 - 65536 = -25536: the value wraps instead of being held at the largest short.
    EXPECT_EQ(f[40], QString::number(static_cast<int16_t>(40000)));
    // Not a number has to come out as 0. The upper limit next to it overflows a float once
    // multiplied by ten; the call must get through it, but its field is not compared.
    p.MinValue = std::numeric_limits<float>::quiet_NaN();
    p.MaxValue = 3e38f;
    const QStringList g = OnlineExport::PaletteSentence(kKey, u"TMP", p, 10).split(QLatin1Char(','));
    EXPECT_EQ(g[39], QStringLiteral("0"));
}

TEST(OnlineExportTest, PaletteLimitsAreTheTypedValuesInTenths)
{
    // Many decimals lie just below their float (2.3 is 2.29999995f): times ten as a float they are whole
    // again, and the receiver gets the tenths the user typed.
    struct Case
    {
        float limit;
        int scale;
        // The expected field text. 2.29 gives 22, so tenths are cut and not rounded, and -0.7
        // unscaled gives 0 without a minus sign.
        const char* sent;
    };
    const Case cases[] = {
        {0.7f, 10, "7"},     {2.3f, 10, "23"},  {-2.3f, 10, "-23"}, {80.3f, 10, "803"}, {4.6f, 10, "46"},
        {-3.99f, 10, "-39"}, {2.29f, 10, "22"}, {17.5f, 10, "175"}, {2.3f, 1, "2"},     {-0.7f, 1, "0"},
    };
    auto d = makeProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " x " << c.scale);
        LegendPalette p = d->LegendPalettes[1];
        // Both limits take the same value, so the lower and the upper field are held to the same
        // conversion.
        p.MinValue = c.limit;
        p.MaxValue = c.limit;
        const QStringList f = OnlineExport::PaletteSentence(kKey, u"ZSW", p, c.scale).split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 41);
        EXPECT_EQ(f[39].toStdString(), c.sent);
        EXPECT_EQ(f[40].toStdString(), c.sent);
    }
}

TEST(OnlineExportTest, RecordSentenceHasItsTwentySevenValuesAndEscapesNames)
{
    auto d = makeProject();
    // A raw comma would shift the fields after it. It is sent as %2C, and the percent sign and the
    // tab of the layer name as %25 and %09.
    d->Machines[1].DrumName = QStringLiteral("47,11F");
    d->Layers[1].Name = QStringLiteral("50%\tDeck");
    const QString s = OnlineExport::RecordSentence(*d, makeRecord());
    EXPECT_EQ(s, QStringLiteral("$POHVE,") + kKey +
                     QStringLiteral(",47%2C11F,05.03.21,07:08:09.10,50.98,11.03,302.500,548,0,50%25%09Deck,"
                                    "0,450,0,0,0,-12,0,0,0,0,0,A0"));
    EXPECT_EQ(s.split(QLatin1Char(',')).size(), 23); // date and time are one field each

    MeasurementRecord foreign = makeRecord();
    // Both indices lie outside the project's two machines and two layers. The names are then left
    // empty, but their fields stay, so the columns behind them keep their places.
    foreign.Maschine = 200;
    foreign.Schicht = 99;
    const QStringList f = OnlineExport::RecordSentence(*d, foreign).split(QLatin1Char(','));
    EXPECT_EQ(f[2], QString());
    EXPECT_EQ(f[10], QString());
}

class OnlineExportFileWriteTest : public ::testing::Test
{
protected:
    // The folder has to exist before the file is opened in it. The project is ready by then, since
    // its member initialiser runs before SetUp.
    void SetUp() override
    {
        folder = home.file(QStringLiteral("OE/"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(file.open(folder, data->SiteFolder, data->SectionName));
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    TempHome home;
    QString folder;
    std::unique_ptr<GlobalDataBlock> data = makeProject();
    OnlineExportFile file;
};

TEST_F(OnlineExportFileWriteTest, FirstRecordBringsTheHeaderAndLaterOnesOnlyTheirSentence)
{
    // Taken while the file is open, because the object's path no longer names this file once it
    // has moved on.
    const QString path = file.path();
    ASSERT_TRUE(OnlineExport::WriteRecord(file, *data, makeRecord(1), QStringLiteral("T")));
    ASSERT_TRUE(OnlineExport::WriteRecord(file, *data, makeRecord(2), QStringLiteral("T")));
    file.close();
    const QByteArray raw = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    // The length 4 is given because the literal contains zero bytes and would otherwise end after
    // the dollar. The low byte comes first, as in UTF-16LE.
    EXPECT_TRUE(raw.startsWith(QByteArray("$\0P\0", 4))) << "no byte-order mark";
    const QStringList s = sentencesOf(readText(path));
    // Five header sentences and two records; had the header been repeated for the second record,
    // there would be twelve.
    ASSERT_EQ(s.size(), 7);
    const QStringList tags = {QStringLiteral("$POHPR"), QStringLiteral("$POPAL"), QStringLiteral("$POPAL"),
                              QStringLiteral("$POPAL"), QStringLiteral("$POPRS"), QStringLiteral("$POHVE"),
                              QStringLiteral("$POHVE")};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s[i].section(QLatin1Char(','), 0, 0), tags[i]) << i;
}

TEST_F(OnlineExportFileWriteTest, TheHundredAndSecondRecordStartsANewFileWithItsOwnHeader)
{
    const QString first = file.path();
    // The remainder keeps the seconds valid over 101 records: 0 to 59, then 0 to 40.
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(OnlineExport::WriteRecord(file, *data, makeRecord(i % 60), QStringLiteral("T")));
    EXPECT_NE(file.path(), first) << "the 101st record closes the file";
    // The row count starts again at once, before another record arrives.
    EXPECT_EQ(file.rows(), 0);
    ASSERT_TRUE(OnlineExport::WriteRecord(file, *data, makeRecord(1), QStringLiteral("T")));
    const QString second = file.path();
    file.close();

    const QStringList a = sentencesOf(readText(first));
    // The record that fills the file still belongs to it, so the header is followed by all 101.
    EXPECT_EQ(a.size(), 5 + 101);
    const QStringList b = sentencesOf(readText(second));
    ASSERT_EQ(b.size(), 6);
    EXPECT_TRUE(b[0].startsWith(QStringLiteral("$POHPR,")));
    EXPECT_TRUE(b[5].startsWith(QStringLiteral("$POHVE,")));
    EXPECT_EQ(files().size(), 2) << "both files keep their own names";
}

TEST_F(OnlineExportFileWriteTest, NothingIsWrittenToAClosedFile)
{
    file.close();
    // SetUp opened a file that never received a row. Closing removes it, and the refused record
    // must not bring one back.
    EXPECT_FALSE(OnlineExport::WriteRecord(file, *data, makeRecord(), QStringLiteral("T")));
    EXPECT_TRUE(files().isEmpty()) << "a file without rows is deleted when closed";
}

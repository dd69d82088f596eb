/*
 * Pins down the binary format of project files and the rules for reading damaged, foreign or
 * oversized ones. A frame is a type byte, a 16-bit length with the low byte first, and that many
 * data bytes. Some tests compare single frames byte for byte or feed hand-made ones to
 * DecodeBytes(); others send whole files through WriteProject() and ReadProjectFile() in a
 * temporary folder. What is read collects in a Content, whose settings records reach the slots
 * only when applySettings() is called.
 */
#include "project/ProjectFileCodec.h"

#include "ProjectFixtures.h"
#include "core/ProjectSettings.h"
#include "project/AppendFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>

#include <random>

using namespace ProjectFileCodec;

namespace {

// Gives the bytes of the record as they stand in a file. The buffer is sized first because the
// encoder gets only a bare pointer; it follows Length, so bytes left in Data from an earlier,
// longer use do not show up.
std::vector<unsigned char> frameOf(const SaveRecord& r)
{
    std::vector<unsigned char> out(SaveRecord::FrameHeaderSize + r.Length);
    EncodeSaveRecordFrame(r, out.data());
    return out;
}

// Takes int so that characters and hex numbers can stand in one list; each value is cut to a byte.
std::vector<unsigned char> bytesOf(std::initializer_list<int> list)
{
    std::vector<unsigned char> out;
    for (int b : list)
        out.push_back(static_cast<unsigned char>(b));
    return out;
}

// Makes a record of any type, also of types no encoder produces. The length is set before the copy
// so that Data has room for it; it is a 16-bit number, so the data may have at most 65535 bytes.
SaveRecord recordOf(uint8_t type, std::vector<unsigned char> data)
{
    SaveRecord r;
    r.Type = type;
    r.setLength(static_cast<uint16_t>(data.size()));
    std::copy(data.begin(), data.end(), r.Data.begin());
    return r;
}

} // namespace

TEST(ProjectFileCodecTest, HeaderVersionAndMeasurementRecordsHaveTheirExactBytes)
{
    SaveRecord r;
    EncodeHeader(r);
    // Length 0x18 is 24: the 11 characters at two bytes each and a two-byte NUL. With the 3 bytes
    // of type and length that makes 27.
    std::vector<unsigned char> header = bytesOf({0x01, 0x18, 0x00});
    for (char c : std::string("XQV.BIN.PRJ")) {
        header.push_back(static_cast<unsigned char>(c));
        header.push_back(0);
    }
    header.push_back(0);
    header.push_back(0);
    EXPECT_EQ(frameOf(r), header);
    EXPECT_EQ(header.size(), 27u);

    EncodeText(Version, QString::fromUtf16(VersionText), r);
    EXPECT_EQ(frameOf(r), bytesOf({0x03, 0x08, 0x00, '2', 0, '.', 0, '0', 0, 0, 0}));

    // Zeroed first, so that the whole struct can be compared at the end. The values are picked to
    // show byte order and position: 0x0123 must come out as 23 01.
    MeasurementRecord m{};
    m.Time = 20240501123456LL;
    m.Latitude = 1.0;   // 3FF0000000000000
    m.Longitude = -2.0; // C000000000000000
    m.Altitude = 0.5f;  // 3F000000
    m.DatenStatus = 0x0123;
    m.Maschine = 4;
    m.Bodenart = 5;
    m.Schicht = 6;
    m.Geschwindigkeit = 7;
    m.ZSW = -1;
    m.RMV = 0x0102;
    m.Frequenz = 0;
    m.Amplitude = 0;
    m.Temperatur = 0;
    m.Bandagenbreite = 2130; // 0x0852
    m.Texturtiefe = 0;
    m.Texturtaldurchmesser = 0;
    m.AkustischeDaempfung = 0;
    m.AkustischeFrequenz = 0x7FFF;
    m.QlmStatus = 0xA1B2C3D4;
    EncodeMeasurement(m, r);
    // The fields follow each other without padding: 33 bytes up to the layer, eleven 16-bit values
    // and the 4 bytes of the meter status make 59. The time 20240501123456 is 0x12689BE12980 and
    // starts with its low byte 80.
    const std::vector<unsigned char> expected = bytesOf({
        0x11, 0x3B, 0x00,                               // type 17, length 59
        0x80, 0x29, 0xE1, 0x9B, 0x68, 0x12, 0x00, 0x00, // time
        0,    0,    0,    0,    0,    0,    0xF0, 0x3F, // latitude
        0,    0,    0,    0,    0,    0,    0x00, 0xC0, // longitude
        0,    0,    0,    0x3F,                         // altitude
        0x23, 0x01, 4,    5,    6,                      // status, machine, soil, layer
        7,    0,    0xFF, 0xFF, 0x02, 0x01, 0,    0,    0,    0,    0,    0,    0x52,
        0x08, 0,    0,    0,    0,    0,    0,    0xFF, 0x7F, 0xD4, 0xC3, 0xB2, 0xA1, // meter status
    });
    EXPECT_EQ(frameOf(r), expected);
    EXPECT_EQ(expected.size(), 62u);
    const auto back = DecodeMeasurement(r.bytes());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::memcmp(&*back, &m, sizeof m), 0);
}

TEST(ProjectFileCodecTest, EveryStoredTypeSurvivesAWholeFileRoundTrip)
{
    TempHome home;
    auto project = sampleProject(7);
    const QString path = home.file(QStringLiteral("p.xqvx"));
    // The write also sets the version text in the project itself, which is why it is checked on
    // both sides below.
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    EXPECT_EQ(ProbeFileKind(path), 2);

    Content c;
    ASSERT_TRUE(ReadProjectFile(path, c));
    EXPECT_TRUE(c.HeaderSeen);
    EXPECT_EQ(c.Comment, project->ProjectComment);
    EXPECT_EQ(c.Version, QStringLiteral("2.0"));
    EXPECT_EQ(project->ProjectVersion, QStringLiteral("2.0"));
    EXPECT_EQ(c.FooterLinesRead, 3);
    EXPECT_EQ(c.FooterLines, project->PrintFooterLines);
    EXPECT_EQ(c.EndValuesRead, 10);
    EXPECT_EQ(c.EndValues, project->AlternativeValues);
    ASSERT_EQ(c.Machines.size(), 2u);
    EXPECT_EQ(c.Machines[0].DrumName, QStringLiteral("H1234F"));
    EXPECT_EQ(c.Machines[0].VehicleType, QStringLiteral("ARX 90"));
    EXPECT_EQ(c.Machines[1].Reserved1, 1000);
    EXPECT_EQ(c.Machines[1].AxleLoad, 12500);
    ASSERT_EQ(c.Layers.size(), 2u);
    // Entry 0 of the project's table is the default layer and is not stored, so the first layer
    // read is the project's layer 1.
    EXPECT_EQ(c.Layers[0], project->Layers[1]);
    EXPECT_EQ(c.Layers[1], project->Layers[2]);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(c.Palettes[static_cast<std::size_t>(i)].has_value());
        EXPECT_EQ(std::memcmp(&*c.Palettes[static_cast<std::size_t>(i)],
                              &project->LegendPalettes[static_cast<std::size_t>(i)], sizeof(LegendPalette)),
                  0);
    }
    ASSERT_EQ(c.MeasuringPoints.size(), 2);
    EXPECT_EQ(c.MeasuringPoints[0], project->MeasuringPoints.at(0));
    EXPECT_EQ(c.MeasuringPoints[1], project->MeasuringPoints.at(1));
    ProjectSettings settings;
    c.applySettings(settings);
    // Only slots 0 to 13 are in the file, 14 slots of 4 bytes or 56 bytes; a slot beyond them
    // keeps what the target object held, here 0.
    for (int slot = 0; slot < 14; ++slot)
        EXPECT_EQ(settings.raw(slot), project->SettingSlots.raw(slot)) << slot;
    EXPECT_EQ(settings.intAt(ProjectSettings::CurrentLayer), 0) << "slot 22 is not stored";
    ASSERT_EQ(c.Records.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const MeasurementRecord want = numberedRecord(i);
        EXPECT_EQ(std::memcmp(&c.Records[static_cast<std::size_t>(i)], &want, sizeof want), 0) << i;
    }
    EXPECT_EQ(c.SkippedRecords, 0);

    // Written again from what was read, the file is the same byte for byte.
    const QByteArray first = readAll(path);
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    EXPECT_EQ(readAll(path), first);
}

TEST(ProjectFileCodecTest, WithoutMachinesOrRecordsOnlyThoseAreLeftOut)
{
    TempHome home;
    auto project = sampleProject(3);
    const QString path = home.file(QStringLiteral("p.xqvx"));
    ASSERT_EQ(WriteProject(*project, path, false, false), ProjectWriteResult::Written);
    Content c;
    ASSERT_TRUE(ReadProjectFile(path, c));
    EXPECT_TRUE(c.Machines.empty());
    EXPECT_TRUE(c.Records.empty());
    EXPECT_EQ(c.Layers.size(), 2u);

    // The default entries alone give no type-7 and no type-9 record.
    project->MachineCount = 1;
    project->LayerCount = 1;
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    Content d;
    ASSERT_TRUE(ReadProjectFile(path, d));
    EXPECT_TRUE(d.Machines.empty());
    EXPECT_TRUE(d.Layers.empty());
}

TEST(ProjectFileCodecTest, RecordsOfAWrongLengthTakeTheirFallbacks)
{
    // End value one byte short: name and unit stay, the prognosis values are the defaults.
    AlternativeValue ev;
    ev.Name = QStringLiteral("EV2");
    ev.Unit = QStringLiteral("MN");
    ev.Source = 3;
    ev.ChangeFrom = 1;
    ev.Asphalt = 1;
    SaveRecord r;
    // The two texts and the values take 34 bytes here, so the cut below leaves 33.
    ev.ToSaveRecord(r);
    EXPECT_EQ(r.Length, 2 * (3 + 2) + 24);
    AlternativeValue got;
    got.FromSaveRecord(r.bytes().first(r.Length - 1u));
    EXPECT_EQ(got.Name, ev.Name);
    EXPECT_EQ(got.Unit, ev.Unit);
    // One missing byte drops all the numbers together: Source falls back to 0 and ChangeFrom to
    // 200 although 3 and 1 were written.
    EXPECT_EQ(got.Source, 0);
    EXPECT_EQ(got.ChangeFrom, 200.0f);
    EXPECT_EQ(got.ChangeTo, 100.0f);
    EXPECT_EQ(got.Approach, 16.0f);
    EXPECT_EQ(got.Duration, 1800.0f);
    EXPECT_EQ(got.Asphalt, 0);
    // Read into the same object, so a complete record must also overwrite the defaults that the
    // short one left there.
    got.FromSaveRecord(r);
    EXPECT_EQ(got, ev);

    // A layer record that holds only the name and the soil type takes every other field from the defaults.
    LayerEntry layer;
    layer.Name = QStringLiteral("L");
    layer.SoilType = QStringLiteral("Sand");
    layer.Comment = QStringLiteral("c");
    layer.Thickness = 7;
    layer.DegreeAfterPaver = 91.0;
    layer.ToSaveRecord(r);
    EXPECT_EQ(r.Length, 2 * (1 + 4 + 1 + 0) + 252);
    LayerEntry shortLayer;
    // Only the name survives in these 14 of 264 bytes. The texts checked after it come out empty
    // and the numbers are defaults, such as 100 for the thickness instead of 7.
    shortLayer.FromSaveRecord(r.bytes().first(4 + 10));
    EXPECT_EQ(shortLayer.Name, QStringLiteral("L"));
    EXPECT_TRUE(shortLayer.SoilType.isEmpty());
    EXPECT_TRUE(shortLayer.Comment.isEmpty());
    EXPECT_EQ(shortLayer.Thickness, 100);
    EXPECT_EQ(shortLayer.DegreeAfterPaver, 84.0);
    EXPECT_EQ(shortLayer.Slope[9], 1.0);
    LayerEntry full;
    full.FromSaveRecord(r);
    EXPECT_EQ(full, layer);

    // A settings record of 28 bytes sets slots 0 to 6 and gives 7 to 13 their defaults.
    ProjectSettings s;
    // Filled with -1 so that a slot given its default can be told from one left alone.
    for (int slot = 0; slot < 14; ++slot)
        s.setInt(slot, -1);
    std::vector<unsigned char> data(28);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i);
    ApplySettings(data, s);
    // Each slot is read with its low byte first: slot 0 from bytes 0 to 3, slot 6 from bytes 24 to
    // 27, which hold 0x18 to 0x1B.
    EXPECT_EQ(s.raw(0), 0x03020100u);
    EXPECT_EQ(s.raw(6), 0x1B1A1918u);
    EXPECT_EQ(s.floatAt(7), 84.0f);
    EXPECT_EQ(s.floatAt(8), 0.35f);
    EXPECT_EQ(s.intAt(9), 300);
    for (int slot = 10; slot < 14; ++slot)
        EXPECT_EQ(s.intAt(slot), 0);
    // A tile size of 0 (sections written without one) reads as the default; a negative one is stored as 1.
    std::vector<unsigned char> zeros(56, 0);
    ApplySettings(zeros, s);
    EXPECT_EQ(s.intAt(ProjectSettings::IcTileSize), 300);
    std::vector<unsigned char> negative(56, 0);
    // The tile size is slot 9, so it starts at byte 9 * 4 = 36; four FF bytes make it -1.
    negative[36] = negative[37] = negative[38] = negative[39] = 0xFF;
    ApplySettings(negative, s);
    EXPECT_EQ(s.intAt(ProjectSettings::IcTileSize), 1);

    // Palettes with a window type outside 0 to 19 or a wrong length change nothing.
    LegendPalette p{};
    for (int type : {20, -5}) {
        p.WindowType = type;
        p.ToSaveRecord(r);
        LegendPalette q{};
        EXPECT_FALSE(q.FromSaveRecord(r));
        // The refused palette itself ends with window type -1, although it started at 0; the
        // return value is not the only sign of the refusal.
        EXPECT_EQ(int32_t(q.WindowType), -1);
    }
    p.WindowType = 3;
    p.ToSaveRecord(r);
    LegendPalette q{};
    EXPECT_TRUE(q.FromSaveRecord(r));
    EXPECT_FALSE(q.FromSaveRecord(r.bytes().first(159)));

    // Measurement records: shorter than 59 bytes skipped, longer ones give their first 59 bytes.
    EXPECT_FALSE(DecodeMeasurement(std::vector<unsigned char>(58)).has_value());
    // In a 59-byte record the meter status takes bytes 55 to 58, so its value shows that the
    // decoder read up to the last byte it needs.
    std::vector<unsigned char> longer(70, 0x11);
    const auto m = DecodeMeasurement(longer);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(uint32_t(m->QlmStatus), 0x11111111u);

    // Machine entries shorter than their four integers are skipped; strings stop at the record's end.
    EXPECT_FALSE(DecodeMachineEntry(std::vector<unsigned char>(15)).has_value());
    // After the 16 bytes of integers come one whole character and half of another. The text ends
    // at "A" without a NUL, and the lone byte is not taken as a character, which leaves the drum
    // name empty.
    auto machine = DecodeMachineEntry(bytesOf({1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 0, 'B'}));
    ASSERT_TRUE(machine.has_value());
    EXPECT_EQ(machine->AxleLoad, 1);
    EXPECT_EQ(machine->VehicleType, QStringLiteral("A"));
    EXPECT_TRUE(machine->DrumName.isEmpty());
}

TEST(ProjectFileCodecTest, AStringWithoutItsNulEndsAtTheRecordsEnd)
{
    // Five bytes hold two characters and one odd byte, which is dropped.
    const SaveRecord r = recordOf(Comment, bytesOf({'a', 0, 'b', 0, 'c'}));
    EXPECT_EQ(StringFromSaveRecord(r), QStringLiteral("ab"));
    // A data array longer than the length is read only up to the length.
    SaveRecord reused = recordOf(Comment, bytesOf({'x', 0, 'y', 0, 'z', 0, 0, 0}));
    // Set directly rather than with setLength(), so Data keeps its 8 bytes while only the first 4
    // count.
    reused.Length = 4;
    EXPECT_EQ(StringFromSaveRecord(reused), QStringLiteral("xy"));

    // An end value whose name has no NUL takes the defaults and never reads past the record.
    AlternativeValue ev;
    ev.Source = 9;
    // The name uses up all four bytes. Nothing is left for the unit or the numbers, so Source goes
    // from 9 to 0.
    ev.FromSaveRecord(bytesOf({'N', 0, 'N', 0}));
    EXPECT_EQ(ev.Name, QStringLiteral("NN"));
    EXPECT_TRUE(ev.Unit.isEmpty());
    EXPECT_EQ(ev.Source, 0);
}

TEST(ProjectFileCodecTest, ReaderRulesSkipUnknownTypesExtraRecordsAndStopAtAShortTail)
{
    // Builds a file in memory that breaks one reading rule after the other. Names are running
    // numbers, so the checks can tell that the first entries are kept and not the last ones.
    std::vector<unsigned char> file;
    const auto add = [&file](const SaveRecord& r) {
        const auto f = frameOf(r);
        file.insert(file.end(), f.begin(), f.end());
    };
    SaveRecord r;
    EncodeHeader(r);
    add(r);
    add(recordOf(5, bytesOf({1, 2, 3}))); // a type no writer makes
    add(recordOf(200, {}));               // empty, unknown
    for (int i = 0; i < 5; ++i) {
        EncodeText(FooterLine, QString::number(i), r);
        add(r);
    }
    AlternativeValue ev;
    for (int i = 0; i < 12; ++i) {
        ev.Name = QString::number(i);
        ev.ToSaveRecord(r);
        add(r);
    }
    MachineEntry me;
    for (int i = 0; i < 300; ++i) {
        me.DrumName = QString::number(i);
        EncodeMachineEntry(me, r);
        add(r);
    }
    LayerEntry le;
    for (int i = 0; i < 300; ++i) {
        le.Name = QString::number(i);
        le.ToSaveRecord(r);
        add(r);
    }
    for (int i = 0; i < 3; ++i) {
        EncodeMeasurement(numberedRecord(i), r);
        add(r);
    }
    const std::size_t complete = file.size();
    EncodeMeasurement(numberedRecord(3), r);
    const auto last = frameOf(r);
    // Keeps 40 of the 62 bytes of a measurement frame, so the length promises more data than
    // follow.
    file.insert(file.end(), last.begin(), last.begin() + 40); // cut short, as after a power loss

    Content c;
    // The result is the number of bytes in whole frames; the cut frame is neither included there
    // nor counted as skipped.
    EXPECT_EQ(DecodeBytes(file, c), complete);
    EXPECT_TRUE(c.HeaderSeen);
    EXPECT_EQ(c.FooterLines[2], QStringLiteral("2"));
    EXPECT_EQ(c.EndValues[9].Name, QStringLiteral("9"));
    EXPECT_EQ(c.Machines.size(), static_cast<std::size_t>(MaxTableEntriesFromFile));
    EXPECT_EQ(c.Machines.back().DrumName, QString::number(MaxTableEntriesFromFile - 1));
    EXPECT_EQ(c.Layers.size(), static_cast<std::size_t>(MaxTableEntriesFromFile));
    EXPECT_EQ(c.Records.size(), 3u);
    EXPECT_EQ(c.SkippedRecords, 2 + 2 + 2 + 2 * (300 - MaxTableEntriesFromFile));
}

TEST(ProjectFileCodecTest, ProbeFileKindTellsProjectFilesTextAndOthersApart)
{
    TempHome home;
    const auto path = [&home](const char* name) { return home.file(QLatin1String(name)); };
    SaveRecord r;
    EncodeHeader(r);
    const auto header = frameOf(r);
    const QByteArray headerBytes(reinterpret_cast<const char*>(header.data()),
                                 static_cast<qsizetype>(header.size()));

    // The kinds expected here are 0 for what cannot be read, 1 for an unknown file, 2 for a
    // project file and 3 for text with a byte-order mark. The byte arrays are given their length
    // because they may contain NUL bytes. In the last two rows, byte 1 is the low byte of the
    // length and byte 3 the first character of the header text.
    struct Row
    {
        const char* legend;
        QByteArray bytes;
        int kind;
    } rows[] = {
        {"empty", QByteArray(), 1},
        {"one byte", QByteArray("\x01", 1), 1},
        {"byte-order mark", QByteArray("\xFF\xFE", 2), 3},
        {"text", QByteArray("\xFF\xFEh\0i\0", 6), 3},
        {"header only", headerBytes, 2},
        {"26 bytes of a header", headerBytes.first(26), 1},
        {"header with a wrong length", QByteArray(headerBytes).replace(1, 1, "\x17"), 1},
        {"header of another program", QByteArray(headerBytes).replace(3, 1, "Y"), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        ASSERT_TRUE(writeAll(path("f"), row.bytes));
        EXPECT_EQ(ProbeFileKind(path("f")), row.kind);
    }
    EXPECT_EQ(ProbeFileKind(path("missing")), 0);
    EXPECT_EQ(ProbeFileKind(home.path()), 0) << "a folder cannot be read as a file";
}

TEST(ProjectFileCodecTest, TheDeviceFramingReadsWhatItWroteAndStopsShort)
{
    TempHome home;
    QFile f(home.file(QStringLiteral("d")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    SaveRecord r;
    // Set by hand, because StringToSaveRecord() is not told a type.
    r.Type = Comment;
    StringToSaveRecord(r, QStringLiteral("hallo"));
    ASSERT_TRUE(WriteSaveRecord(f, r));
    EncodeMeasurement(numberedRecord(1), r);
    ASSERT_TRUE(WriteSaveRecord(f, r));
    // A frame that announces 0x3B = 59 data bytes but brings only one; the third read must report
    // failure.
    f.write("\x11\x3B\x00\x01", 4);
    f.seek(0);
    SaveRecord in;
    ASSERT_TRUE(ReadSaveRecord(f, in));
    EXPECT_EQ(in.Type, Comment);
    EXPECT_EQ(StringFromSaveRecord(in), QStringLiteral("hallo"));
    ASSERT_TRUE(ReadSaveRecord(f, in));
    EXPECT_EQ(in.Length, MeasurementLength);
    EXPECT_FALSE(ReadSaveRecord(f, in));
    EXPECT_GE(in.Data.size(), 59u) << "the array never shrinks";
}

TEST(ProjectFileCodecTest, RecordsReachTheSinkInFileOrderBeforeAnyLaterRecordIsTaken)
{
    TempHome home;
    auto project = sampleProject(5000); // more than one batch
    // With only the default machine, the file gets no machine entry from WriteProject(); the one
    // appended later is the first.
    project->MachineCount = 1;
    const QString path = home.file(QStringLiteral("s.xqvx"));
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    {
        // While recording, a machine entry and more records follow.
        AppendFile file;
        ASSERT_TRUE(file.open(path, AppendFile::OpenMode::MustExist));
        SaveRecord r;
        MachineEntry m;
        m.DrumName = QStringLiteral("H9F");
        EncodeMachineEntry(m, r);
        ASSERT_TRUE(file.append(r));
        for (int i = 5000; i < 5003; ++i) {
            EncodeMeasurement(numberedRecord(i), r);
            ASSERT_TRUE(file.append(r));
        }
    }
    Content c;
    std::vector<std::pair<int64_t, std::size_t>> seen; // record time, machines known when it arrived
    // The sink looks into the Content while it is still being filled, which records how far the
    // reader had come when each batch arrived.
    ASSERT_TRUE(ReadProjectFile(path, c, [&](std::span<const MeasurementRecord> batch) {
        for (const MeasurementRecord& r : batch)
            seen.emplace_back(int64_t(r.Time), c.Machines.size());
    }));
    ASSERT_EQ(seen.size(), 5003u);
    EXPECT_EQ(c.RecordCount, 5003);
    // With a sink the records are only counted in the Content, not kept there.
    EXPECT_TRUE(c.Records.empty());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].first, int64_t(numberedRecord(static_cast<int64_t>(i)).Time)) << i;
        // Records waiting in a part-filled batch must be handed over before the machine entry
        // behind them is taken; otherwise some of the first 5000 would already see one machine.
        ASSERT_EQ(seen[i].second, i < 5000 ? 0u : 1u) << i;
    }
}

TEST(ProjectFileCodecTest, MachineEntryHasFourIntegersAndTwoEndedTexts)
{
    MachineEntry e;
    e.AxleLoad = 5200;
    e.DrumDiameter = -1;
    e.Reserved1 = 1000;
    e.VehicleType = QStringLiteral("HD");
    e.DrumName = QStringLiteral("1F");
    SaveRecord r;
    EncodeMachineEntry(e, r);
    const QByteArray bytes(reinterpret_cast<const char*>(r.bytes().data()),
                           static_cast<qsizetype>(r.bytes().size()));
    // 5200 is 0x1450 and appears as 50 14 00 00; the fourth integer was not set and is 0. Each
    // text ends with a two-byte NUL, which gives 16 + 6 + 6 = 28 bytes.
    EXPECT_EQ(bytes.toHex(), QByteArray("50140000ffffffffe803000000000000480044000000310046000000"));
    const auto back = DecodeMachineEntry(r.bytes());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, e);
}

TEST(ProjectFileCodecTest, AMachineEntryWithADrumNameOver255CharactersIsSkipped)
{
    // 255 is the last length accepted and 256 the first refused. The encoder writes all three; the
    // limit is applied when decoding.
    for (const int chars : {255, 256, 4000}) {
        SCOPED_TRACE(chars);
        MachineEntry e;
        e.DrumName = QString(chars, QLatin1Char('D'));
        SaveRecord rec;
        ProjectFileCodec::EncodeMachineEntry(e, rec);
        const auto decoded = ProjectFileCodec::DecodeMachineEntry(rec.bytes());
        EXPECT_EQ(decoded.has_value(), chars <= 255);
    }
}

TEST(ProjectFileCodecTest, AFileWithMoreMeasuringPointsThanAProjectHoldsKeepsTheFirstOnes)
{
    TempHome home;
    auto project = sampleProject(0);
    const QString path = home.file(QStringLiteral("points.xqvx"));
    ASSERT_EQ(WriteProject(*project, path, false, false), ProjectWriteResult::Written);
    // The same point record appended far more often than a project takes.
    SaveRecord rec;
    project->MeasuringPoints.at(0).ToSaveRecord(rec);
    QByteArray frame;
    // The frame is put together by hand: type, low byte of the length, high byte, data.
    frame.append(static_cast<char>(MeasuringPoint::SaveType));
    frame.append(static_cast<char>(rec.Length & 0xFF));
    frame.append(static_cast<char>(rec.Length >> 8));
    frame.append(reinterpret_cast<const char*>(rec.bytes().data()), static_cast<qsizetype>(rec.bytes().size()));
    // MaxPoints copies follow the two points already in the file, so MaxPoints + 2 records compete
    // for MaxPoints places and 2 are left over.
    const QByteArray tail = frame.repeated(MeasuringPointList::MaxPoints);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(tail), tail.size());
    f.close();

    Content c;
    ASSERT_TRUE(ReadProjectFile(path, c));
    EXPECT_EQ(c.MeasuringPoints.size(), MeasuringPointList::MaxPoints);
    EXPECT_EQ(c.SkippedRecords, 2) << "the two points of the file come first, the rest are skipped";
}

TEST(ProjectFileCodecTest, AFileOfCountlessSettingsRecordsKeepsFewAndGivesWhatEachOneAfterTheOtherGives)
{
    // Records of every length, shorter and longer than the 56 bytes of the slots, in an order of their own.
    std::mt19937 rng(20240501);
    std::vector<unsigned char> file;
    SaveRecord header;
    EncodeHeader(header);
    file.resize(SaveRecord::FrameHeaderSize + header.Length);
    EncodeSaveRecordFrame(header, file.data());
    std::vector<std::vector<unsigned char>> records;
    for (int i = 0; i < 200000; ++i) {
        // Lengths run from 0 to 59, and every thousandth record has 61 bytes. The generator has a
        // fixed seed, so each run gets the same records. All lengths fit in one byte, which is why
        // the high byte pushed below is 0.
        const std::size_t length = i % 1000 == 999 ? 61 : rng() % 60;
        std::vector<unsigned char> data(length);
        for (unsigned char& b : data)
            b = static_cast<unsigned char>(rng());
        file.push_back(Settings);
        file.push_back(static_cast<unsigned char>(length));
        file.push_back(0);
        file.insert(file.end(), data.begin(), data.end());
        records.push_back(std::move(data));
    }

    Content c;
    ASSERT_EQ(DecodeBytes(file, c), file.size());
    // A later record makes earlier ones of the same or a smaller length superfluous, so the
    // lengths kept can only fall. Between 56 and 0 there are 57 of them, as bytes past 56 reach no
    // slot.
    EXPECT_LE(c.SettingsRecords.size(), 57u) << "a record holding the bytes of one before it replaces it";

    ProjectSettings expected;
    ProjectSettings actual;
    for (int slot = 0; slot < ProjectSettings::SlotCount; ++slot) {
        // Both sides start with the same odd value in each slot, so a slot that should stay
        // untouched and one that should get a default are both told apart from a plain 0.
        expected.setInt(slot, 0x5A000000 + slot);
        actual.setInt(slot, 0x5A000000 + slot);
    }
    // The reference result: all 200000 records applied one by one in file order. The few that were
    // kept must lead to the same slots.
    for (const auto& data : records)
        ApplySettings(data, expected);
    c.applySettings(actual);
    for (int slot = 0; slot < ProjectSettings::SlotCount; ++slot)
        EXPECT_EQ(actual.raw(slot), expected.raw(slot)) << slot;
}

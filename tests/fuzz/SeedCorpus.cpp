// Writes the seed corpus of every harness from the test fixtures:
//   fuzz_seed_corpus <folder>      (the committed corpus is tests/fuzz/corpus)
// Run it again when a file format changes, and commit what it writes.
#include "../acquisition/AcquisitionTestSupport.h"
#include "../planning/BitmapTestSupport.h"
#include "../project/ProjectFixtures.h"

#include "analysis/MeasuringPointClipboard.h"
#include "analysis/MeasuringPointTable.h"
#include "analysis/PositionList.h"
#include "acquisition/ArchiveCodec.h"
#include "acquisition/SiteNetworkSettings.h"
#include "core/CalibrationRecord.h"
#include "core/LegendPalette.h"
#include "planning/MapGeoreference.h"
#include "platform/Registry.h"
#include "platform/TextFiles.h"
#include "project/ProjectFile.h"
#include "project/SettingsFiles.h"
#include "support/TempHome.h"
#include "texts/Dictionary.h"
#include "texts/DictionarySections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <clocale>
#include <cstdio>

namespace {

// Builds sample inputs with the program's own writers and the test fixtures, and stores them as
// files that the fuzz harnesses start from. main sets gRoot from the command line before anything
// else runs, then calls one function per group of formats. Those functions build bytes in memory
// and hand them to put, which turns harness and seed name into a path below gRoot. They do not
// depend on each other's results; projects and registry also use a temporary home for files they
// write and read back.
QString gRoot;

// The harness name becomes the folder and has to match the first argument of DORV_FUZZ_HARNESS in
// that harness's source. Seeds of the same name are overwritten, but nothing is deleted, so a seed
// renamed or dropped here leaves its old file in the corpus.
void put(const char* harness, const char* name, const QByteArray& bytes)
{
    const QString folder = gRoot + QLatin1Char('/') + QLatin1String(harness);
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + QLatin1String(name));
    // Truncate keeps the tail of a longer earlier seed from surviving behind the new bytes. A
    // failed open or a short write ends the run with exit code 1, so a half-written corpus does
    // not look like a success.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", harness, name);
        std::exit(1);
    }
}

// A file that cannot be opened gives the same empty array as an empty file; the caller gets no
// other sign of it.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// FF FE is the UTF-16 little-endian byte order mark. Code below that turns such bytes back into
// text first drops these two bytes.
QByteArray utf16File(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text);
}

void sentences()
{
    using namespace acqtest;
    const QByteArray source = QStringLiteral(DORV_SOURCE_DIR).toUtf8();
    const QByteArray example = fileBytes(QString::fromUtf8(source + "/tests/data/acquisition/example.log"));
    const QByteArray framing = fileBytes(QString::fromUtf8(source + "/tests/data/acquisition/framing.log"));
    const QByteArray pair = framed(maschBody()) + framed(mdatBody());
    // Three sentences in a row that share the text "77"; the third also differs from the second in
    // entry 1.
    const QByteArray capture = framed(maschBody("77")) + framed(mdatBody({{27, "77"}})) +
                               framed(mdatBody({{1, "102031.45"}, {27, "77"}}));
    // The first byte is the harness's mode: bit 0 repairs checksums (framing); for the receiver bit 0 Online,
    // bit 1 recording, bit 2 capture, bit 3 repair.
    put("sentence_framing", "example", QByteArray(1, '\0') + example);
    // The mode byte is built with a count and a character because a literal "\0" would be read as
    // an empty C string and add no byte.
    put("sentence_framing", "framing", QByteArray(1, '\0') + framing);
    put("sentence_framing", "pair-repaired", QByteArray(1, '\1') + pair);
    // 0x03 sets bits 0 and 1, so the receiver runs Online and recording, with capture and repair
    // off.
    put("meter_sentences", "example-recording", QByteArray(1, '\x03') + example);
    put("meter_sentences", "framing-online", QByteArray(1, '\x01') + framing);
    // 0x0B is 8 + 2 + 1: repair, recording and Online, without capture. The next seed uses 0x0F,
    // which sets the four bits together.
    put("meter_sentences", "pair-recording", QByteArray(1, '\x0B') + pair);
    put("meter_sentences", "capture", QByteArray(1, '\x0F') + capture);
}

void peerMessages()
{
    Abfrage request;
    request.RequestNumber = 7;
    // One item starts from 0, the other from the time of a fixture record, so both a zero and a
    // real time are encoded.
    request.Items = {{QStringLiteral("123F"), 0}, {QStringLiteral("123R"), acqtest::record(2, 5).Time}};
    QByteArray bytes;
    EncodeAbfrage(request, bytes);
    put("peer_messages", "request", bytes);

    Antwort answer;
    // The answer repeats the request's number 7 and its two item names, so the two seeds fit
    // together as one exchange.
    answer.RequestNumber = 7;
    answer.Items.push_back({QStringLiteral("123F"), {acqtest::record(1, 0), acqtest::record(1, 10)}});
    // An item without records, next to one with two, covers the empty list inside an answer.
    answer.Items.push_back({QStringLiteral("123R"), {}});
    QByteArray answerBytes;
    EncodeAntwort(answer, answerBytes);
    put("peer_messages", "answer", answerBytes);
    // Two whole messages back to back, so that a reader has to find where the first one ends.
    put("peer_messages", "answer-twice", answerBytes + answerBytes);
}

void projects(const TempHome& home)
{
    auto project = sampleProject(12);
    const QString path = home.file(QStringLiteral("sample.xqvx"));
    if (WriteProject(*project, path, true, true) != ProjectWriteResult::Written) {
        std::fprintf(stderr, "cannot write the sample project\n");
        std::exit(1);
    }
    // The bytes have to be taken before the next write, which reuses the same path and replaces
    // the file.
    const QByteArray sample = fileBytes(path);
    auto empty = sampleProject(0);
    WriteProject(*empty, path, false, false);
    const QByteArray header = fileBytes(path);
    // Both harnesses read project files, so they get the same two seeds.
    for (const char* harness : {"project_file", "project_load"}) {
        put(harness, "sample", sample);
        put(harness, "without-records", header);
    }
}

void settings()
{
    using namespace SettingsFiles;
    LeftWindowSettings left;
    left.CurrentLayer = 1;
    left.LeftKeyTypes = {1, 2, 3, 4, 5};
    RightWindowSettings right;
    right.ShowOutlierMessage = 1;
    ExportTarget target{QStringLiteral("192.168.0.10"), 5000};
    // Seven pairs of seed name and text, most made by the writers for the settings files. The loop
    // below stores each pair twice, which gives 14 files. The two site-network entries differ in
    // their input: the first passes lists, the second passes texts with one entry per CR LF line.
    const QString texts[][2] = {
        {QStringLiteral("local-time"), FormatLocalTime({2, 1.5})},
        {QStringLiteral("window-left"), FormatWindowLeft(left)},
        {QStringLiteral("window-right"), FormatWindowRight(right)},
        {QStringLiteral("site-network"),
         DorvNetSettingsText({QStringLiteral("123F"), QStringLiteral("123R"), QStringLiteral("77F")},
                             {QStringLiteral("192.168.0.2"), QStringLiteral("192.168.0.3")})},
        {QStringLiteral("site-network-dialog"),
         DorvNetDialogText(QStringLiteral("123F\r\n123R"), QStringLiteral("10.0.0.1\r\n10.0.0.2"))},
        {QStringLiteral("export-target"), FormatExportTarget(target)},
        {QStringLiteral("quality-line"), FormatQualityLine({2, 0x00FF00})},
    };
    for (const auto& [name, text] : texts) {
        put("settings_files", qPrintable(name), utf16File(text));
        // The 8-bit twin has no byte order mark. qPrintable points into a temporary that lives
        // until the end of the full statement, so the name stays valid while put runs.
        put("settings_files", qPrintable(name + QStringLiteral("-8bit")), platform::toWindows1252(text));
    }
}

void registry(const TempHome& home)
{
    const QString path = home.file(QStringLiteral("registry.json"));
    {
        // The inner block ends the store's life before fileBytes reads the path, so the seed is
        // taken from a file the store has finished with.
        platform::Registry store(path);
        const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Local Dorv Applications\\DORV XQV "
                                           "Software\\Settings");
        store.createKey(key);
        store.setValue(key, QStringLiteral("Last project"),
                       platform::RegValue::fromText(QStringLiteral("Baustelle")));
        store.setValue(key, QStringLiteral("Last save mode"),
                       platform::RegValue::fromText(QStringLiteral("1")));
        // 4000000000 is above the signed 32-bit limit of 2147483647 but fits an unsigned 32-bit
        // number. It stands beside the text value "1", so both kinds of value occur in the file.
        store.setValue(key, QStringLiteral("Zahl"), platform::RegValue::fromNumber(4000000000u));
        store.setValue(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"),
                       QStringLiteral("/dev/ttyUSB0"), platform::RegValue::fromText(QStringLiteral("COM3")));
    }
    put("registry_store", "store", fileBytes(path));
}

void dictionary()
{
    TextTable german;
    ApplyDictionaryText(QString(), german);
    const QString whole = DictionaryText(german, german);
    // The whole file is large; a few sections keep the fuzzer fast, the language line and one section
    // in English show a translated file.
    const qsizetype cut = whole.indexOf(QLatin1Char('['), 2000);
    put("dictionary_file", "german-start", utf16File(whole.left(cut > 0 ? cut : whole.size())));
    TextTable english = german;
    english[TextEntry::LanguageName] = QStringLiteral("English");
    // Gives 25 entries a text that differs from the German one, numbered by table index. The texts
    // contain no '[', which the bracket searches below rely on.
    for (int i = TextEntry::Hauptansicht; i < TextEntry::Hauptansicht + 25; ++i)
        english[i] = QStringLiteral("Text %1|part").arg(i);
    const QString translated = DictionaryText(english, german);
    const qsizetype main = translated.indexOf(QStringLiteral("[Hauptansicht]"));
    const qsizetype next = translated.indexOf(QLatin1Char('['), main + 1);
    // Searching from 1 skips a bracket at the very start, so left(language) keeps the opening
    // section whole. The main-view section, from its own bracket up to the following one, is then
    // appended to it.
    const qsizetype language = translated.indexOf(QLatin1Char('['), 1);
    put("dictionary_file", "english-main-view",
        utf16File(translated.left(language) + translated.mid(main, next - main)));
}

void palettes()
{
    PaletteColours colours{};
    // Multiplying 0x10101 by k puts k into the three low bytes: k = 3 gives 0x030303, and the
    // last, k = 19, gives 0x131313.
    for (int k = 0; k < 20; ++k)
        colours[static_cast<std::size_t>(k)] = {static_cast<uint32_t>(0x10101u * k),
                                                static_cast<uint32_t>(k)};
    const QByteArray whole = FormatPaletteFile(colours);
    put("palette_file", "twenty", whole);
    const QString text = platform::fromUtf16Le(QByteArrayView(whole).sliced(2));
    // Starting at -2 passes over a semicolon in the last position and finds the one before it; the
    // + 1 keeps that one. "a;b;c;" becomes "a;b;", so the list ends cleanly but is one entry
    // short.
    put("palette_file", "nineteen", utf16File(text.left(text.lastIndexOf(QLatin1Char(';'), -2) + 1)));
    // replace changes the string in place, so it works on a copy. Each semicolon gets a line break
    // and a space behind it.
    put("palette_file", "line-ends",
        utf16File(QString(text).replace(QLatin1Char(';'), QStringLiteral(";\r\n "))));
}

void calibration()
{
    // The braces give members not set below a defined value; the raw bytes of the record go into
    // the seed.
    CalibrationRecord r{};
    for (int k = 0; k < 10; ++k) {
        r.ChangeDate[k] = 36526.0;
        r.Slope[k] = 1.0 + k;
        r.Offset[k] = -k;
        r.Computed[k] = k % 2;
        r.Correlation[k] = 0.9;
    }
    r.TargetSpeed = 2.5;
    r.TargetAmplitude = 2.1;
    r.TargetFrequency = 44.0;
    r.SpeedTolerance = 1.5;
    r.AmplitudeTolerance = 0.7;
    r.FrequencyTolerance = 2.0;
    r.TargetDirection = 1;
    const char16_t comment[] = u"Kalibrierung Los 3";
    // std::end of the array lies behind the terminating zero, so 18 characters and the zero are
    // copied, 19 units in total. r.Comment must have room for them.
    std::copy(std::begin(comment), std::end(comment), r.Comment);
    // The seed is the record's memory image, so a change to the order, type or size of its members
    // changes this file too.
    put("calibration_file", "record", QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
    put("calibration_file", "defaults", FormatCalibrationDefaults(CalibrationDefaults{3.0, 1.5, 40.0, 2}));
}

void coordinateList()
{
    // The shipped list, each of its four sections cut short: every part of the grammar, a small input.
    const QString source = QStringLiteral(DORV_SOURCE_DIR "/planning/data/Koordinatensysteme_Default.lst");
    const QByteArray bytes = fileBytes(source);
    const QStringList lines =
        platform::fromUtf16Le(QByteArrayView(bytes).sliced(2)).split(QStringLiteral("\r\n"));
    QStringList kept;
    // -1 means outside a section; from 0 on it counts the lines met since the section's opening
    // marker.
    int inSection = -1;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('<'))) {
            inSection = line.endsWith(QStringLiteral("Anfang>")) ? 0 : -1;
            kept << line;
        } else if (inSection < 0 || inSection++ < 25) {
            // Lines outside a section stay. Inside, the counter is compared before it grows, so
            // the values 0 to 24 pass and the 26th line is dropped. Marker lines are handled above
            // and do not count.
            kept << line;
        }
    }
    put("coordinate_list", "default-short", utf16File(kept.join(QStringLiteral("\r\n"))));
}

void mapBitmaps()
{
    // Every depth the map reader knows, small enough for many mutations a second.
    const std::vector<uint32_t> two = {0x00FFFFFF, 0x00000000};
    const std::vector<uint32_t> sixteen(16, 0x00FF8040);
    const std::vector<uint32_t> many(256, 0x00204080);
    // The parity of x + y alternates along rows and columns, giving 0 or 1, the two indices of a
    // two-entry table.
    const auto stripes = [](int x, int y) { return static_cast<uint32_t>((x + y) % 2); };
    put("map_bitmap", "1bpp", bitmaptest::makeBmp(9, 5, 1, two, stripes));
    // The tables have 2, 16 and 256 entries, as many as 1, 4 and 8 bits can address. The indices
    // stay inside them: here x is at most 6, and in the 8-bit image x * y is at most 4 * 3 = 12.
    put("map_bitmap", "4bpp", bitmaptest::makeBmp(7, 3, 4, sixteen, [](int x, int) { return uint32_t(x); }));
    put("map_bitmap", "8bpp",
        bitmaptest::makeBmp(5, 4, 8, many, [](int x, int y) { return uint32_t(x * y); }));
    put("map_bitmap", "16bpp",
        bitmaptest::makeBmp(6, 2, 16, {}, [](int x, int) { return x ? 0x7FFFu : 0x001Fu; }));
    put("map_bitmap", "24bpp",
        bitmaptest::makeBmp(3, 3, 24, {}, [](int x, int) { return 0x00FF0000u >> x; }));
    put("map_bitmap", "32bpp",
        bitmaptest::makeBmp(2, 2, 32, {}, [](int, int y) { return y ? 0x00FFFFFFu : 0x0000FF00u; }));
}

void mapHeaders()
{
    // A description as the program writes it, the same turned to UTF-16, and one with a field missing.
    MapGeoreference g;
    g.BaseX = -17;
    g.BaseY = 2048;
    // Values with 16 or more digits make the writer show its full number length; BaseX and Angle
    // add negative signs.
    g.BaseLongitude = 11.123456789012345;
    g.BaseLatitude = 50.98765432109876;
    g.Angle = -0.7853981633974483;
    g.PixelsPerMetre = 3.3333333333333335;
    const QByteArray text = FormatMapHeader(g);
    put("map_header", "written", text);
    put("map_header", "utf16", utf16File(QString::fromLatin1(text)));
    // The misspelt key hides the angle from a reader that looks for "Winkel", while the rest of
    // the text stays as written.
    put("map_header", "no-angle", FormatMapHeader(MapGeoreference{}).replace("Winkel", "Wnkl"));
}

void importTables()
{
    // A table as the program exports it (UTF-16 on disk, also as UTF-8), and the column assignment file.
    using namespace MeasuringPointTable;
    TableTexts texts;
    for (int i = 1; i <= FieldCount; ++i)
        texts.Headers << QStringLiteral("F%1").arg(i);
    texts.CalibrationKind = QStringLiteral("Kalibrierpunkt");
    texts.InformationKind = QStringLiteral("Infopunkt");
    QList<MeasuringPoint> points(2);
    points[0].Name = QStringLiteral("MP1");
    points[0].Latitude = 50.1234567890123;
    points[0].Longitude = 11.9876543210987;
    points[0].Altitude = 301.125;
    points[0].Time = 45352.4302083333;
    points[0].ReferenceValues[0] = 12.501;
    // A tab inside the name puts a control character into the middle of a table field.
    points[1].Name = QStringLiteral("K\tB");
    points[1].CalibrationPoint = 1;
    points[1].Active = 1;
    const QString table = Table(points, texts);
    put("import_table", "exported", utf16File(table));
    put("import_table", "exported-utf8", QByteArray("\xEF\xBB\xBF") + table.toUtf8());
    MappingFile mapping;
    mapping.Columns[3] = -1;
    mapping.Columns[4] = 7;
    mapping.SourcePath = QStringLiteral("/home/dorv/Punkte, alt.txt");
    put("import_mapping", "written", MappingFileBytes(mapping));
    // mid(2) takes the byte order mark off before the text is decoded and written again as 8-bit
    // text.
    put("import_mapping", "8bit",
        platform::toWindows1252(platform::fromUtf16Le(MappingFileBytes(mapping).mid(2))));
}

void geolinesAndLists()
{
    // A geoline as the geoline tests write it, in 8-bit text and in UTF-16.
    const QByteArray geoline =
        "[DORV Geolinienbeschreibung]\r\n\tAnfangszeile(Index):\t1\r\n"
        "\tKoordinatensystem:\tKSN;7;0;12;0;6;10;3;1;0;1;0;\r\nMAXTRACK=2\r\n"
        "A 11.0 50.0 100\r\nA2 11.00001 50.0 100\r\nB 11.0 50.0001 101\r\nB2 11.00001 50.0001 101\r\n"
        "C 11.0 50.0001 102\r\nC2 11.0 50.0001 102\r\n";
    put("geoline_files", "three-stations", geoline);
    put("geoline_files", "three-stations-utf16", utf16File(QString::fromLatin1(geoline)));
    // Positions with every separator and decimal mark the list reads.
    const QString positions =
        QStringLiteral("\r\n  50,123 11,456  \r\n50.123;11.456\r\n50.1\t11.4\r\nx 1\r\n");
    put("position_list", "separators", positions.toLatin1());
    put("position_list", "separators-utf16", utf16File(positions));
    // A measuring point on the clipboard, as UTF-16 and as 8-bit text.
    MeasuringPoint point;
    point.Name = QStringLiteral("MP7");
    point.Latitude = 50.1234567890123;
    point.Longitude = 11.9876543210987;
    point.Altitude = 301.125;
    point.Time = 45352.4302083333;
    point.ReferenceValues[2] = 37.5;
    const QString line = MeasuringPointClipboard::FormatLine(point);
    // Clipboard text goes in without a byte order mark, so this calls toUtf16Le directly and not
    // utf16File.
    put("clipboard_line", "point-utf16", platform::toUtf16Le(line));
    put("clipboard_line", "point-8bit", platform::toWindows1252(line));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come after the application object: on Unix, Qt's constructor sets the locale from the
    // environment, and a German one would make C number formatting write decimal commas.
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        // A wrong call returns 2; a seed that cannot be written ends with 1.
        return 2;
    }
    gRoot = QString::fromLocal8Bit(argv[1]);
    TempHome home;
    sentences();
    peerMessages();
    projects(home);
    settings();
    registry(home);
    dictionary();
    palettes();
    calibration();
    coordinateList();
    mapBitmaps();
    mapHeaders();
    importTables();
    geolinesAndLists();
    return 0;
}

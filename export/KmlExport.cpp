/*
 * Turns the project's records into a KML document with one coloured polygon per covered cell.
 * ExportProject takes a snapshot of the records, has the cells evaluated from it, gathers the
 * document fields and passes everything to WriteDocument, which sends the text through the
 * buffering Writer. The cells refer to records by index, so the evaluation and the writing must
 * use the same snapshot. A write error is remembered in the Writer and comes back as the return
 * value, and ExportProject replaces the target file only when every step before the commit
 * succeeded.
 */
#include "export/KmlExport.h"

#include "core/GlobalDataBlock.h"
#include "core/WindowTransform.h"
#include "export/CellEvaluation.h"
#include "export/ExportProgress.h"
#include "export/OnlineExport.h"
#include "export/RecordSnapshot.h"
#include "export/SentenceFields.h"

#include <QIODevice>
#include <QSaveFile>

#include <cmath>

namespace KmlExport {

namespace {

/** Collects the document in UTF-8 and hands it to the device in large writes. */
class Writer
{
public:
    // The 4096 bytes beyond the chunk leave room for the text that crosses the limit, so the
    // buffer seldom has to grow before it is flushed.
    explicit Writer(QIODevice& out) : mOut(out) { mBuffer.reserve(kChunk + 4096); }
    void line(const QString& text)
    {
        mBuffer += text.toUtf8();
        mBuffer += "\r\n";
        if (mBuffer.size() >= kChunk)
            flush();
    }
    void raw(const QByteArray& text)
    {
        mBuffer += text;
        if (mBuffer.size() >= kChunk)
            flush();
    }
    bool flush()
    {
        // A short write counts as a failure. The flag never returns to true, and the buffer is
        // emptied either way, so the refused bytes are not tried again.
        if (!mBuffer.isEmpty() && mOut.write(mBuffer) != mBuffer.size())
            mOk = false;
        mBuffer.clear();
        return mOk;
    }
    bool ok() const { return mOk; }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    QIODevice& mOut;
    QByteArray mBuffer;
    bool mOk = true;
};

QByteArray fixed12(double v)
{
    return SentenceFields::Fixed(v, 12).toLatin1();
}

} // namespace

QString EscapeXml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each character is looked at once and the result goes to a separate string, so the
        // ampersand that starts an inserted entity is not escaped a second time.
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            // Control characters other than tab, line feed and carriage return are not allowed in XML 1.0,
            // nor are the two noncharacters U+FFFE and U+FFFF.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
                c != QLatin1Char('\r'))
                break;
            // The loop sees UTF-16 units. Surrogates lie below 0xFFFE and pass through, so
            // characters outside the basic plane survive as pairs.
            if (c.unicode() >= 0xFFFE)
                break;
            out += c;
        }
    }
    return out;
}

bool WriteDocument(QIODevice& out, const DocumentFields& f, const CellPointList& cells,
                   const RecordSnapshot& records)
{
    // Cell size in degrees: 300 mm become 0.3 m. A degree of longitude shrinks with the cosine of
    // the latitude, so at 60 degrees a cell is about twice as wide in degrees as it is high. The
    // one mean latitude serves all cells, which gives them the same width.
    const double metres = f.TileSizeMm / 1000.0;
    const double dLat = metres * DegreesLatitudePerMetre;
    const double dLon = metres / (MetresPerDegreeLatitude * std::cos(f.MeanLatitude * RadiansPerDegree));

    Writer w(out);
    w.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    w.line(QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"));
    w.line(QStringLiteral("<Document>"));
    w.line(QStringLiteral("<name>%1</name>").arg(EscapeXml(f.SiteName)));
    for (int i = 0; i < 18; ++i) {
        const uint32_t c = f.Colours[static_cast<std::size_t>(i)];
        // KML orders a colour as alpha, blue, green, red, so the bytes of 0x00BBGGRR are written
        // from the top down: 0x00112233 gives "bf112233". The alpha bf (191 of 255) lets the map
        // show through.
        const auto hex = [](uint32_t b) {
            return QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0'));
        };
        // The style number is padded to two digits and has to match the styleUrl built for the
        // placemarks below, such as "Poly05".
        w.line(QStringLiteral(
                   "<Style id=\"Poly%1\"><LineStyle><width>0</width></LineStyle><PolyStyle><color>bf%2%3%4"
                   "</color></PolyStyle></Style>")
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(hex(c >> 16), hex(c >> 8), hex(c)));
    }
    w.line(QStringLiteral("<Folder>"));
    w.line(QStringLiteral("<name>%1</name>").arg(EscapeXml(f.SectionName)));
    w.line(QStringLiteral("<visibility>1</visibility>"));
    w.line(QStringLiteral("<description>Kachelzellengroesse %1 mm</description>")
               .arg(static_cast<uint32_t>(f.TileSizeMm)));

    // A failed write shows up only once a chunk has been flushed; the loop then ends instead of
    // formatting the remaining cells.
    for (int i = 0; i < cells.count() && w.ok(); ++i) {
        const CellPoint& p = cells.at(i);
        const MeasurementRecord& r = records.record(p.LastRecord);
        const uint32_t passes = static_cast<uint32_t>(p.PassCount);
        // There are 18 styles, 0 to 17, and the last one takes everything above: 5 passes use
        // Poly05, 23 passes use Poly17, while the name still says 23.
        const uint32_t style = passes >= 18 ? 17 : passes;
        QByteArray b;
        b.reserve(520);
        b += "<Placemark>\r\n<name>Ueb=";
        b += QByteArray::number(passes);
        b += ";ZSW=";
        // ZSW is stored in tenths, so 253 is written as 25.3.
        b += SentenceFields::Fixed(r.ZSW * 0.1, 1).toLatin1();
        b += "</name>\r\n<styleUrl>#Poly";
        if (style < 10)
            b += '0';
        b += QByteArray::number(style);
        b += "</styleUrl>\r\n<Polygon><altitudeMode>relativeToGround</altitudeMode>\r\n"
             "<outerBoundaryIs><LinearRing><coordinates>\r\n";
        // The cell's point is its north-west corner: the width is added to the longitude and the
        // height taken from the latitude. The corners run north-west, north-east, south-east,
        // south-west.
        const double lon[4] = {p.Longitude, p.Longitude + dLon, p.Longitude + dLon, p.Longitude};
        const double lat[4] = {p.Latitude, p.Latitude, p.Latitude - dLat, p.Latitude - dLat};
        for (int k = 0; k < 4; ++k) {
            b += fixed12(lon[k]);
            b += ',';
            b += fixed12(lat[k]);
            b += ",1\r\n";
        }
        b += "</coordinates></LinearRing></outerBoundaryIs></Polygon>\r\n</Placemark>\r\n";
        w.raw(b);
    }
    w.line(QStringLiteral("</Folder>"));
    w.line(QStringLiteral("</Document>"));
    w.line(QStringLiteral("</kml>"));
    return w.flush();
}

bool ExportProject(const GlobalDataBlock& data, const QString& fileName, QString* failedPath)
{
    const RecordSnapshot records = RecordSnapshot::take(data);
    CellPointList cells;
    cells.startRun();
    CellEvaluationInput in = EvaluationInputFrom(data, records);
    ExportProgress silent;
    // An area the evaluation refuses writes no document: the earlier one stays.
    const bool evaluated = EvaluateCells(in, CellListKind::Kml, 0, 0, cells, silent);

    DocumentFields f;
    f.SiteName = OnlineExport::SiteFolderName(data.SiteFolder);
    f.SectionName = data.SectionName;
    f.TileSizeMm = in.TileSizeMm;
    f.MeanLatitude = (in.MinLatitude + in.MaxLatitude) / 2.0;
    for (int i = 0; i < 18; ++i)
        f.Colours[static_cast<std::size_t>(i)] = data.LegendPalettes[0].BackColor[i];

    // Written to a temporary file and renamed, so a failed export leaves no half document behind.
    // The explicit flush: the commit's own flush of the buffered rest does not report a full disk.
    QSaveFile file(fileName);
    // The order matters: a refused evaluation never opens the file, and the commit is reached only
    // after the document and the flush succeeded. Without a commit QSaveFile drops its temporary
    // file when it is destroyed.
    const bool ok = evaluated && file.open(QIODevice::WriteOnly) && WriteDocument(file, f, cells, records) &&
                    file.flush() && file.commit();
    if (!ok && failedPath)
        *failedPath = fileName;
    // Reached on success and on failure alike, because the steps above are joined in one
    // expression instead of returning early.
    cells.release();
    return ok;
}

} // namespace KmlExport

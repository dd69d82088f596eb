#pragma once

#include <QString>

#include <array>
#include <cstdint>

class CellPointList;
class QIODevice;
class RecordSnapshot;
struct GlobalDataBlock;

/** \file
 * The KML export: the covered cells of the section as coloured polygons,
 * one placemark per cell named by its pass count and the ZSW of its last
 * pass, styled by the pass-count legend. UTF-8 without a byte-order mark,
 * CR LF line ends.
 */
namespace KmlExport {

/** \brief What the document says besides its cells. */
struct DocumentFields
{
    QString SiteName; //!< the job-site folder name
    QString SectionName;
    int32_t TileSizeMm = 300;
    double MeanLatitude = 0.0;          //!< of the data extent; gives the cell's width in degrees
    std::array<uint32_t, 18> Colours{}; //!< the pass-count legend's background colours, 0x00BBGGRR
};

/** \brief The text with & < > " ' written as XML entities and the characters XML 1.0 forbids left out. */
QString EscapeXml(const QString& text);

/** \brief Writes the document; false when a write failed. */
bool WriteDocument(QIODevice& out, const DocumentFields& fields, const CellPointList& cells,
                   const RecordSnapshot& records);

/** \brief Builds the cells of every shown record and writes "<site>/Export/<section>.kml".
 *
 * Returns false (and the path in `failedPath`) when the file could not be
 * written or the cells could not be built; the earlier file then stays. GUI thread; reads the records through
 * a snapshot.
 */
bool ExportProject(const GlobalDataBlock& data, const QString& fileName, QString* failedPath = nullptr);

} // namespace KmlExport

/*
 * Builds the report text of the passes over one measuring point and runs the compaction model
 * again for each of them. The positions arrive newest first and are copied in reverse, because
 * each successful model answer is the starting degree of the next, later pass. The record list is
 * read under its lock and the machine table is copied, so the loop that calls the model and
 * formats the text works on local copies of both.
 */
#include "analysis/PassHistory.h"

#include "core/GlobalDataBlock.h"
#include "core/MeasurementRecord.h"
#include "core/MeasuringPoint.h"
#include "core/ModelRecord.h"
#include "platform/NumberConversion.h"

#include <mutex>

namespace {

// Prints negative values as their unsigned counterpart: -1 becomes 4294967295.
QString u(int32_t value)
{
    return QString::number(static_cast<uint32_t>(value));
}

QString two(int value)
{
    return QString::asprintf("%02u", static_cast<unsigned>(value));
}

// Null for an index outside 0 to LayerCount - 1, so a record or point naming an unknown layer
// yields zeros instead of reading past the table.
const LayerEntry* layerAt(const GlobalDataBlock& data, int index)
{
    return index >= 0 && index < data.LayerCount ? &data.Layers[static_cast<std::size_t>(index)] : nullptr;
}

// The degree in tenths: 85.5 becomes 855. Without a layer it is 0.
int32_t paverDegree(const LayerEntry* layer)
{
    return layer ? platform::clampToInteger<int32_t>(layer->DegreeAfterPaver * 10.0) : 0;
}

//! The labels of the 24 value lines; lines 1 to 9 have a blank before the number, the others none.
constexpr const char* kLines[23] = {
    " 1 Vorgängewert Verdichtung: ",
    " 2 Überfahrt aktuell: ",
    " 3 Temperatur: ",
    " 4 Geschwindigkeit: ",
    " 5 Frequenz: ",
    " 6 VOST (Modus): ",
    " 7 Amplitude: ",
    " 8 Fahrrichtung: ",
    " 9 ZSW: ",
    "10 RMV: ",
    "11 Verdichtungswiderstand: ",
    "12 Schichtdicke: ",
    "13 Schicht: ",
    "14 Bandagenbreite: ",
    "15 Bandagendurchmesser: ",
    "16 Achslast: ",
    "17 Verdichtungsklasse: ",
    "18 Verdichtungszusatz: ",
    "19 Sondenwert VG: ",
    "20 Aktueller Modell-VG: ",
    "21 DLL-Software-Version: ",
    "22 Walze: ",
    "23 Mischgut: ",
};

// The printed line number runs from 1 to 23 and is one above the label's index; the function does
// not check it, so callers must stay in that range.
QString valueLine(int line, const QString& value)
{
    return QStringLiteral("\t\t\t\t") + QString::fromUtf8(kLines[line - 1]) + value + QStringLiteral("\r\n");
}

} // namespace

QString PassHistory::Text(const MeasuringPoint& point, const GlobalDataBlock& data) const
{
    const int pointLayer = point.RollerValues[MeasuringPoint::RollerLayer];
    std::vector<POSITION> positions;
    if (RecordsAtPoint)
        positions = RecordsAtPoint(point.Longitude, point.Latitude, pointLayer);

    // The records are copied out first, so the model is never called under the record-list lock.
    std::vector<MeasurementRecord> passes;
    // With the full size reserved here, push_back does not reallocate while the record lock is
    // held.
    passes.reserve(positions.size());
    {
        // Positions stay valid: only the GUI thread removes records, and it is here.
        std::lock_guard lock(data.RecordStore.Lock);
        for (auto it = positions.rbegin(); it != positions.rend(); ++it)
            passes.push_back(data.RecordStore.Records.GetAt(*it).Record);
    }

    // The serial receiver completes machine entries while this runs: their strings are read from a copy.
    const std::vector<MachineEntry> machines = MachineTableCopy(data);

    QString text;
    // The first pass starts from the paver degree of the point's own layer, whereas field 16 below
    // takes it from the layer of each record.
    auto previous = static_cast<uint16_t>(paverDegree(layerAt(data, pointLayer)));
    int n = 0;
    for (const MeasurementRecord& r : passes) {
        ++n;
        const platform::OleDateTime when = RecordTime(r.Time);
        const LayerEntry* layer = layerAt(data, r.Schicht);
        // A machine number beyond the copied table gives null; diameter and axle load are then 0
        // and the drum name stays empty.
        const MachineEntry* machine = r.Maschine < machines.size() ? &machines[r.Maschine] : nullptr;

        ModelRecord m;
        m[0] = previous;
        m[1] = n;
        m[2] = r.Temperatur;
        m[3] = r.Geschwindigkeit;
        m[4] = r.Frequenz;
        m[5] = RecordCompactionMode(r);
        m[6] = r.Amplitude;
        m[7] = RecordBackward(r) ? 1 : 0;
        m[8] = r.ZSW;
        m[9] = r.RMV;
        m[10] = layer ? layer->CompactionResistance : 0;
        m[11] = layer ? layer->Thickness : 0;
        m[12] = r.Schicht;
        m[13] = r.Bandagenbreite;
        m[14] = machine ? machine->DrumDiameter : 0;
        m[15] = machine ? machine->AxleLoad : 0;
        m[16] = paverDegree(layer);
        m[17] = 0;

        text += QStringLiteral("\t\t\tUeberfahrt Nr.%1\r\n").arg(n);
        if (when.isValid()) {
            text += QStringLiteral("\t\t\tDatum %1.%2.%3\r\n")
                        .arg(two(when.day()), two(when.month()), QString::asprintf("%04d", when.year()));
            text += QStringLiteral("\t\t\tZeit %1:%2:%3\r\n")
                        .arg(two(when.hour()), two(when.minute()), two(when.second()));
        } else {
            text += QStringLiteral("\t\t\tDatum 00.00.0000\r\n\t\t\tZeit 00:00:00\r\n");
        }
        // Without a model binding the result is -1, so each pass gets its heading and the failure
        // line only.
        const int32_t result = CallModel ? CallModel(m) : -1;
        if (result != 0) {
            text += QStringLiteral("\t\t\t\t Aufruf der DLL-Funktion fehlgeschlagen!\r\n");
            // A failed pass keeps its number but leaves `previous` as it was, so the next pass
            // continues from the last successful answer.
            continue;
        }
        // Only the low 16 bits of the answer carry over, so 65537 would continue as 1, while the
        // closing line of the pass prints the full value.
        previous = static_cast<uint16_t>(static_cast<uint32_t>(m[20]) & 0xFFFFu);
        for (int line = 1; line <= 18; ++line)
            text += valueLine(line, u(m[line - 1]));
        text += valueLine(19, u(point.RollerValues[18]));
        text += valueLine(20, u(point.RollerValues[19]));
        text += valueLine(21, u(m[22]));
        text += valueLine(22, machine ? machine->DrumName : QString());
        text += valueLine(23, QString());
        text += QStringLiteral("\t\t\t\tRückgabewert aus DLL: %1 (Fehler:%2)\r\n").arg(u(m[20]), u(m[21]));
    }
    text += QStringLiteral("\t\t<Ende>\r\n");
    return text;
}

/*
 * Builds one semicolon-separated text line from a measurement record, or the column header when
 * there is no record.
 */
#include "export/CsvRows.h"

#include "core/MeasurementRecord.h"
#include "export/SentenceFields.h"

QString WriteCsvRow(const MeasurementRecord* record)
{
    // The header and the appends below must keep the same column order, since nothing but position
    // ties a value to its name.
    if (!record)
        return QStringLiteral(
            "TT.MM.JJ;SS:MM:ss.hh;Latitude;Longitude;Altitude;DatenStatus;Maschine;Bodenart;"
            "Schicht;Geschwindigkeit;ZSW;RMV;Frequenz;Amplitude;Temperatur;Bandagenbreite;"
            "Texturtiefe;Texturtaldurchmesser;AkustischeDaempfung;AkustischeFrequenz;QlmStatus;"
            "\r\n");
    const MeasurementRecord r = *record;
    const SentenceFields::PackedParts t = SentenceFields::SplitPackedTime(r.Time);
    QString line;
    line.reserve(160);
    line += SentenceFields::TwoDigits(t.Day) + QLatin1Char('.') + SentenceFields::TwoDigits(t.Month) +
            QLatin1Char('.') + SentenceFields::TwoDigits(t.Year) + QLatin1Char(';');
    line += SentenceFields::TwoDigits(t.Hour) + QLatin1Char(':') + SentenceFields::TwoDigits(t.Minute) +
            QLatin1Char(':') + SentenceFields::TwoDigits(t.Second) + QLatin1Char('.') +
            SentenceFields::TwoDigits(t.Centisecond) + QLatin1Char(';');
    line += SentenceFields::Degrees(r.Latitude) + QLatin1Char(';');
    line += SentenceFields::Degrees(r.Longitude) + QLatin1Char(';');
    line += SentenceFields::Fixed3(r.Altitude) + QLatin1Char(';');
    line += QString::number(r.DatenStatus) + QLatin1Char(';');
    line += QString::number(r.Maschine) + QLatin1Char(';');
    line += QString::number(r.Bodenart) + QLatin1Char(';');
    line += QString::number(r.Schicht);
    // Here the separator goes before each value, because the layer above was appended without one.
    // The order of the measured values has to match the header columns from Geschwindigkeit to
    // AkustischeFrequenz.
    for (const int16_t v : SentenceFields::MeasuredValues(r))
        line += QLatin1Char(';') + QString::number(v);
    // The second argument is the number base: a status of 255 comes out as FF.
    line += QLatin1Char(';') + QString::number(r.QlmStatus, 16).toUpper() + QStringLiteral("\r\n");
    return line;
}

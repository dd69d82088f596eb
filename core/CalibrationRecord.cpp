#include "core/CalibrationRecord.h"

#include "core/LayerEntry.h"
#include "platform/TextFiles.h"

#include <QFile>

#include <bit>
#include <cstring>

QString CalibrationFilePath(const QString& siteFolder, const QString& title)
{
    return siteFolder + QStringLiteral("/Calibration/") + title + QStringLiteral(".clb");
}

std::optional<CalibrationRecord> DecodeCalibrationRecord(const QByteArray& bytes)
{
    // The record is the file's bytes as they stand; fields of a packed struct are not bound by reference.
    static_assert(std::endian::native == std::endian::little, "the calibration file is little-endian");
    if (bytes.size() != CalibrationRecord::Size)
        return std::nullopt;
    CalibrationRecord r;
    std::memcpy(&r, bytes.constData(), sizeof r);
    return r;
}

std::optional<CalibrationRecord> ReadCalibrationFile(const QString& path)
{
    QFile f;
    if (!platform::openRegularFile(f, path) || f.size() != CalibrationRecord::Size)
        return std::nullopt;
    return DecodeCalibrationRecord(f.read(CalibrationRecord::Size));
}

void RefreshLayerFromCalibration(const CalibrationRecord& record, LayerEntry& layer)
{
    for (std::size_t k = 0; k < 10; ++k) {
        layer.Slope[k] = record.Slope[k];
        layer.Offset[k] = record.Offset[k];
        layer.Calibrated[k] = record.Computed[k];
    }
    layer.CalibrationSpeed = record.TargetSpeed;
    layer.CalibrationAmplitude = record.TargetAmplitude;
    layer.CalibrationFrequency = record.TargetFrequency;
    layer.CalibrationDirection = record.TargetDirection;
}

bool RefreshLayerFromCalibrationFile(const QString& siteFolder, LayerEntry& layer)
{
    if (siteFolder.isEmpty() || layer.CalibrationTitle.isEmpty())
        return false;
    const auto record = ReadCalibrationFile(CalibrationFilePath(siteFolder, layer.CalibrationTitle));
    if (!record)
        return false;
    RefreshLayerFromCalibration(*record, layer);
    return true;
}

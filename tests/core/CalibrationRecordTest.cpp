#include "core/CalibrationRecord.h"

#include "core/LayerEntry.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstddef>

TEST(CalibrationRecordTest, FieldsSitAtTheirFileOffsets)
{
    EXPECT_EQ(offsetof(CalibrationRecord, Slope), 80u);
    EXPECT_EQ(offsetof(CalibrationRecord, Offset), 160u);
    EXPECT_EQ(offsetof(CalibrationRecord, Computed), 240u);
    EXPECT_EQ(offsetof(CalibrationRecord, Correlation), 280u);
    EXPECT_EQ(offsetof(CalibrationRecord, TargetSpeed), 360u);
    EXPECT_EQ(offsetof(CalibrationRecord, TargetFrequency), 376u);
    EXPECT_EQ(offsetof(CalibrationRecord, TargetDirection), 408u);
    EXPECT_EQ(offsetof(CalibrationRecord, Comment), 412u);
}

TEST(CalibrationRecordTest, OnlyExactlySizedBytesDecodeAndTheRefreshTouchesOnlyLineAndTargets)
{
    CalibrationRecord r{};
    r.Slope[2] = 1.75;
    r.Offset[2] = -3.0;
    r.Computed[2] = 1;
    r.TargetSpeed = 2.5;
    r.TargetAmplitude = 2.1;
    r.TargetFrequency = 44.0;
    r.TargetDirection = 2;
    r.SpeedTolerance = 9.0;
    const QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    EXPECT_FALSE(DecodeCalibrationRecord(bytes.first(8411)).has_value());
    EXPECT_FALSE(DecodeCalibrationRecord(bytes + QByteArray(1, '\0')).has_value());
    const auto decoded = DecodeCalibrationRecord(bytes);
    ASSERT_TRUE(decoded.has_value());

    LayerEntry layer;
    layer.Name = QStringLiteral("L");
    layer.Thickness = 45;
    layer.SoilType = QStringLiteral("Sand");
    RefreshLayerFromCalibration(*decoded, layer);
    EXPECT_EQ(layer.Slope[2], 1.75);
    EXPECT_EQ(layer.Offset[2], -3.0);
    EXPECT_EQ(layer.Calibrated[2], 1);
    EXPECT_EQ(layer.Slope[0], 0.0);
    EXPECT_EQ(layer.CalibrationSpeed, 2.5);
    EXPECT_EQ(layer.CalibrationAmplitude, 2.1);
    EXPECT_EQ(layer.CalibrationFrequency, 44.0);
    EXPECT_EQ(layer.CalibrationDirection, 2);
    EXPECT_EQ(layer.Thickness, 45);
    EXPECT_EQ(layer.SoilType, QStringLiteral("Sand"));
}

TEST(CalibrationRecordTest, ALoadedLayerIsRefreshedOnlyFromAnExactlySizedFileOfItsTitle)
{
    TempHome home;
    const QString site = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Calibration")));
    CalibrationRecord r{};
    r.Slope[0] = 3.0;
    const QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    const auto write = [&](const QString& title, const QByteArray& b) {
        QFile f(CalibrationFilePath(site, title));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    write(QStringLiteral("ok"), bytes);
    write(QStringLiteral("long"), bytes + QByteArray(1, '\0'));

    LayerEntry layer;
    layer.Slope[0] = 9.0;
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer)) << "no title";
    layer.CalibrationTitle = QStringLiteral("long");
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer));
    layer.CalibrationTitle = QStringLiteral("missing");
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(site, layer));
    EXPECT_EQ(layer.Slope[0], 9.0);
    layer.CalibrationTitle = QStringLiteral("ok");
    EXPECT_FALSE(RefreshLayerFromCalibrationFile(QString(), layer)) << "no job site";
    EXPECT_TRUE(RefreshLayerFromCalibrationFile(site, layer));
    EXPECT_EQ(layer.Slope[0], 3.0);
}

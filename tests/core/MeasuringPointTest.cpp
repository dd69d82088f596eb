/*
 * Takes measuring points through their save record and back. The record holds the two texts first
 * and a part of fixed size after them, so the length of the texts decides where the numbers lie.
 * The tests follow from that: plain round trips, a record cut short, texts with a NUL character
 * inside, and texts too long for the record. They compare the point read back with the original,
 * adjusted only where the record is expected to change it.
 */
#include "core/MeasuringPoint.h"

#include "core/SaveRecord.h"
#include "platform/OleDateTime.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MeasuringPointTest, APointRoundTripsAndItsRecordLengthFollowsItsTexts)
{
    MeasuringPoint p;
    p.Name = QStringLiteral("MP12");
    p.CalibrationPoint = 1;
    p.Active = 0;
    p.Latitude = 50.123456789;
    p.Longitude = -8.5;
    p.Altitude = 99.25;
    p.BackColour = 0xFFFFFE;
    p.TextColour = 0x0000FF;
    p.TextAlignment = 3;
    p.DisplayMode = 7;
    for (int i = 0; i < 10; ++i)
        p.ReferenceValues[static_cast<std::size_t>(i)] = i * 1.5;
    p.Machine = 4;
    p.Time = 45413.75;
    // The values run up from -1000 in steps of 100, so they include negative numbers and a wrong
    // index or lost sign would show.
    for (int k = 0; k < MeasuringPoint::RollerValueCount; ++k)
        p.RollerValues[static_cast<std::size_t>(k)] = static_cast<int16_t>(k * 100 - 1000);

    SaveRecord r;
    p.ToSaveRecord(r);
    EXPECT_EQ(r.Type, 15);
    // "MP12" takes 2 * 4 bytes. The other 182 are 4 bytes for the ends of the two texts and the
    // fixed part of 178.
    EXPECT_EQ(r.Length, 2 * 4 + 182);
    EXPECT_EQ(r.Length, 2 * 4 + 4 + MeasuringPoint::FixedPartSize);
    // The fixed part follows the two strings: the calibration flag at 2(N + M) + 4.
    EXPECT_EQ(r.Data[12], 1);
    MeasuringPoint back;
    back.FromSaveRecord(r);
    EXPECT_EQ(back, p);

    p.Comment = QStringLiteral("Ecke Süd");
    // The same record is filled again and must take the new length: 12 characters in all, so 24 +
    // 182 = 206.
    p.ToSaveRecord(r);
    EXPECT_EQ(r.Length, 2 * (4 + 8) + 182);
    back.FromSaveRecord(r);
    EXPECT_EQ(back, p);
}

// The fixed part is read whole or not at all. With its last byte missing, even the fields that are
// still complete fall back to their defaults, while the texts in front of it are kept. The point
// therefore carries non-default values in the fields checked.
TEST(MeasuringPointTest, ARecordOneByteShortKeepsTheTextsAndTakesTheDefaultsWithTimeNow)
{
    MeasuringPoint p;
    p.Name = QStringLiteral("MP12");
    p.Comment = QStringLiteral("c");
    p.Active = 0;
    p.BackColour = 0xFFFFFF;
    p.Machine = 3;
    p.RollerValues[12] = 2;
    SaveRecord r;
    p.ToSaveRecord(r);

    const double before = platform::OleDateTime::currentLocal().days();
    MeasuringPoint back;
    back.FromSaveRecord(r.bytes().first(r.Length - 1u));
    const double after = platform::OleDateTime::currentLocal().days();
    EXPECT_EQ(back.Name, p.Name);
    EXPECT_EQ(back.Comment, p.Comment);
    EXPECT_EQ(back.Active, 1);
    EXPECT_EQ(back.BackColour, 0u);
    EXPECT_EQ(back.Machine, 0);
    EXPECT_EQ(back.RollerValues[12], 0);
    // The default time is the moment of reading, so it is bracketed by two clock readings. The
    // slack of 1e-6 days is about 0.09 seconds.
    EXPECT_GE(back.Time, before - 1e-6);
    EXPECT_LE(back.Time, after + 1e-6);

    // The second argument replaces the current time as the default.
    back.FromSaveRecord({}, 12.0);
    EXPECT_TRUE(back.Name.isEmpty());
    EXPECT_EQ(back.Time, 12.0);
}

// A NUL ends a text in the record. Were the characters behind it written too, the reader would
// take them for the next text and look for the fixed part in the wrong place; comparing the
// complete point covers that.
TEST(MeasuringPointTest, ATextWithANulCharacterIsStoredUpToItAndThePointReadsBackWhole)
{
    struct Case
    {
        QString Name;
        QString Comment;
        QString StoredName;
        QString StoredComment;
    };
    const QString nul(QChar(u'\0'));
    const std::vector<Case> cases = {
        {QStringLiteral("MP") + nul + QStringLiteral("7"), QString(), QStringLiteral("MP"), QString()},
        {QStringLiteral("MP3"), QStringLiteral("Ecke") + nul + QStringLiteral("Nord"), QStringLiteral("MP3"),
         QStringLiteral("Ecke")},
        {nul + nul, nul, QString(), QString()},
    };
    for (const Case& c : cases) {
        MeasuringPoint p;
        p.Name = c.Name;
        p.Comment = c.Comment;
        p.Active = 0;
        p.Latitude = 51.25;
        p.Longitude = 7.5;
        p.BackColour = 0x123456;
        p.ReferenceValues[4] = 88.5;
        p.Time = 45000.5;
        p.RollerValues[12] = 3;
        SaveRecord r;
        p.ToSaveRecord(r);
        MeasuringPoint back;
        back.FromSaveRecord(r);
        MeasuringPoint expected = p;
        expected.Name = c.StoredName;
        expected.Comment = c.StoredComment;
        EXPECT_EQ(back, expected) << c.Name.size() << " " << c.Comment.size();
    }
}

// The limit applies to both texts together, and the name is served first. With "MP1" the comment
// has most - 3 characters left, so the final 'x' of a comment one longer is cut. A name longer
// than the limit is cut to it and leaves no room for the comment.
TEST(MeasuringPointTest, LongTextsShareTheRecordAndOnlyWhatIsBeyondItIsCut)
{
    const int most = MeasuringPoint::MaxTextLength();
    const auto units = [](int n, char c) { return QString(n, QLatin1Char(c)); };
    struct Case
    {
        const char* legend;
        QString Name;
        QString Comment;
        QString StoredName;
        QString StoredComment;
    };
    const Case cases[] = {
        {"a long comment beside a short name", QStringLiteral("MP1"), units(30000, 'c'),
         QStringLiteral("MP1"), units(30000, 'c')},
        {"texts that fill the record", units(20000, 'n'), units(most - 20000, 'c'), units(20000, 'n'),
         units(most - 20000, 'c')},
        {"one unit beyond: the comment's end goes", QStringLiteral("MP1"),
         units(most - 3, 'c') + QLatin1Char('x'), QStringLiteral("MP1"), units(most - 3, 'c')},
        {"a name beyond the record leaves no comment", units(most + 5, 'n'), QStringLiteral("c"),
         units(most, 'n'), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MeasuringPoint p;
        p.Name = c.Name;
        p.Comment = c.Comment;
        p.Latitude = 51.25;
        p.BackColour = 0x123456;
        p.Time = 45000.5;
        p.RollerValues[12] = 3;
        SaveRecord r;
        p.ToSaveRecord(r);
        EXPECT_EQ(r.Length, 2 * (c.StoredName.size() + c.StoredComment.size()) + 182);
        MeasuringPoint back;
        // The default time 1.0 differs from the stored 45000.5, so a reader that missed the fixed
        // part would be noticed.
        back.FromSaveRecord(r.bytes(), 1.0);
        MeasuringPoint expected = p;
        expected.Name = c.StoredName;
        expected.Comment = c.StoredComment;
        // Compared as a whole, so that a failure does not print the texts.
        EXPECT_EQ(back.Name.size(), expected.Name.size());
        EXPECT_EQ(back.Comment.size(), expected.Comment.size());
        EXPECT_TRUE(back == expected);
    }
}

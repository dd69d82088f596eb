/*
 * Damages a valid project file in seven ways and checks that the readers survive it and agree on
 * what is left. The frame offsets of one valid file are found once; each round then mutates a
 * fresh copy of its bytes and decodes that in memory. One round in twenty also writes the copy to
 * disk and runs the file-based functions on it, with the byte count from the in-memory decoder as
 * the reference they must match.
 */
#include "project/ProjectFileCodec.h"

#include "ProjectFixtures.h"
#include "project/AppendFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <random>

using namespace ProjectFileCodec;

namespace {

// Walks the frames with the parser itself, which moves offset past each complete record, so the
// start has to be saved before the call. The walk ends at the first status other than Complete.
std::vector<std::size_t> frameOffsets(const std::vector<unsigned char>& bytes)
{
    std::vector<std::size_t> offsets;
    std::size_t offset = 0;
    SaveRecordView v;
    for (;;) {
        const std::size_t at = offset;
        if (ParseSaveRecord(bytes, offset, v) != FrameStatus::Complete)
            break;
        offsets.push_back(at);
    }
    return offsets;
}

/** One mutation of a valid file, picked by the generator. */
std::vector<unsigned char> mutate(const std::vector<unsigned char>& base,
                                  const std::vector<std::size_t>& frames, std::mt19937& rng)
{
    std::vector<unsigned char> b = base;
    // Gives an index below n. The zero case avoids a division by zero, but the 0 it returns is no
    // valid index into an empty vector, so code that indexes with it needs a non-empty one.
    const auto pick = [&rng](std::size_t n) { return n == 0 ? std::size_t{0} : std::size_t{rng() % n}; };
    switch (rng() % 7) {
    case 0: // truncated anywhere
        // The + 1 makes the full length possible too, so sizes run from 0 to an unchanged file.
        b.resize(pick(b.size() + 1));
        break;
    case 1: // a few bytes flipped
        for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i)
            b[pick(b.size())] ^= static_cast<unsigned char>(1u << (rng() % 8));
        break;
    case 2: { // a length field set to a hostile value
        // A frame is one type byte, two length bytes with the low one first, then the data. So + 1
        // is the low length byte, and 0x7FFF is stored as FF 7F.
        const std::size_t at = frames[pick(frames.size())] + 1;
        static constexpr uint16_t lengths[] = {0,  1,   2,   3,   23,     25,     58,
                                               60, 159, 161, 181, 0x7FFF, 0xFFFE, 0xFFFF};
        const uint16_t len = rng() % 2 ? lengths[pick(std::size(lengths))] : static_cast<uint16_t>(rng());
        b[at] = static_cast<unsigned char>(len);
        b[at + 1] = static_cast<unsigned char>(len >> 8);
        break;
    }
    case 3: { // a type byte changed
        b[frames[pick(frames.size())]] = static_cast<unsigned char>(rng() % 24);
        break;
    }
    case 4: { // one record repeated a huge number of times (tables overflow, counts explode)
        const std::size_t i = pick(frames.size());
        const std::size_t end = i + 1 < frames.size() ? frames[i + 1] : b.size();
        // Copied out first, because inserting into b from its own range would leave the iterators
        // dangling once it reallocates.
        const std::vector<unsigned char> rec(b.begin() + static_cast<std::ptrdiff_t>(frames[i]),
                                             b.begin() + static_cast<std::ptrdiff_t>(end));
        const int times = 200 + static_cast<int>(rng() % 800);
        for (int t = 0; t < times; ++t)
            b.insert(b.end(), rec.begin(), rec.end());
        break;
    }
    case 5: // random bytes appended, or a file of garbage
        if (rng() % 2)
            b.clear();
        for (int i = 0, n = static_cast<int>(rng() % 600); i < n; ++i)
            b.push_back(static_cast<unsigned char>(rng()));
        break;
    default: { // a record's data overwritten with NUL-free units, so strings never end
        // Skipping 3 bytes keeps this record's type and length. The run can go past its end and
        // over the headers of the records after it.
        const std::size_t at = frames[pick(frames.size())] + 3;
        for (std::size_t i = at; i < b.size() && i < at + 400; ++i)
            b[i] = 0x41;
        break;
    }
    }
    return b;
}

} // namespace

TEST(ProjectFileFuzzTest, ThousandsOfMutatedFilesNeverCrashTheReaders)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("base.xqvx"));
    auto project = sampleProject(40);
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    const QByteArray raw = readAll(path);
    const std::vector<unsigned char> base(raw.begin(), raw.end());
    const std::vector<std::size_t> frames = frameOffsets(base);
    // Also guards mutate, which indexes frames without checking for an empty list.
    ASSERT_GT(frames.size(), 80u);

    // The fixed seed gives the same mutations on each run, so a failing round can be repeated.
    std::mt19937 rng(20240501);
    const QString mutated = home.file(QStringLiteral("m.xqvx"));
    for (int i = 0; i < 6000; ++i) {
        const std::vector<unsigned char> b = mutate(base, frames, rng);
        ASSERT_EQ(FuzzProjectFile(b.data(), b.size()), 0);

        Content c;
        const std::size_t used = DecodeBytes(b, c);
        ASSERT_LE(used, b.size());
        ASSERT_LE(c.Machines.size(), static_cast<std::size_t>(MaxTableEntriesFromFile));
        ASSERT_LE(c.Layers.size(), static_cast<std::size_t>(MaxTableEntriesFromFile));
        ASSERT_LE(c.EndValuesRead, 10);
        ASSERT_LE(c.FooterLinesRead, 3);

        if (i % 20 == 0) {
            // The file paths: probe, read, and open for appending (which cuts the tail to `used`).
            ASSERT_TRUE(writeAll(mutated, QByteArray(reinterpret_cast<const char*>(b.data()),
                                                     static_cast<qsizetype>(b.size()))));
            const int kind = ProbeFileKind(mutated);
            ASSERT_TRUE(kind >= 1 && kind <= 3);
            Content fromFile;
            ASSERT_TRUE(ReadProjectFile(mutated, fromFile));
            ASSERT_EQ(fromFile.Records.size(), c.Records.size());
            ASSERT_EQ(CompleteRecordBytes(mutated), static_cast<int64_t>(used));
            // Opened last, since opening shortens the file and the checks above need the damaged
            // tail still in place.
            AppendFile file;
            ASSERT_TRUE(file.open(mutated, AppendFile::OpenMode::MustExist));
            ASSERT_EQ(file.size(), static_cast<int64_t>(used));
        }
    }
}

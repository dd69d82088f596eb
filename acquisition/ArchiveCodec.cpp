/*
 * Converts peer requests and answers to and from their byte form for a stream that may deliver
 * them in pieces. The encoders check every bound before they write. The decoders run one parser
 * twice, first without a target to measure the message and then into a fresh local object that
 * replaces the caller's. On Complete the caller removes the consumed bytes; on NeedMore it keeps
 * the buffer and decodes again from the same first byte when more has arrived.
 */
#include "acquisition/ArchiveCodec.h"

#include "platform/Archive.h"

#include <algorithm>

using platform::Archive;

namespace {

constexpr DecodeResult needMore()
{
    return {DecodeStatus::NeedMore, 0, ""};
}

void writeI64(Archive& ar, int64_t v)
{
    // Going through the unsigned type keeps the bit pattern of negative values. The low half goes
    // first: 0x0000000100000002 is written as 2, then 1, and -1 as two words of 0xFFFFFFFF.
    const auto u = static_cast<uint64_t>(v);
    ar.writeU32(static_cast<uint32_t>(u));
    ar.writeU32(static_cast<uint32_t>(u >> 32));
}

bool readI64(Archive& ar, int64_t& v)
{
    uint32_t lo = 0, hi = 0;
    // Both halves must be present before the target is assigned, so a short buffer leaves it
    // unchanged.
    if (!ar.readU32(lo) || !ar.readU32(hi))
        return false;
    v = static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
    return true;
}

/** Reads a signed 32-bit count and checks it against 0..limit. */
DecodeStatus readCount(Archive& ar, int limit, int& count, const char*& reason, const char* negative,
                       const char* tooMany)
{
    uint32_t raw = 0;
    if (!ar.readU32(raw))
        return DecodeStatus::NeedMore;
    // Reinterpreted as signed before the comparison, so 0xFFFFFFFF becomes -1 and is reported as
    // negative, not as too many. Both 0 and the limit itself pass, and the count is assigned only
    // then.
    const auto value = static_cast<int32_t>(raw);
    if (value < 0) {
        reason = negative;
        return DecodeStatus::Bad;
    }
    if (value > limit) {
        reason = tooMany;
        return DecodeStatus::Bad;
    }
    count = value;
    return DecodeStatus::Complete;
}

DecodeStatus readName(Archive& ar, QString& name, const char*& reason)
{
    // Too long is kept apart from short because waiting for further bytes can cure only the
    // second; a name beyond the limit ends the decoding as Bad.
    switch (ar.readString(name, PeerLimits::MaxNameChars)) {
    case Archive::StringRead::Ok:
        return DecodeStatus::Complete;
    case Archive::StringRead::Short:
        return DecodeStatus::NeedMore;
    case Archive::StringRead::TooLong:
        break;
    }
    reason = "drum name too long";
    return DecodeStatus::Bad;
}

bool nameFits(const QString& name)
{
    // QString counts UTF-16 code units, so a character outside the basic plane uses two of the
    // 255.
    return static_cast<uint64_t>(name.size()) <= PeerLimits::MaxNameChars;
}

DecodeResult parseAbfrage(QByteArrayView bytes, Abfrage* out)
{
    Archive ar(bytes);
    uint32_t number = 0;
    if (!ar.readU32(number))
        return needMore();
    int count = 0;
    const char* reason = "";
    if (const DecodeStatus s =
            readCount(ar, PeerLimits::MaxItems, count, reason, "negative item count", "more than 256 items");
        s != DecodeStatus::Complete)
        return {s, 0, reason};
    // A null target means measuring only: the same checks run, but nothing is stored. The count is
    // already within 0 to 256 here, which bounds the reservation.
    if (out) {
        out->RequestNumber = number;
        out->Items.clear();
        out->Items.reserve(static_cast<std::size_t>(count));
    }
    for (int i = 0; i < count; ++i) {
        AbfrageEintrag item;
        if (const DecodeStatus s = readName(ar, item.DrumName, reason); s != DecodeStatus::Complete)
            return {s, 0, reason};
        if (!readI64(ar, item.Time))
            return needMore();
        if (out)
            out->Items.push_back(std::move(item));
    }
    // The position just behind the last item is the message's size. Bytes after it are left alone,
    // since they may begin the next message; a request without items is complete after its two
    // leading words.
    return {DecodeStatus::Complete, ar.position(), ""};
}

DecodeResult parseAntwort(QByteArrayView bytes, Antwort* out)
{
    Archive ar(bytes);
    uint32_t number = 0;
    if (!ar.readU32(number))
        return needMore();
    int count = 0;
    const char* reason = "";
    if (const DecodeStatus s =
            readCount(ar, PeerLimits::MaxItems, count, reason, "negative item count", "more than 256 items");
        s != DecodeStatus::Complete)
        return {s, 0, reason};
    if (out) {
        out->RequestNumber = number;
        out->Items.clear();
        out->Items.reserve(static_cast<std::size_t>(count));
    }
    for (int i = 0; i < count; ++i) {
        AntwortBlock item;
        if (const DecodeStatus s = readName(ar, item.DrumName, reason); s != DecodeStatus::Complete)
            return {s, 0, reason};
        int records = 0;
        if (const DecodeStatus s = readCount(ar, PeerLimits::MaxRecordsPerItem, records, reason,
                                             "negative record count", "more than 1000 records in an item");
            s != DecodeStatus::Complete)
            return {s, 0, reason};
        // The count is at most 1000, so the product cannot overflow; 3 records of 59 bytes need
        // 177. Comparing it with the remaining bytes before the pointer is formed keeps the record
        // loop inside the buffer.
        const auto size = static_cast<std::size_t>(records) * MeasurementRecordBytes;
        if (static_cast<std::size_t>(ar.remaining()) < size)
            return needMore();
        if (out) {
            // Records are decoded straight from the caller's bytes, starting at the archive's
            // current position, which does not move until the skip below.
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + ar.position());
            item.Records.resize(static_cast<std::size_t>(records));
            for (std::size_t k = 0; k < item.Records.size(); ++k)
                item.Records[k] = DecodeMeasurementRecord(p + k * MeasurementRecordBytes);
            out->Items.push_back(std::move(item));
        }
        // Needed in both passes: when only measuring, this is all that happens to the records, so
        // a repeated attempt on a partial answer steps over them without decoding any.
        ar.skip(size);
    }
    return {DecodeStatus::Complete, ar.position(), ""};
}

} // namespace

bool EncodeAbfrage(const Abfrage& message, QByteArray& out)
{
    // The checks come first because the archive writes directly into the caller's buffer, where a
    // later failure would leave half a message behind.
    if (message.Items.size() > static_cast<std::size_t>(PeerLimits::MaxItems))
        return false;
    if (!std::all_of(message.Items.begin(), message.Items.end(),
                     [](const AbfrageEintrag& e) { return nameFits(e.DrumName); }))
        return false;
    Archive ar(out);
    ar.writeU32(message.RequestNumber);
    ar.writeU32(static_cast<uint32_t>(message.Items.size()));
    for (const AbfrageEintrag& e : message.Items) {
        ar.writeString(e.DrumName);
        writeI64(ar, e.Time);
    }
    return true;
}

bool EncodeAntwort(const Antwort& message, QByteArray& out)
{
    if (message.Items.size() > static_cast<std::size_t>(PeerLimits::MaxItems))
        return false;
    // A separate loop over all items, so that a bad last block is found before the first one is
    // written.
    for (const AntwortBlock& b : message.Items)
        if (!nameFits(b.DrumName) ||
            b.Records.size() > static_cast<std::size_t>(PeerLimits::MaxRecordsPerItem))
            return false;
    Archive ar(out);
    ar.writeU32(message.RequestNumber);
    ar.writeU32(static_cast<uint32_t>(message.Items.size()));
    unsigned char raw[MeasurementRecordBytes];
    for (const AntwortBlock& b : message.Items) {
        ar.writeString(b.DrumName);
        ar.writeU32(static_cast<uint32_t>(b.Records.size()));
        for (const MeasurementRecord& r : b.Records) {
            EncodeMeasurementRecord(r, raw);
            ar.writeBytes(raw, sizeof raw);
        }
    }
    return true;
}

DecodeResult DecodeAbfrage(QByteArrayView bytes, Abfrage* out)
{
    const DecodeResult measured = parseAbfrage(bytes, nullptr);
    if (measured.Status != DecodeStatus::Complete || !out)
        return measured;
    Abfrage message;
    // The result can be ignored: the same bytes have just been parsed to Complete, and the view
    // has not changed since.
    parseAbfrage(bytes, &message);
    *out = std::move(message);
    return measured;
}

DecodeResult DecodeAntwort(QByteArrayView bytes, Antwort* out)
{
    const DecodeResult measured = parseAntwort(bytes, nullptr);
    if (measured.Status != DecodeStatus::Complete || !out)
        return measured;
    // Filling a local object and moving it over at the end means that the caller's answer is never
    // seen half replaced.
    Antwort message;
    parseAntwort(bytes, &message);
    *out = std::move(message);
    return measured;
}

int FuzzPeerMessages(const uint8_t* data, std::size_t size)
{
    const QByteArrayView all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Abfrage request;
    Antwort answer;
    // A connection decodes from the front, again and again, as more bytes arrive.
    for (qsizetype n = 0; n <= all.size(); n += std::max<qsizetype>(1, all.size() / 7)) {
        // For 70 bytes the prefixes are 0, 10, 20 and so on up to 70 long; below 14 bytes the step
        // is one byte. Both targets are reused, so replacing earlier contents is exercised too.
        DecodeAbfrage(all.first(n), &request);
        DecodeAntwort(all.first(n), &answer);
    }
    for (QByteArrayView rest = all; !rest.isEmpty();) {
        const DecodeResult r = DecodeAntwort(rest, &answer);
        // Going on only after a positive size makes the rest shorter on each round, which
        // guarantees that the loop ends.
        if (r.Status != DecodeStatus::Complete || r.Consumed <= 0)
            break;
        rest = rest.sliced(r.Consumed);
    }
    return 0;
}

#pragma once

#include "core/MeasurementRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

/** \brief The bounds a peer message must keep; a count or length beyond them makes the message malformed. */
namespace PeerLimits {
constexpr int MaxItems = 256;               //!< items of a request or an answer
constexpr int MaxRecordsPerItem = 1000;     //!< records of one answer item
constexpr uint32_t MaxNameChars = 255;      //!< characters of a drum name
constexpr int MaxPartners = 32;             //!< PCs of a site network; further list entries are refused
constexpr int MaxConnectionsPerPartner = 4; //!< connections one partner may hold open at the server at once
} // namespace PeerLimits

/** \brief One item of a request: a drum and the requester's newest record time of it (0: none). */
struct AbfrageEintrag
{
    QString DrumName;
    PackedTime Time = 0;

    bool operator==(const AbfrageEintrag&) const = default;
};

/** \brief A request for the records newer than the requester's, one item per drum of its machine table. */
struct Abfrage
{
    uint32_t RequestNumber = 0;
    std::vector<AbfrageEintrag> Items;

    bool operator==(const Abfrage&) const = default;
};

/** \brief One item of an answer: a drum and its records in time order (at most 1000). */
struct AntwortBlock
{
    QString DrumName;
    std::vector<MeasurementRecord> Records;
};

/** \brief The answer to a request: its number echoed and one item per request item. */
struct Antwort
{
    uint32_t RequestNumber = 0;
    std::vector<AntwortBlock> Items;
};

/** \brief Outcome of decoding a message from the front of a byte buffer. */
enum class DecodeStatus
{
    Complete, //!< one whole message was read; `Consumed` bytes belong to it
    NeedMore, //!< the buffer ends inside a message that is well-formed so far
    Bad       //!< the message breaks a bound or its form; the connection must be closed
};

/** \brief Status, size and, for `Bad`, a short reason for the log. */
struct DecodeResult
{
    DecodeStatus Status = DecodeStatus::NeedMore;
    qsizetype Consumed = 0;  //!< bytes of the message when Complete, else 0
    const char* Reason = ""; //!< static text naming the broken bound when Bad
};

/** \brief Appends the request's wire form: u32 number, i32 item count, per item the drum name as an
 * archive string (wide form) and the 8-byte time, little-endian throughout.
 *
 * Returns false and appends nothing when the request breaks the bounds that
 * a peer enforces (more than 256 items, a name longer than 255 characters).
 */
bool EncodeAbfrage(const Abfrage& message, QByteArray& out);

/** \brief Appends the answer's wire form: u32 number, i32 item count, per item the drum name as an archive
 * string, the i32 record count and the records' 59 bytes each.
 *
 * Returns false and appends nothing when the answer breaks the bounds (more
 * than 256 items, more than 1000 records in an item, a name longer than 255).
 */
bool EncodeAntwort(const Antwort& message, QByteArray& out);

/** \brief Decodes one request from the front of `bytes` without blocking and without trusting its counts.
 *
 * Every count and length is checked against `PeerLimits` the moment it is
 * read. The buffer is first only measured; `out` is filled (replaced) only
 * when the whole message is there, so a partial message allocates nothing.
 * `out` may be null to measure only. Any thread.
 */
DecodeResult DecodeAbfrage(QByteArrayView bytes, Abfrage* out);

/** \brief Decodes one answer from the front of `bytes`; the same rules as `DecodeAbfrage`. */
DecodeResult DecodeAntwort(QByteArrayView bytes, Antwort* out);

/** \brief Feeds arbitrary bytes to both decoders the way a connection does (whole and split); for fuzzing.
 *
 * Returns 0. Never crashes, never allocates more than the bounds allow.
 */
int FuzzPeerMessages(const uint8_t* data, std::size_t size);

#pragma once

#include "acquisition/SentenceFraming.h"
#include "acquisition/SerialReceiver.h"
#include "tools/MeterSimulator.h"

#include <QByteArray>

namespace testsupport {

/** \brief Frames sentence `body` ("MASCH,..." or "MDAT,...") as the meter sends it and hands it to `receiver`
 * as the serial link reads it; false when it does not frame. */
inline bool handToReceiver(SerialReceiver& receiver, const QByteArray& body)
{
    const QByteArray bytes = MeterSimulator::framed(body);
    int pos = 0;
    SentenceBuffer sentence;
    if (ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                               static_cast<int>(bytes.size()), pos, sentence) != FrameResult::Ok)
        return false;
    receiver.handleSentence(sentence);
    return true;
}

} // namespace testsupport

#pragma once

#include "acquisition/SentenceFraming.h"
#include "acquisition/SerialReceiver.h"
#include "tools/MeterSimulator.h"

#include <QByteArray>

#include <atomic>
#include <thread>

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

/** \brief A thread that, once `go` is set, hands `receiver` the machine sentences of `count` new chassis
 * numbers (1000, 1001, ...), as a meter does when rollers of a site come in one after another. */
inline std::thread newChassisFeed(SerialReceiver& receiver, const std::atomic<bool>& go, int count)
{
    return std::thread([&receiver, &go, count] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < count; ++i)
            handToReceiver(receiver, "MASCH,HD+ 90 VV," + QByteArray::number(1000 + i) +
                                         ",2000,5200,4800,1210,1190,0,0,0,V1.07,0,0,TXT,0");
    });
}

} // namespace testsupport

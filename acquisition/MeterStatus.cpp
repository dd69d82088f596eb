/*
 * Turns the meter's status word into a storing decision, icons, a text and, for a new error, a
 * posted command. The receiver side writes the word and the status block; the dialog side later
 * acknowledges the word. They meet in three shared atomics: the current word, the acknowledged
 * word and the dialog mark.
 */
#include "acquisition/MeterStatus.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/ReceiverStatus.h"
#include "core/DiagnosticLogs.h"
#include "core/MeasurementRecord.h"
#include "core/SharedRuntimeState.h"
#include "texts/TextTable.h"

namespace {

int errorNumber(uint32_t word)
{
    return static_cast<int>((word & MeterStatusBits::ErrorMask) >> MeterStatusBits::ErrorShift);
}

} // namespace

QString MeterErrorText(uint32_t word)
{
    return appTexts().current(TextEntry::MeterErrors + errorNumber(word));
}

QString MeterWarningStatusText(uint32_t word)
{
    QString text;
    bool first = true;
    for (int b = 0; b < 16; ++b) {
        // Bit 16 is warning 0: 0x00050000 sets b = 0 and b = 2 and joins those two texts.
        if (!(word & (1u << (MeterStatusBits::WarningShift + b))))
            continue;
        text += first ? QStringLiteral(" ") : QStringLiteral(" - ");
        text += appTexts().current(TextEntry::MeterWarnings + b);
        first = false;
    }
    return text;
}

QString MeterWarningLines(uint32_t word)
{
    QString text;
    for (int b = 0; b < 16; ++b)
        if (word & (1u << (MeterStatusBits::WarningShift + b)))
            text +=
                QStringLiteral("%1: %2\r\n").arg(b + 1).arg(appTexts().current(TextEntry::MeterWarnings + b));
    return text;
}

bool QlmStatusAuswerten(uint32_t word, StatusBlock& block)
{
    SharedRuntimeState& rt = sharedRuntime();
    if (rt.Online.load() == 0)
        return true;
    bool mayStore = true;
    try {
        rt.MeterStatusWord.store(word);
        if (word & MeterStatusBits::DoNotStore)
            mayStore = false;

        bool errorIcon = false;
        bool warningIcon = false;
        bool okIcon = false;
        QString statusText;
        const int n = errorNumber(word);
        if (n != 0) {
            errorIcon = true;
            statusText = MeterErrorText(word);
            const int acknowledged = errorNumber(rt.AcknowledgedStatus.load());
            int32_t idle = 0;
            // The exchange from 0 to 1 tests and claims the mark in one step, so further sentences
            // with the same error post nothing until OnFehlerIcon clears it. An acknowledged
            // number leaves the mark untouched.
            if (n != acknowledged && rt.ErrorDialogPending.compare_exchange_strong(idle, 1))
                acquisitionHooks().postCommand(AcquisitionCommand::ErrorIcon);
        } else if (word < 0x10000u) {
            // Storing a word without an error number forgets the earlier acknowledgement, so the
            // same error posts again when it returns.
            rt.AcknowledgedStatus.store(word);
            okIcon = true;
        } else {
            warningIcon = true;
            statusText = MeterWarningStatusText(word);
        }

        // Only the text is held back during a pending refresh; the icons are updated regardless.
        const bool storeText = rt.StatusRefreshPending.load() == 0;
        block.update([&](ReceiverStatus& s) {
            s.ErrorIcon = errorIcon;
            s.WarningIcon = warningIcon;
            s.OkIcon = okIcon;
            if (storeText)
                s.StatusText = statusText;
        });
    } catch (...) {
        WriteExceptLog("QlmStatusAuswerten-Exception\r\n");
        return false;
    }
    return mayStore;
}

bool QlmStatusAuswerten(uint32_t word)
{
    return QlmStatusAuswerten(word, receiverStatus());
}

void OnFehlerIcon(const std::function<void(uint32_t statusWord)>& runDialog)
{
    SharedRuntimeState& rt = sharedRuntime();
    // Set here too, because the command can start without the receiver having claimed the mark.
    rt.ErrorDialogPending.store(1);
    if (runDialog)
        runDialog(rt.MeterStatusWord.load());
    // Acknowledged before the mark is cleared; in the reverse order the receiver could find the
    // mark free with the old acknowledgement and post the same error again.
    rt.AcknowledgedStatus.store(rt.MeterStatusWord.load());
    rt.ErrorDialogPending.store(0);
}

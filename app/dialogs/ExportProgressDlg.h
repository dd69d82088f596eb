#pragma once

#include "app/dialogs/DorvDialog.h"
#include "export/ExportProgress.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

/** \brief The base of the export progress dialogs: rows of a centred text and a progress bar, a cancel
 * button, and the start 100 ms after the dialog is shown.
 *
 * The export runs on the GUI thread inside `OnStart`, which a subclass
 * implements; between its steps the export dispatches waiting messages
 * (`pump`), so the dialog stays responsive and Cancel only sets the flag
 * the export reads. At its end the subclass calls `finish`, which shows
 * the end message and closes the dialog with OK. GUI thread.
 */
class CExportProgressDlg : public CDorvDialog, public ExportProgress
{
    Q_OBJECT
public:
    //! The hidden command that starts the export.
    static constexpr int StartCommand = 1019;
    static constexpr int StartDelayMs = 100;

    /** \brief Builds one row per bar, in order, with the given object names (for tests and styles). */
    CExportProgressDlg(const std::vector<Bar>& bars, QWidget* parent = nullptr);

    // ExportProgress
    void setText(Bar bar, const QString& text) override;
    void setRange(Bar bar, int maximum) override;
    void setValue(Bar bar, int value) override;
    void pump() override;
    bool cancelled() const override { return mCancel.load() != 0; }

    QPushButton* cancelButton() const { return mCancelButton; }
    QProgressBar* bar(Bar b) const { return mRows[static_cast<std::size_t>(b)].Progress; }
    QLabel* text(Bar b) const { return mRows[static_cast<std::size_t>(b)].Text; }
    //! True once the export has started.
    bool started() const { return mStarted; }

protected:
    void OnInitDialog() override;
    /** \brief The export itself. */
    virtual void OnStart() = 0;
    /** \brief Ends the run: the end message ("Export beendet.", with `problem` below it when not empty) in
     * a box with OK, then the dialog closes with OK. */
    void finish(const QString& problem = QString());
    /** \brief "Datei->" and the command's short text. */
    void setCommandCaption(int command);
    void reject() override;

private:
    void OnCancel();

    struct Row
    {
        QLabel* Text = nullptr;
        QProgressBar* Progress = nullptr;
    };
    std::array<Row, BarCount> mRows{};
    QPushButton* mCancelButton = nullptr;
    QTimer* mStartTimer = nullptr;
    std::atomic<int32_t> mCancel{0};
    bool mStarted = false;
    bool mFinished = false;
};

/*
 * Shows the progress of an export that runs on the GUI thread and lets the user cancel it.
 * OnInitDialog starts a single-shot timer, whose timeout posts the start, and that calls the
 * subclass's OnStart. While OnStart runs, it moves the bars through the setters and calls pump,
 * the point at which a click on Cancel is handled and sets the flag that cancelled() reports. The
 * run ends with finish, which shows the end message and closes the dialog; until then reject only
 * requests a cancel.
 */
#include "app/dialogs/ExportProgressDlg.h"

#include "app/CommandTexts.h"
#include "app/PlainTexts.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kCancelText = 518;  //!< [DateiExportDlg] TASTE_ABBRECHEN:
constexpr int kExportEnded = 617; //!< [Meldungen] MELDUNG_EXPORT_BEENDET:
constexpr int kMenuFile = 64;     //!< [Hauptmenü] MENU_DATEI:

// Gives the stem of the object names: Step yields "stepText" for the label and "stepBar" for the
// progress bar. A value without a case falls back to "bar", so two such rows would share their
// names.
const char* barName(ExportProgress::Bar b)
{
    switch (b) {
    case ExportProgress::Step:
        return "step";
    case ExportProgress::Machine:
        return "machine";
    case ExportProgress::Layer:
        return "layer";
    case ExportProgress::Area:
        return "area";
    case ExportProgress::Evaluation:
        return "evaluation";
    case ExportProgress::Output:
        return "output";
    default:
        return "bar";
    }
}
} // namespace

CExportProgressDlg::CExportProgressDlg(const std::vector<Bar>& bars, QWidget* parent) : CDorvDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    for (Bar b : bars) {
        // The row is indexed by the enum value, while the layout follows the order of the list.
        // Bars not in the list keep null pointers, which is why the setters test for them.
        Row& row = mRows[static_cast<std::size_t>(b)];
        row.Text = new QLabel(this);
        row.Text->setObjectName(QStringLiteral("%1Text").arg(QLatin1String(barName(b))));
        row.Text->setAlignment(Qt::AlignCenter);
        row.Progress = new QProgressBar(this);
        row.Progress->setObjectName(QStringLiteral("%1Bar").arg(QLatin1String(barName(b))));
        // An empty bar needs a maximum above zero, because Qt draws the range 0 to 0 as a busy
        // indicator.
        row.Progress->setRange(0, 1);
        row.Progress->setValue(0);
        layout->addWidget(row.Text);
        layout->addWidget(row.Progress);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    mCancelButton = new QPushButton(this);
    mCancelButton->setObjectName(QStringLiteral("cancel"));
    // Without this, Enter could press Cancel, since push buttons in a QDialog are auto-default.
    mCancelButton->setAutoDefault(false);
    mCancelButton->setText(appTexts().current(kCancelText));
    mCancelButton->setMinimumWidth(100);
    buttons->addWidget(mCancelButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(585); // 390 dialog units
    connect(mCancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });

    mStartTimer = new QTimer(this);
    mStartTimer->setSingleShot(true);
    connect(mStartTimer, &QTimer::timeout, this, [this] {
        // The start is posted, so the run begins from the event loop once the dialog is visible.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // OnStart runs at most once per dialog object, even if a second start has been
                // queued.
                if (mStarted)
                    return;
                mStarted = true;
                mCancel = 0; // a cancel before the start has no effect
                OnStart();
            },
            Qt::QueuedConnection);
    });
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CExportProgressDlg::OnInitDialog()
{
    mCancelButton->setText(appTexts().current(kCancelText));
    mStartTimer->start(StartDelayMs);
}

void CExportProgressDlg::setCommandCaption(int command)
{
    setWindowTitle(appTexts().current(kMenuFile) + QStringLiteral("->") +
                   SplitCommandText(CommandTextIndex(command), CommandTextPart::Tip) + QLatin1Char(':'));
}

void CExportProgressDlg::setText(Bar bar, const QString& text)
{
    if (QLabel* l = mRows[static_cast<std::size_t>(bar)].Text)
        l->setText(text);
}

// A negative maximum counts as 0, and the range 0 to 0 turns the bar into Qt's busy indicator.
void CExportProgressDlg::setRange(Bar bar, int maximum)
{
    if (QProgressBar* p = mRows[static_cast<std::size_t>(bar)].Progress)
        p->setRange(0, std::max(maximum, 0));
}

void CExportProgressDlg::setValue(Bar bar, int value)
{
    // QProgressBar ignores a value outside its range and would stay where it was. With the range 0
    // to 10, a value of 12 is therefore shown as 10.
    if (QProgressBar* p = mRows[static_cast<std::size_t>(bar)].Progress)
        p->setValue(std::clamp(value, p->minimum(), p->maximum()));
}

void CExportProgressDlg::pump()
{
    // The handlers run nested inside OnStart, so a cancel clicked meanwhile is already visible
    // through cancelled() when this returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CExportProgressDlg::OnCancel()
{
    mCancel = 1; // the run reads it between steps; the start clears it
}

void CExportProgressDlg::reject()
{
    // Escape and the window's close button cancel like the button; the dialog closes when the run has ended.
    if (mFinished) {
        CDorvDialog::reject();
        return;
    }
    OnCancel();
}

void CExportProgressDlg::finish(const QString& problem)
{
    // Set before the message box opens: from here on reject really closes the dialog instead of
    // asking the run to stop.
    mFinished = true;
    mStartTimer->stop();
    QString text = appTexts().current(kExportEnded);
    if (!problem.isEmpty())
        text += QStringLiteral("\n\n") + problem;
    setText(Step, appTexts().current(kExportEnded));
    QMessageBox box(problem.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, windowTitle(), text,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("exportEnded"));
    box.setTextFormat(Qt::PlainText); // a dictionary text and the run's problem: shown as written
    // Blocks until the user confirms, so the dialog stays visible behind the message and accept
    // comes last.
    box.exec();
    accept();
}

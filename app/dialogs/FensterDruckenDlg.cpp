/*
 * Collects the choices for printing: range, scale, extra pages and printer. The caller's values go
 * into the controls in OnInitDialog, and OnDruckvorschau checks the scale and copies the controls
 * back before it accepts. Range and PrinterName take another path: the click handlers write them
 * at once. OnInitDialog also prepares the two cover documents, whose presence decides whether
 * their boxes can be used.
 */
#include "app/dialogs/FensterDruckenDlg.h"

#include "core/TextHelpers.h"
#include "platform/Profile.h"
#include "texts/TextTable.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCaption = 413; //!< [Fenster Auswahl zum Drucken] FN_DRUCKAUSWAHL:; 414 to 425 follow
// The upper limit lies below the int32_t maximum of 2147483647, so an accepted scale fits into
// Scale without loss.
constexpr int64_t kScaleMax = 1000000000;
const QString kNotAWholeNumber = QStringLiteral("Geben Sie bitte eine ganze Zahl ein.");

QString text(int entry)
{
    return appTexts().current(entry);
}

} // namespace

CFensterDruckenDlg::CFensterDruckenDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("CFensterDruckenDlg"));
    auto* selection = new QGroupBox(this);
    mMarking = new QCheckBox(selection);
    mMarking->setEnabled(false); // has no value
    mInformation = new QCheckBox(selection);
    mInformation->setObjectName(QStringLiteral("information"));
    mCover = new QCheckBox(selection);
    mCover->setObjectName(QStringLiteral("cover"));
    mClosing = new QCheckBox(selection);
    mClosing->setObjectName(QStringLiteral("closing"));
    auto* selectionLayout = new QVBoxLayout(selection);
    for (QWidget* w : {static_cast<QWidget*>(mMarking), static_cast<QWidget*>(mInformation),
                       static_cast<QWidget*>(mCover), static_cast<QWidget*>(mClosing)})
        selectionLayout->addWidget(w);

    auto* scaleGroup = new QGroupBox(this);
    mScale = new QLineEdit(scaleGroup);
    mScale->setObjectName(QStringLiteral("scale"));
    mScale->setAlignment(Qt::AlignCenter);
    auto* scaleLayout = new QHBoxLayout(scaleGroup);
    scaleLayout->addWidget(new QLabel(QStringLiteral("1"), scaleGroup));
    scaleLayout->addWidget(new QLabel(QStringLiteral(":"), scaleGroup));
    scaleLayout->addWidget(mScale, 1);

    auto* rangeGroup = new QGroupBox(this);
    mWindow = new QRadioButton(rangeGroup);
    mWindow->setObjectName(QStringLiteral("currentWindow"));
    // With automatic exclusion off, a click on the checked button would uncheck it. The click
    // handlers set both buttons explicitly, so after a click exactly one is checked.
    mWindow->setAutoExclusive(false);
    mProject = new QRadioButton(rangeGroup);
    mProject->setObjectName(QStringLiteral("wholeProject"));
    mProject->setAutoExclusive(false);
    auto* rangeLayout = new QVBoxLayout(rangeGroup);
    rangeLayout->addWidget(mWindow);
    rangeLayout->addWidget(mProject);

    mSetup = new QPushButton(this);
    mSetup->setObjectName(QStringLiteral("printerSetup"));
    mSetup->setAutoDefault(false);
    mPreview = new QPushButton(this);
    mPreview->setObjectName(QStringLiteral("preview"));
    mPreview->setDefault(true);
    mCancel = new QPushButton(this);
    mCancel->setObjectName(QStringLiteral("cancel"));
    mCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(selection, 0, 0, 2, 1);
    grid->addWidget(scaleGroup, 0, 1);
    grid->addWidget(rangeGroup, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mSetup);
    buttons->addWidget(mPreview);
    buttons->addWidget(mCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The order must match the dictionary: the control at index i gets entry 414 + i, so the first
    // frame has 414 and mProject, at index 11, has 425. Moving or inserting a control shifts the
    // texts of all that follow.
    mLabelled = {selection, mMarking, mInformation, mCover,     mClosing, scaleGroup,
                 mSetup,    mPreview, mCancel,      rangeGroup, mWindow,  mProject};

    connect(mSetup, &QPushButton::clicked, this, &CFensterDruckenDlg::OnDruckeinrichtung);
    connect(mPreview, &QPushButton::clicked, this, &CFensterDruckenDlg::OnDruckvorschau);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mWindow, &QRadioButton::clicked, this, &CFensterDruckenDlg::OnAktuellesFenster);
    connect(mProject, &QRadioButton::clicked, this, &CFensterDruckenDlg::OnGesamtesProjekt);
    resize(520, 260);
}

QString CFensterDruckenDlg::CoverFolder()
{
    return platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("PrintView"));
}

QString CFensterDruckenDlg::CoverDocument(const QString& name)
{
    const QString folder = CoverFolder();
    // An empty folder must be caught here, because QDir takes an empty path as the current
    // directory.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

void CFensterDruckenDlg::OnInitDialog()
{
    // The data exchange into the controls.
    mScale->setText(QString::number(Scale));
    mCover->setChecked(Cover);
    mClosing->setChecked(Closing);
    mInformation->setChecked(ProjectInformation);

    setWindowTitle(QStringLiteral("%1 : %2").arg(text(kCaption), CaptionSuffix));
    for (int i = 0; i < mLabelled.size(); ++i) {
        QWidget* w = mLabelled[i];
        const QString t = text(kCaption + 1 + i);
        // Frames carry their text as a title, check boxes and buttons as a label, so the two kinds
        // need different calls.
        if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(t);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(t);
    }
    // Any other Range leaves both buttons unchecked until the user clicks one.
    if (Range == 1) {
        mWindow->setChecked(true);
        mProject->setChecked(false);
    } else if (Range == 2) {
        mWindow->setChecked(false);
        mProject->setChecked(true);
    }

    // The cover documents are made empty when missing, so that the user finds them to fill in.
    const QString front = CoverDocument(QStringLiteral("frontcover.doc"));
    const QString back = CoverDocument(QStringLiteral("backcover.doc"));
    // Documents are created only in a folder that already exists. This must come before the two
    // checks below, so that a file just made enables its box at once.
    for (const QString& path : {front, back})
        if (!path.isEmpty() && QFileInfo(QFileInfo(path).path()).isDir())
            CreateFileIfMissing(path);
    mCover->setEnabled(!front.isEmpty() && QFileInfo(front).isFile());
    mClosing->setEnabled(!back.isEmpty() && QFileInfo(back).isFile());

    // The zero timer fires from the event loop, so the setup opens after this method has returned
    // and not in the middle of the initialisation.
    if (PrinterName.isEmpty())
        QTimer::singleShot(0, this, &CFensterDruckenDlg::OnDruckeinrichtung);
}

void CFensterDruckenDlg::OnDruckeinrichtung()
{
    // Without a callback the button does nothing. Otherwise the returned name replaces the old one
    // immediately, without waiting for the preview button.
    if (RunPrinterSetup)
        PrinterName = RunPrinterSetup();
}

void CFensterDruckenDlg::OnDruckvorschau()
{
    bool whole = false;
    // Text such as "2.5", an empty field or a number too large for 64 bits fails here, while " 500
    // " passes as 500.
    const qlonglong value = mScale->text().trimmed().toLongLong(&whole);
    if (!whole) {
        QMessageBox::warning(this, windowTitle(), kNotAWholeNumber);
        mScale->setFocus();
        mScale->selectAll();
        return;
    }
    // Reached only by whole numbers: 0 and 3000000000 both parse but are refused here. As after
    // the first message, the dialog stays open with the input selected for retyping.
    if (value < 1 || value > kScaleMax) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Geben Sie bitte eine ganze Zahl zwischen %1 und %2 ein.").arg(1).arg(kScaleMax));
        mScale->setFocus();
        mScale->selectAll();
        return;
    }
    // The members are written only after both checks have passed, so refused input leaves the
    // earlier scale and page choices as they were.
    Scale = static_cast<int32_t>(value);
    Cover = mCover->isChecked();
    Closing = mClosing->isChecked();
    ProjectInformation = mInformation->isChecked();
    accept();
}

void CFensterDruckenDlg::OnAktuellesFenster()
{
    Range = 1;
    mWindow->setChecked(true);
    mProject->setChecked(false);
}

void CFensterDruckenDlg::OnGesamtesProjekt()
{
    Range = 2;
    mWindow->setChecked(false);
    mProject->setChecked(true);
}

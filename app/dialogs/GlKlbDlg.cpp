/*
 * Edits the colour, label side and coordinate system of a geoline in public fields that the caller
 * fills before the show. OnInitDialog() brings them into the widgets. Colour and system are
 * written to their fields as soon as their own choice is confirmed, the label side only in
 * accept(), so the fields are a complete result only after OK. The index of a radio button in
 * `mRadios` is the value of `TextAlignment` throughout.
 */
#include "app/dialogs/GlKlbDlg.h"

#include "app/PlainTexts.h"
#include "app/controls/ColorLabel.h"
#include "core/DrawTextFormat.h"
#include "texts/TextTable.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// [Geolinieneinstellungen], entries 245 to 254.
constexpr int TextCaption = 245;
constexpr int TextColour = 246;
constexpr int TextAlignmentGroup = 247;
constexpr int TextLeft = 248;
constexpr int TextRight = 249;
constexpr int TextAbove = 250;
constexpr int TextBelow = 251;
constexpr int TextSystem = 252;
constexpr int TextOk = 253;
constexpr int TextCancel = 254;

QString text(int entry)
{
    return appTexts().current(entry);
}

} // namespace

CGlKlbDlg::CGlKlbDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("GlKlbDlg"));
    mColourCaption = new QLabel(this);
    mColour = new CColorLabel(this);
    mColour->setObjectName(QStringLiteral("lineColour"));
    mColour->setMinimumSize(80, 22);
    mColour->setCursor(Qt::PointingHandCursor);
    // The colour field is no button; its clicks are caught in eventFilter().
    mColour->installEventFilter(this);

    mAlignmentGroup = new QGroupBox(this);
    auto* radios = new QGridLayout(mAlignmentGroup);
    // The order must match the values of `TextAlignment`: index 0 is right, 1 left, 2 above, 3
    // below.
    const std::array<QString, 4> names = {QStringLiteral("right"), QStringLiteral("left"),
                                          QStringLiteral("above"), QStringLiteral("below")};
    for (std::size_t i = 0; i < mRadios.size(); ++i) {
        mRadios[i] = new QRadioButton(mAlignmentGroup);
        mRadios[i]->setObjectName(names[i]);
    }
    // The buttons are placed as the sides lie around a point, above on top and left before right,
    // so the grid order differs from the index order.
    radios->addWidget(mRadios[2], 0, 0, 1, 2, Qt::AlignHCenter);
    radios->addWidget(mRadios[1], 1, 0);
    radios->addWidget(mRadios[0], 1, 1);
    radios->addWidget(mRadios[3], 2, 0, 1, 2, Qt::AlignHCenter);

    mSystem = new QPushButton(this);
    mSystem->setObjectName(QStringLiteral("coordinateSystem"));
    // With autoDefault, Enter on the focused button would open the coordinate system choice.
    mSystem->setAutoDefault(false);
    connect(mSystem, &QPushButton::clicked, this, &CGlKlbDlg::OnCoordinateSystem);

    const OkCancelRow row = createOkCancelRow();
    mOk = row.Ok;
    mCancel = row.Cancel;

    auto* colour = new QHBoxLayout;
    colour->addWidget(mColourCaption);
    colour->addWidget(mColour, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(colour);
    layout->addWidget(mAlignmentGroup);
    layout->addWidget(mSystem);
    layout->addLayout(row.Layout);
    resize(320, 240);
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CGlKlbDlg::OnInitDialog()
{
    setWindowTitle(text(TextCaption));
    mColourCaption->setText(text(TextColour));
    mAlignmentGroup->setTitle(text(TextAlignmentGroup));
    // Written out one by one because the text entries run left, right (248, 249) while the indices
    // run right, left (0, 1); a loop over both would swap the captions.
    mRadios[0]->setText(text(TextRight));
    mRadios[1]->setText(text(TextLeft));
    mRadios[2]->setText(text(TextAbove));
    mRadios[3]->setText(text(TextBelow));
    mSystem->setText(text(TextSystem));
    mOk->setText(text(TextOk));
    mCancel->setText(text(TextCancel));
    mColour->SetBackgroundColor(LineColour, true);
    // The value is used as an index on the next line, so it is brought into range first: 7 becomes
    // 3 and -1 becomes 0. The corrected value stays in the field.
    TextAlignment = std::clamp(TextAlignment, 0, 3);
    mRadios[static_cast<std::size_t>(TextAlignment)]->setChecked(true);
}

// Acts on the release of any mouse button over the colour field and consumes that event; all other
// events go on to the base class.
bool CGlKlbDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mColour && event->type() == QEvent::MouseButtonRelease) {
        OnColourClicked();
        return true;
    }
    return CDorvDialog::eventFilter(watched, event);
}

// Asks through the callback or, when none is set, through Qt's colour dialog, converting between
// QColor and the 0x00BBGGRR number on the way in and out.
void CGlKlbDlg::OnColourClicked()
{
    std::optional<uint32_t> chosen;
    if (ChooseLineColour) {
        chosen = ChooseLineColour(LineColour);
    } else {
        QColorDialog dlg(ColorFromRef(LineColour), this);
        dlg.setOption(QColorDialog::DontUseNativeDialog, true);
        if (dlg.exec() == QDialog::Accepted)
            chosen = RefFromColor(dlg.selectedColor());
    }
    // The optional is needed because 0 is a valid colour, black, and could not stand for a
    // cancelled choice.
    if (!chosen)
        return;
    LineColour = *chosen;
    mColour->SetBackgroundColor(LineColour, true);
}

// Works on a copy, so a choice that is cancelled leaves `Ksn` as it was; after OK the whole block
// is replaced.
void CGlKlbDlg::OnCoordinateSystem()
{
    KSN block = Ksn;
    if (ChooseCoordinateSystem && ChooseCoordinateSystem(block))
        Ksn = block;
}

// Brings the checked side into `TextAlignment` before the dialog closes; with no button checked
// the value stays.
void CGlKlbDlg::accept()
{
    // Rechts, Links, Oben, Unten: the later one wins when several are checked.
    for (int a = 0; a < 4; ++a)
        if (mRadios[static_cast<std::size_t>(a)]->isChecked())
            TextAlignment = a;
    CDorvDialog::accept();
}

/*
 * Edits a working copy of the project's measuring points. OnInitDialog copies the global list into
 * mLocal, edits go straight into its entries, and accept() writes it back, so Cancel also drops
 * deletions and imports. mSelected is the index of the point shown, and current() turns it into a
 * pointer. After a change to the list, FillPointList rebuilds the rows and marks mSelected, then
 * OnSelectPoint reads the selection back and fills the fields. While they are filled, mFilling
 * keeps their handlers from writing back. Exports read mLocal, or a position file, and share one
 * UTF-16 writer.
 */
#include "app/dialogs/PositionsEingabeDlg.h"

#include "app/PlainTexts.h"
#include "app/WaitCursor.h"
#include "analysis/MeasuringPointClipboard.h"
#include "analysis/MeasuringPointTable.h"
#include "analysis/PassHistory.h"
#include "analysis/PositionList.h"
#include "app/DorvView.h"
#include "app/controls/ColorLabel.h"
#include "app/controls/MyCheckListBox.h"
#include "app/dialogs/AddMesspunktDlg.h"
#include "app/dialogs/DictionaryText.h"
#include "app/dialogs/ExportFormatDlg.h"
#include "app/dialogs/FarbenDlg.h"
#include "app/dialogs/MeasuringPointFiles.h"
#include "app/dialogs/PositionsImportDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/ProjectCoordinates.h"
#include "core/ScanText.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "mapview/ModelBinding.h"
#include "platform/OleDateTime.h"
#include "platform/TextFiles.h"
#include "project/DataFolders.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace MeasuringPointTable;

namespace {

QString text(std::u16string_view key)
{
    return DictionaryText(sections::Positionseingabe, key);
}

QString manualText(std::u16string_view key)
{
    return DictionaryText(sections::MesspunktManuellDlg, key);
}

QString exportFolder()
{
    return globalData().SiteFolder + QStringLiteral("/Export/");
}

QString timeStamp(const QDateTime& t)
{
    // Hyphens separate the time because Windows allows no colon in a file name: 14:07:09 becomes
    // 14-07-09.
    return t.toString(QStringLiteral("(dd.MM.yyyy HH-mm-ss)"));
}

/** Writes a text as UTF-16LE with its byte-order mark, all or nothing. */
bool writeUtf16File(const QString& path, const QString& body)
{
    QSaveFile file(path);
    // Unbuffered: a write the disk cannot take fails here, not in the commit's unchecked flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(body);
    // A short write returns before commit(), and a QSaveFile that is never committed discards its
    // temporary file, so an existing target keeps its old content.
    return file.write(bytes) == bytes.size() && file.commit();
}

/** The pass history through the view's record look-up and model binding. */
PassHistory viewHistory(CDorvView* view)
{
    // Both callbacks hold the bare view pointer, so the history must not outlive the view. Without
    // a view the look-up returns no records and the model call returns -1.
    PassHistory history;
    history.RecordsAtPoint = [view](double lon, double lat, int layer) {
        std::vector<POSITION> positions;
        if (view)
            view->RecordsAtPoint(lon, lat, positions, layer);
        return positions;
    };
    history.CallModel = [view](ModelRecord& r) {
        return view && view->Model ? view->Model->CallModel(&r) : int32_t{-1};
    };
    return history;
}

} // namespace

CPositionsEingabeDlg::CPositionsEingabeDlg(CDorvView* view, QWidget* parent)
    : CDorvDialog(parent), mView(view)
{
    setObjectName(QStringLiteral("PositionsEingabeDlg"));
    build();
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

// Creates the controls, then connects them. Buttons, edits and radio buttons get a letter plus a
// number as object name, so push button 1547 is "b1547" and edit 1122 is "e1122". The functions
// button(), edit() and radio() find them by these names, so both sides must change together.
void CPositionsEingabeDlg::build()
{
    const auto pushButton = [this](int id, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("b%1").arg(id));
        // No button is the default: Enter in an edit never ends the dialog.
        b->setAutoDefault(false);
        return b;
    };
    const auto lineEdit = [this](int id, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("e%1").arg(id));
        e->setReadOnly(readOnly);
        return e;
    };
    const auto radioButton = [this](int id, const QString& caption, QWidget* parent) {
        auto* r = new QRadioButton(caption, parent);
        r->setObjectName(QStringLiteral("r%1").arg(id));
        // Qt's own grouping is off, so a click on a checked button unchecks it and a click on
        // another leaves its neighbours checked. The click handlers therefore have to restore the
        // group: setKind and setAlignment through ShowPointDetails, setDisplayMode by itself.
        r->setAutoExclusive(false);
        return r;
    };
    auto* top = new QHBoxLayout(this);

    // Left: the list with its header labels and the list buttons.
    auto* left = new QVBoxLayout;
    auto* headers = new QHBoxLayout;
    // These labels also define the list's columns: FillPointList derives the column ranges from
    // their positions.
    mHeaders = {new QLabel(text(u"HDR_K_PUNKT:"), this), new QLabel(manualText(u"BEZEICHNUNG_RAHMEN:"), this),
                new QLabel(text(u"HDR_SCHICHT:"), this)};
    headers->addWidget(mHeaders[0], 1);
    headers->addWidget(mHeaders[1], 3);
    headers->addWidget(mHeaders[2], 2);
    left->addLayout(headers);
    mList = new CMyCheckListBox(this);
    mList->setObjectName(QStringLiteral("points"));
    mList->setMinimumSize(330, 420);
    left->addWidget(mList, 1);
    auto* listButtons = new QGridLayout;
    mInsert = pushButton(1547, text(u"TASTE_EINFUEGEN:"));
    mRename = pushButton(1548, text(u"TASTE_UMBENENNEN:"));
    mDelete = pushButton(1549, text(u"TASTE_LOESCHEN:"));
    mConvert = pushButton(1561, text(u"TASTE_EXPORT_DATEI:"));
    mImport = pushButton(1562, text(u"TASTE_IMPORT:"));
    mExport = pushButton(1560, text(u"TASTE_EXPORT:"));
    listButtons->addWidget(mInsert, 0, 0);
    listButtons->addWidget(mRename, 0, 1);
    listButtons->addWidget(mDelete, 0, 2);
    listButtons->addWidget(mImport, 1, 0);
    listButtons->addWidget(mExport, 1, 1);
    listButtons->addWidget(mConvert, 2, 0, 1, 3);
    left->addLayout(listButtons);
    top->addLayout(left);

    // Right: the selected point.
    auto* right = new QGridLayout;
    mPointName = new QLabel(this);
    mPointName->setObjectName(QStringLiteral("pointName"));
    QFont bold = mPointName->font();
    bold.setBold(true);
    mPointName->setFont(bold);
    right->addWidget(new QLabel(DictionaryText(sections::PositionserfassungDlg, u"BEZEICHNUNG:"), this), 0,
                     0);
    right->addWidget(mPointName, 0, 1);
    mLayerName = new QLabel(this);
    mLayerName->setObjectName(QStringLiteral("layerName"));
    right->addWidget(new QLabel(manualText(u"SCHICHT_LABEL:"), this), 0, 2);
    right->addWidget(mLayerName, 0, 3);

    auto* kind = new QGroupBox(manualText(u"ART_RAHMEN:"), this);
    auto* kindRow = new QHBoxLayout(kind);
    mInfo = radioButton(1618, manualText(u"RADIO_INFOPUNKT:"), kind);
    mCalibration = radioButton(1619, manualText(u"RADIO_KALIBRIERPUNKT:"), kind);
    kindRow->addWidget(mInfo);
    kindRow->addWidget(mCalibration);
    right->addWidget(kind, 1, 0, 1, 2);

    auto* position = new QGroupBox(manualText(u"KSYS_RAHMEN:"), this);
    auto* pos = new QGridLayout(position);
    mNorth = lineEdit(1122, false);
    mEast = lineEdit(1121, false);
    mAltitude = lineEdit(1125, false);
    pos->addWidget(new QLabel(manualText(u"NORD_LABEL:"), position), 0, 0);
    pos->addWidget(mNorth, 0, 1);
    pos->addWidget(new QLabel(manualText(u"OST_LABEL:"), position), 1, 0);
    pos->addWidget(mEast, 1, 1);
    pos->addWidget(new QLabel(manualText(u"ALTITUDE_LABEL:"), position), 2, 0);
    pos->addWidget(mAltitude, 2, 1);
    right->addWidget(position, 1, 2, 2, 2);

    mReferenceBox = new QGroupBox(text(u"REFERENZMESSUNG_RAHMEN:"), this);
    auto* ref = new QGridLayout(mReferenceBox);
    mMethod = new QComboBox(mReferenceBox);
    mMethod->setObjectName(QStringLiteral("method"));
    mReference = lineEdit(1123, false);
    mUnit = new QLabel(mReferenceBox);
    ref->addWidget(new QLabel(DictionaryText(sections::KalibrierungDlg, u"ENDWERT_LABEL:"), mReferenceBox), 0,
                   0);
    ref->addWidget(mMethod, 0, 1, 1, 2);
    ref->addWidget(new QLabel(text(u"TXT_MESSWERT:"), mReferenceBox), 1, 0);
    ref->addWidget(mReference, 1, 1);
    ref->addWidget(mUnit, 1, 2);
    right->addWidget(mReferenceBox, 2, 0, 1, 2);

    auto* align =
        new QGroupBox(DictionaryText(sections::Geolinieneinstellungen, u"RAHMEN_TEXTAUSRICHTUNG:"), this);
    auto* alignGrid = new QGridLayout(align);
    // The array index is the value stored in TextAlignment: 0 right, 1 left, 2 above, 3 below. The
    // grid places the buttons as a cross, so their order on screen differs from the index.
    mAlign[0] = radioButton(1442, DictionaryText(sections::Geolinieneinstellungen, u"RADIO_RECHTS:"), align);
    mAlign[1] = radioButton(1443, DictionaryText(sections::Geolinieneinstellungen, u"RADIO_LINKS:"), align);
    mAlign[2] = radioButton(1444, DictionaryText(sections::Geolinieneinstellungen, u"RADIO_OBEN:"), align);
    mAlign[3] = radioButton(1445, DictionaryText(sections::Geolinieneinstellungen, u"RADIO_UNTEN:"), align);
    alignGrid->addWidget(mAlign[2], 0, 1);
    alignGrid->addWidget(mAlign[1], 1, 0);
    alignGrid->addWidget(mAlign[0], 1, 2);
    alignGrid->addWidget(mAlign[3], 2, 1);
    right->addWidget(align, 3, 0, 1, 2);

    auto* display = new QGroupBox(text(u"DARSTELLUNG_RAHMEN:"), this);
    auto* displayColumn = new QVBoxLayout(display);
    mHide = radioButton(1627, text(u"DARSTELLUNG_AUSBLENDEN:"), display);
    mThisLayer = radioButton(1629, text(u"DARSTELLUNG_DIESE_SCHICHT:"), display);
    mAllLayers = radioButton(1628, text(u"DARSTELLUNG_ALLE_SCHICHTEN:"), display);
    for (QRadioButton* r : {mHide, mThisLayer, mAllLayers})
        displayColumn->addWidget(r);
    right->addWidget(display, 3, 2, 1, 2);

    auto* colour = new QGroupBox(DictionaryText(sections::DefaultLegendeDlg, u"TXT_FARBE:"), this);
    auto* colourRow = new QHBoxLayout(colour);
    mSample = new CColorLabel(colour);
    mSample->setObjectName(QStringLiteral("colour"));
    mSample->setMinimumSize(120, 24);
    mSample->SetNotify(true);
    colourRow->addWidget(mSample);
    right->addWidget(colour, 4, 0, 1, 2);

    auto* measured = new QGroupBox(manualText(u"MESSUNG_RAHMEN:"), this);
    auto* m = new QGridLayout(measured);
    mType = lineEdit(1124, true);
    mChassis = lineEdit(1126, true);
    // Two groups of label, value and unit side by side.
    m->addWidget(new QLabel(manualText(u"TYP_LABEL:"), measured), 0, 0);
    m->addWidget(mType, 0, 1);
    m->addWidget(new QLabel(manualText(u"WERKSNUMMER_LABEL:"), measured), 0, 3);
    m->addWidget(mChassis, 0, 4);
    const int ids[6] = {1127, 1128, 1129, 1130, 1131, 1132};
    const QString labels[6] = {manualText(u"IDC_TXT_ZSW:"),
                               manualText(u"IDC_TXT_RMV:"),
                               DictionaryText(sections::MesswerteQlm, u"QLM_MESSWERT_GESCHWINDIGKEIT:"),
                               DictionaryText(sections::Fahrtrichtung, u"RICHTUNG_LABEL:"),
                               DictionaryText(sections::MesswerteQlm, u"QLM_MESSWERT_AMPLITUDE:"),
                               DictionaryText(sections::MesswerteQlm, u"QLM_MESSWERT_FREQUENZ:")};
    // The direction has no unit.
    const std::pair<int, std::u16string_view> units[6] = {{1452, u"QLM_MESSWERT_ZSW:"},
                                                          {1454, u"QLM_MESSWERT_RMV:"},
                                                          {1455, u"QLM_MESSWERT_GESCHWINDIGKEIT:"},
                                                          {0, {}},
                                                          {1456, u"QLM_MESSWERT_AMPLITUDE:"},
                                                          {1457, u"QLM_MESSWERT_FREQUENZ:"}};
    // Two values share a row, each taking three columns for label, value and unit. For i = 3 the
    // row is 2 and the column 3, so the label is in column 3, the value in 4 and a unit would be
    // in 5.
    for (int i = 0; i < 6; ++i) {
        const int row = 1 + i / 2;
        const int column = (i % 2) * 3;
        mValues[static_cast<std::size_t>(i)] = lineEdit(ids[i], true);
        m->addWidget(new QLabel(labels[i], measured), row, column);
        m->addWidget(mValues[static_cast<std::size_t>(i)], row, column + 1);
        if (const auto& [id, key] = units[i]; id != 0) {
            auto* unit = new QLabel(DictionaryText(sections::EinheitenMesswerteQlm, key), measured);
            unit->setObjectName(QStringLiteral("l%1").arg(id));
            m->addWidget(unit, row, column + 2);
        }
    }
    mDate = new QDateEdit(measured);
    mDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // A point's date reaches back to the year 100; the edit would show anything before 14.09.1752 as that
    // day. A point without a valid time shows the report's zeros, never the date of the point shown before
    // it.
    mDate->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    // Qt shows this text in place of the minimum date, which ShowPointDetails sets for a point
    // without a valid time.
    mDate->setSpecialValueText(QStringLiteral("00.00.0000"));
    mTime = new QTimeEdit(measured);
    mTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    mDate->setEnabled(false);
    mTime->setEnabled(false);
    m->addWidget(new QLabel(manualText(u"DATUM_LABEL:"), measured), 4, 0);
    m->addWidget(mDate, 4, 1);
    m->addWidget(new QLabel(manualText(u"ZEIT_LABEL:"), measured), 4, 3);
    m->addWidget(mTime, 4, 4);
    right->addWidget(measured, 5, 0, 1, 4);

    right->addWidget(new QLabel(DictionaryText(sections::KalibrierungDlg, u"KOMMENTAR_LABEL:"), this), 6, 0);
    mComment = new QPlainTextEdit(this);
    mComment->setObjectName(QStringLiteral("comment"));
    mComment->setMaximumHeight(70);
    right->addWidget(mComment, 7, 0, 1, 4);

    mOk = pushButton(1558, text(u"TASTE_OK:"));
    mCancel = pushButton(1559, text(u"TASTE_ABBRECHEN:"));
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(mOk);
    okRow->addWidget(mCancel);
    right->addLayout(okRow, 8, 0, 1, 4);
    top->addLayout(right, 1);
    setWindowTitle(text(u"FN_POSITIONSEINGABEFENSTER:"));

    connect(mList, &QListWidget::currentRowChanged, this, &CPositionsEingabeDlg::OnSelectPoint);
    connect(mInsert, &QPushButton::clicked, this, &CPositionsEingabeDlg::OnInsert);
    connect(mRename, &QPushButton::clicked, this, &CPositionsEingabeDlg::OnRename);
    connect(mDelete, &QPushButton::clicked, this, &CPositionsEingabeDlg::OnDelete);
    connect(mConvert, &QPushButton::clicked, this, &CPositionsEingabeDlg::OnExportPositionsFromFile);
    connect(mImport, &QPushButton::clicked, this, &CPositionsEingabeDlg::OnImport);
    connect(mExport, &QPushButton::clicked, this, &CPositionsEingabeDlg::OnExport);
    connect(mOk, &QPushButton::clicked, this, &CPositionsEingabeDlg::OnButtonOk);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mSample, &CColorLabel::clicked, this, &CPositionsEingabeDlg::OnColour);
    connect(mInfo, &QRadioButton::clicked, this, [this] { setKind(0); });
    connect(mCalibration, &QRadioButton::clicked, this, [this] { setKind(1); });
    for (int a = 0; a < 4; ++a)
        connect(mAlign[static_cast<std::size_t>(a)], &QRadioButton::clicked, this,
                [this, a] { setAlignment(a); });
    // The numbers are the stored display modes: 0 shows the point in its own layer, 1 hides it, 2
    // shows it in all layers. FormatPointRow and ShowPointDetails read the same values.
    connect(mThisLayer, &QRadioButton::clicked, this, [this] { setDisplayMode(0, mThisLayer); });
    connect(mHide, &QRadioButton::clicked, this, [this] { setDisplayMode(1, mHide); });
    connect(mAllLayers, &QRadioButton::clicked, this, [this] { setDisplayMode(2, mAllLayers); });
    connect(mMethod, &QComboBox::currentIndexChanged, this, &CPositionsEingabeDlg::ShowReferenceValue);
    // textChanged also fires when ShowPointDetails fills the fields, so OnChangePosition has to
    // check mFilling.
    for (QLineEdit* e : {mNorth, mEast, mAltitude})
        connect(e, &QLineEdit::textChanged, this, &CPositionsEingabeDlg::OnChangePosition);
    // textEdited fires for typing only, so the setText in ShowReferenceValue does not come back
    // here and no mFilling check is needed. Text that is no number leaves the stored value as it
    // was.
    connect(mReference, &QLineEdit::textEdited, this, [this](const QString& typed) {
        MeasuringPoint* p = current();
        const int k = mMethod->currentIndex();
        if (!p || k < 0 || k >= static_cast<int>(mMethodMap.size()))
            return;
        if (const auto v = TypedNumber(typed))
            p->ReferenceValues[static_cast<std::size_t>(mMethodMap[static_cast<std::size_t>(k)])] = *v;
    });
    connect(mComment, &QPlainTextEdit::textChanged, this, [this] {
        MeasuringPoint* p = current();
        // setPlainText in ShowPointDetails raises this signal too; without the check, filling the
        // field would count as an edit of the point.
        if (!p || mFilling)
            return;
        // The comment shown is the one the project file keeps beside the name.
        LimitPlainText(mComment, static_cast<int>(std::max<qsizetype>(0, MeasuringPoint::MaxTextLength() -
                                                                             p->Name.size())));
        // Read back from the field after the limit was applied, so the point holds what the field
        // shows.
        p->Comment = mComment->toPlainText();
    });
    mList->m_rightClickHandler = [this](Qt::KeyboardModifiers, QPoint at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("pointMenu"));
        QAction* copy = menu.addAction(DictionaryText(sections::PopupMenu, u"POPUP_MENU_1_COPY:"));
        menu.addAction(DictionaryText(sections::PopupMenu, u"POPUP_MENU_1_CANCEL:"));
        // exec() returns null when the menu is dismissed, so anything but the copy entry does
        // nothing.
        if (menu.exec(mList->viewport()->mapToGlobal(at)) == copy)
            OnCopyToClipboard();
    };
}

QPushButton* CPositionsEingabeDlg::button(int id) const
{
    return findChild<QPushButton*>(QStringLiteral("b%1").arg(id));
}

QLineEdit* CPositionsEingabeDlg::edit(int id) const
{
    return findChild<QLineEdit*>(QStringLiteral("e%1").arg(id));
}

QRadioButton* CPositionsEingabeDlg::radio(int id) const
{
    return findChild<QRadioButton*>(QStringLiteral("r%1").arg(id));
}

// Returns the shown entry of the working copy, or null when the index is out of range, as in an
// empty list. The pointer leads into mLocal: appending or removing points can make it invalid, so
// fetch it again after such a change.
MeasuringPoint* CPositionsEingabeDlg::current()
{
    return mSelected >= 0 && mSelected < mLocal.size() ? &mLocal[mSelected] : nullptr;
}

void CPositionsEingabeDlg::OnInitDialog()
{
    const bool expert = sharedRuntime().ExpertMode.load() != 0;
    mConvert->setVisible(expert);
    mLocal = globalData().MeasuringPoints.list();
    const GlobalDataBlock& g = globalData();
    // Maps a row of the method box to its slot in AlternativeValues, since slots not offered leave
    // gaps. If only slots 2 and 5 are offered, box row 1 stands for slot 5. Box rows and map
    // entries must be added together, or reference values land in the wrong slot.
    mMethodMap.clear();
    // The first addItem makes row 0 current and would call ShowReferenceValue before a point is
    // selected.
    mMethod->blockSignals(true);
    for (int k = 0; k < 10; ++k) {
        const AlternativeValue& v = g.AlternativeValues[static_cast<std::size_t>(k)];
        // Expert mode offers all ten slots; otherwise only those whose Source is 1 appear.
        if (v.Source == 1 || expert) {
            mMethodMap.push_back(k);
            mMethod->addItem(v.Name);
        }
    }
    mMethod->blockSignals(false);
    if (mMethodMap.empty()) {
        // Nothing to show a reference value of: the editor closes at once.
        mSelfCancelled = true;
        // Queued, so the dialog is closed from the event loop after this function has returned,
        // not in the middle of its own initialisation.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    mMethod->setCurrentIndex(0);
    for (QLineEdit* e : {mNorth, mEast, mAltitude})
        e->setEnabled(expert);
    // Also set for an empty list; current() then returns null because 0 is not below the size.
    mSelected = 0;
    FillPointList();
    OnSelectPoint();
}

QStringList CPositionsEingabeDlg::rowTexts(int row) const
{
    if (row < 0 || row >= static_cast<int>(mList->m_rows.size()))
        return {};
    return mList->m_rows[static_cast<std::size_t>(row)].texts;
}

// Rebuilds all rows from mLocal and marks mSelected again. It leaves the detail fields alone, so
// callers that change the selection or the list follow it with OnSelectPoint.
void CPositionsEingabeDlg::FillPointList()
{
    // Resetting the list can change the current row, which would run OnSelectPoint on a half-built
    // list and overwrite mSelected with whatever the list reports at that moment.
    const QSignalBlocker block(mList);
    mList->ResetContent();
    mList->SetColumnCount(3);
    const int listLeft = mList->geometry().left();
    for (int c = 0; c < 3; ++c) {
        const QRect h = mHeaders[static_cast<std::size_t>(c)]->geometry();
        // Header and list positions are both relative to the dialog, while columns count from the
        // list's left edge. A header at 150 over a list at 10 starts its column at 140. The lower
        // bounds keep the start from going negative and the end at 1 or more.
        mList->SetColumnRange(c, std::max(0, h.left() - listLeft), std::max(1, h.right() - listLeft));
    }
    for (int i = 0; i < mLocal.size(); ++i)
        FormatPointRow(i, true);
    mList->m_highlighted = -1;
    if (mSelected >= 0 && mSelected < mLocal.size()) {
        mList->setCurrentRow(mSelected);
        // With signals blocked the list does not report the new row, so the selection update is
        // called by hand.
        mList->OnSelChange();
    }
}

// Writes the three cells of row i; with add set, the row is created first. Rows and points share
// the same index, so rows have to be added in the order of mLocal.
void CPositionsEingabeDlg::FormatPointRow(int i, bool add)
{
    if (add)
        mList->AddRow(1, 0, i, 0);
    MeasuringPoint& p = mLocal[i];
    const GlobalDataBlock& g = globalData();
    int16_t& layer = p.RollerValues[MeasuringPoint::RollerLayer];
    // The reference writes into the working copy: a layer outside the project's range becomes the
    // last one, and OK stores that. With 3 layers, both 7 and -1 turn into 2. Without any layers
    // the value stays and the cell is empty.
    if (g.LayerCount > 0 && (layer >= g.LayerCount || layer < 0))
        layer = static_cast<int16_t>(g.LayerCount - 1);
    mList->SetCellText(i, 0, p.CalibrationPoint != 0 ? QStringLiteral("X") : QString());
    // The marks show the display mode: mode 0 gives the bare name, mode 1 "(Name)", any other
    // value "+ Name +".
    mList->SetCellText(i, 1,
                       p.DisplayMode == 0   ? p.Name
                       : p.DisplayMode == 1 ? QStringLiteral("(%1)").arg(p.Name)
                                            : QStringLiteral("+ %1 +").arg(p.Name));
    mList->SetCellText(i, 2,
                       layer >= 0 && layer < g.LayerCount ? g.Layers[static_cast<std::size_t>(layer)].Name
                                                          : QString());
    mList->viewport()->update();
}

// The order matters: the list updates its selection, ShowPointDetails takes mSelected from it, and
// ShowReferenceValue then works on the point that mSelected names.
void CPositionsEingabeDlg::OnSelectPoint()
{
    mList->OnSelChange();
    ShowPointDetails();
    ShowReferenceValue();
}

void CPositionsEingabeDlg::ShowPointDetails()
{
    // The list decides which point is selected, so a caller that wants another one must mark it in
    // the list first, as FillPointList does.
    mSelected = mList->GetSelectedData();
    MeasuringPoint* p = current();
    mDelete->setEnabled(!mLocal.isEmpty());
    mExport->setEnabled(!mLocal.isEmpty());
    if (!p) {
        const uint32_t face = static_cast<uint32_t>(palette().color(QPalette::Button).rgb());
        // Swaps red and blue, since Qt keeps colours as 0xRRGGBB and the sample expects
        // 0x00BBGGRR: 0xF0E0D0 becomes 0xD0E0F0. Used for both text and background, it makes the
        // sample blend into the dialog.
        const uint32_t ref = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
        mSample->SetBackgroundColor(ref, false);
        mSample->SetTextColor(ref, true);
        return;
    }
    const GlobalDataBlock& g = globalData();
    // Each setText below raises textChanged. Without this flag, setting the east field would
    // convert the new easting together with the previous point's northing and store the result in
    // this point.
    mFilling = true;
    mPointName->setText(p->Name);
    mComment->setPlainText(p->Comment);
    const int layer = p->RollerValues[MeasuringPoint::RollerLayer];
    mLayerName->setText(layer >= 0 && layer < g.LayerCount ? g.Layers[static_cast<std::size_t>(layer)].Name
                                                           : QString());
    mInfo->setChecked(p->CalibrationPoint == 0);
    mCalibration->setChecked(p->CalibrationPoint != 0);
    mReferenceBox->setVisible(p->CalibrationPoint != 0);

    // Without a view there is no conversion, and the fields show longitude and latitude as stored.
    double east = p->Longitude;
    double north = p->Latitude;
    QString ignored;
    if (mView)
        mView->TransformToProject(p->Longitude, p->Latitude, east, north, ignored);
    mEast->setText(FormatDouble(east));
    mNorth->setText(FormatDouble(north));
    mAltitude->setText(FormatDouble(p->Altitude));

    const QDateTime t = platform::OleDateTime(p->Time).toQDateTime();
    // The pickers ignore an invalid date or time and would keep the previous point's.
    mDate->setDate(t.isValid() ? t.date() : mDate->minimumDate());
    mTime->setTime(t.isValid() ? t.time() : QTime(0, 0));

    mThisLayer->setChecked(p->DisplayMode == 0);
    mHide->setChecked(p->DisplayMode == 1);
    // Any mode other than 0 and 1 counts as "all layers", matching the "+" mark in FormatPointRow.
    mAllLayers->setChecked(p->DisplayMode != 0 && p->DisplayMode != 1);
    for (QRadioButton* a : mAlign)
        a->setEnabled(!mHide->isChecked());
    // The four buttons cover 0 to 3. A value outside that range is set to 0 in the working copy
    // itself, so that one button is always checked, and OK stores the correction.
    if (p->TextAlignment < 0 || p->TextAlignment > 3)
        p->TextAlignment = 0;
    for (int a = 0; a < 4; ++a)
        mAlign[static_cast<std::size_t>(a)]->setChecked(p->TextAlignment == a);
    mSample->SetBackgroundColor(p->BackColour, false);
    mSample->SetTextColor(p->TextColour, true);
    mSample->SetText(DictionaryText(sections::FarbenEinstellungen, u"TXT_BEISPIEL:"), true);

    const auto& v = p->RollerValues;
    // The stored values are scaled integers: 87 in slot 3 stands for 8.7, and 55 in slot 6 for
    // 0.55. The index of mValues follows the label order in build(), not the slot order, so a new
    // field needs both numbers checked.
    mValues[2]->setText(FormatDouble(v[3] * 0.1));
    mValues[0]->setText(FormatDouble(v[8] * 0.1));
    mValues[1]->setText(FormatDouble(v[9] * 0.1));
    mValues[5]->setText(FormatDouble(v[4] * 0.1));
    mValues[4]->setText(FormatDouble(v[6] * 0.01));
    const int machines = g.MachineCount.load();
    // A machine index outside the table becomes the last machine, here too in the working copy:
    // with 4 machines, 9 turns into 3. With an empty table it stays unchanged.
    if (machines > 0 && (p->Machine >= machines || p->Machine < 0))
        p->Machine = machines - 1;
    // A copy under the table's lock: the serial receiver may be completing the entry meanwhile.
    const MachineEntry machine = MachineEntryAt(g, p->Machine);
    mType->setText(machine.VehicleType);
    // The drum name is shown without its last character, "ABC1" as "ABC"; the lower bound of 0
    // covers an empty name.
    mChassis->setText(machine.DrumName.left(std::max<qsizetype>(0, machine.DrumName.size() - 1)));
    const std::u16string_view directions[3] = {u"RICHTUNG_EGAL:", u"RICHTUNG_VORWAERTS:",
                                               u"RICHTUNG_RUECKWAERTS:"};
    // Only 0 to 2 have a text; the range check also protects the array access, and any other value
    // leaves the field empty.
    mValues[3]->setText(v[7] >= 0 && v[7] <= 2 ? DictionaryText(sections::Fahrtrichtung, directions[v[7]])
                                               : QString());
    mFilling = false;
}

// Shows value and unit of the chosen method for the selected point. The box row goes through
// mMethodMap to the slot; without a point or a valid row the fields keep their content.
void CPositionsEingabeDlg::ShowReferenceValue()
{
    const MeasuringPoint* p = current();
    const int k = mMethod->currentIndex();
    if (!p || k < 0 || k >= static_cast<int>(mMethodMap.size()))
        return;
    const int endValue = mMethodMap[static_cast<std::size_t>(k)];
    mUnit->setText(globalData().AlternativeValues[static_cast<std::size_t>(endValue)].Unit);
    mReference->setText(FormatDouble(p->ReferenceValues[static_cast<std::size_t>(endValue)]));
}

// Takes over typed coordinates on each change of text. The altitude stands alone, but east and
// north count only as a pair that converts to geographic coordinates. While the user is halfway
// through a number, the point keeps its last usable position.
void CPositionsEingabeDlg::OnChangePosition()
{
    MeasuringPoint* p = current();
    if (mFilling || !p)
        return;
    if (const auto alt = TypedNumber(mAltitude->text()))
        p->Altitude = *alt;
    const auto east = TypedNumber(mEast->text());
    const auto north = TypedNumber(mNorth->text());
    // The conversion writes into locals, so a failed one cannot leave a half-changed position in
    // the point.
    double lon = 0, lat = 0;
    if (east && north && mView &&
        mView->TransformToGeographic(*east, *north, projectCoordinates().ProjectKSN(), lon, lat)) {
        p->Longitude = lon;
        p->Latitude = lat;
    }
}

// Stores the kind and shows it in the row and the details. ShowPointDetails sets both kind buttons
// from the stored value, so clicking the one already checked leaves it checked, and it shows the
// reference box only for a calibration point.
void CPositionsEingabeDlg::setKind(int kind)
{
    if (MeasuringPoint* p = current())
        p->CalibrationPoint = kind;
    if (mSelected >= 0) {
        FormatPointRow(mSelected, false);
        ShowPointDetails();
        ShowReferenceValue();
    }
}

void CPositionsEingabeDlg::setAlignment(int alignment)
{
    if (MeasuringPoint* p = current())
        p->TextAlignment = static_cast<int16_t>(alignment);
    // Sets all four buttons again from the stored value, since a click alone would not uncheck the
    // others.
    ShowPointDetails();
}

void CPositionsEingabeDlg::setDisplayMode(int mode, QRadioButton* own)
{
    mSelected = mList->GetSelectedData();
    // Clicking the button that was already checked has just unchecked it, so isChecked() is false.
    // Mode and row then stay as they are, and the button is only checked again below.
    if (MeasuringPoint* p = current(); p && own->isChecked()) {
        p->DisplayMode = static_cast<int16_t>(mode);
        FormatPointRow(mSelected, false);
    }
    if (own->isChecked())
        for (QRadioButton* r : {mHide, mThisLayer, mAllLayers})
            if (r != own)
                r->setChecked(false);
    own->setChecked(true);
    // A hidden point has no text to align, so the alignment buttons are off in that mode, as in
    // ShowPointDetails.
    for (QRadioButton* a : mAlign)
        a->setEnabled(!mHide->isChecked());
}

void CPositionsEingabeDlg::OnColour()
{
    MeasuringPoint* p = current();
    if (!p)
        return;
    // The colour dialog works on these copies; if it is cancelled, point and sample keep their
    // colours.
    uint32_t back = mSample->GetBackgroundColor();
    uint32_t fore = mSample->GetTextColor();
    if (!ChooseColourPair(this, back, fore))
        return;
    p->BackColour = back;
    p->TextColour = fore;
    mSample->SetBackgroundColor(back, false);
    mSample->SetTextColor(fore, true);
}

void CPositionsEingabeDlg::OnDelete()
{
    if (!current())
        return;
    mLocal.removeAt(mSelected);
    // The next point moves up into the freed index and becomes selected; after deleting the last
    // one, the selection steps back. Removing index 4 of 5 points selects 3, and removing the only
    // point gives -1.
    if (mSelected >= mLocal.size())
        mSelected = static_cast<int>(mLocal.size()) - 1;
    FillPointList();
    OnSelectPoint();
}

void CPositionsEingabeDlg::OnRename()
{
    MeasuringPoint* p = current();
    if (!p)
        return;
    const std::optional<QString> name =
        CTextEingabeDlg::Ask(this, DictionaryText(sections::Begriffe, u"NEUE_BEZEICHNUNG:"), p->Name);
    // Cancelling and confirming an empty text both keep the old name.
    if (!name || name->isEmpty())
        return;
    // The project file keeps the name first, then what fits of the comment: both are shown as they will be
    // stored, not cut at the next save.
    const int most = MeasuringPoint::MaxTextLength();
    p->Name = name->left(most);
    p->Comment = p->Comment.left(std::max<qsizetype>(0, most - p->Name.size()));
    FormatPointRow(mSelected, false);
    ShowPointDetails();
}

void CPositionsEingabeDlg::OnInsert()
{
    // Checked before the dialog opens, so nobody enters a point that the full list could not take.
    if (mLocal.size() >= MeasuringPointList::MaxPoints) {
        ShowPointListFull(this);
        return;
    }
    CAddMesspunktDlg dlg(this);
    dlg.m_view = mView;
    if (dlg.exec() != QDialog::Accepted)
        return;
    mLocal.append(dlg.m_point);
    // Set before FillPointList, which marks this row; OnSelectPoint then shows the new point.
    mSelected = static_cast<int>(mLocal.size()) - 1;
    FillPointList();
    OnSelectPoint();
}

void CPositionsEingabeDlg::OnCopyToClipboard()
{
    mSelected = mList->GetSelectedData();
    if (const MeasuringPoint* p = current())
        QApplication::clipboard()->setText(MeasuringPointClipboard::FormatLine(*p));
}

QString CPositionsEingabeDlg::PassHistoryText(const MeasuringPoint& point) const
{
    return viewHistory(mView).Text(point, globalData());
}

void CPositionsEingabeDlg::showMessageEnded()
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(),
                    DictionaryText(sections::Meldungen, u"MELDUNG_EXPORT_BEENDET:"), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("exportEnded"));
    box.setTextFormat(Qt::PlainText); // a dictionary text, never markup
    box.exec();
}

// Writes the points as a table or as a text report with each point's pass history. It reads
// mLocal, so changes not yet confirmed with OK are included.
void CPositionsEingabeDlg::OnExport()
{
    CExportFormatDlg format(this);
    // The result doubles as the preselection: 0 means nothing chosen and ends the export even
    // after OK, 2 selects the table, and any other value the text report. Only expert mode starts
    // with 1.
    format.m_result = sharedRuntime().ExpertMode.load() != 0 ? 1 : 0;
    if (format.exec() != QDialog::Accepted || format.m_result == 0)
        return;
    const GlobalDataBlock& g = globalData();
    // Created before the file dialog opens, because the proposed name lies in this folder.
    QDir().mkpath(exportFolder());
    const QString proposal =
        exportFolder() + SanitizeFileName(g.SectionName) + timeStamp(QDateTime::currentDateTime());
    const bool table = format.m_result == 2;
    const QString path =
        table ? AskSaveFileName(this, QStringLiteral("Excel-Tabelle(*.csv) (*.csv)"), QStringLiteral("csv"),
                                proposal)
              : AskSaveFileName(this, QStringLiteral("Text(*.txt) (*.txt)"), QStringLiteral("txt"), proposal);
    if (path.isEmpty())
        return;
    bool written = false;
    {
        // The inner block ends the wait cursor before a message box appears.
        WaitCursor wait;
        QString body;
        if (table) {
            TableTexts texts;
            // Starts at 1 because field f has its header f entries after the first entry of the
            // section.
            for (int f = 1; f <= FieldCount; ++f)
                texts.Headers << appTexts().current(sections::MesspunkteImportDlg.first + f);
            texts.CalibrationKind = manualText(u"RADIO_KALIBRIERPUNKT:");
            texts.InformationKind = manualText(u"RADIO_INFOPUNKT:");
            body = Table(mLocal, texts);
        } else {
            body = ReportHeader(g.ProjectComment, g.ProjectVersion);
            // as_const keeps the loop from detaching the shared list and copying all points just
            // to read them.
            for (const MeasuringPoint& p : std::as_const(mLocal))
                body += ReportPointHead(p, p.Time) + PassHistoryText(p);
        }
        written = writeUtf16File(path, body);
    }
    if (!written) {
        PlainWarning(this, windowTitle(),
                     QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(path));
        return;
    }
    showMessageEnded();
}

void CPositionsEingabeDlg::OnImport()
{
    CPositionsImportDlg dlg(this);
    dlg.m_siteFolder = globalData().SiteFolder;
    dlg.m_sourcePath = exportFolder() + QStringLiteral("*.csv");
    if (dlg.exec() != QDialog::Accepted || dlg.m_sourceText.isEmpty())
        return;
    ImportChoice choice;
    choice.FirstDataLine = dlg.m_firstDataLine;
    choice.Columns = dlg.m_mapping;
    choice.Layer = dlg.m_layer;
    choice.Machine = dlg.m_machine;
    choice.NowDays = platform::OleDateTime::currentLocal().days();
    // One point more than there is room for tells whether the list took them all.
    const qsizetype room = MeasuringPointList::MaxPoints - mLocal.size();
    QList<MeasuringPoint> points = ImportPoints(dlg.m_sourceText, choice, room + 1);
    const bool full = points.size() > room;
    if (full)
        points.resize(room);
    if (!points.isEmpty()) {
        mLocal.append(points);
        // mSelected is unchanged, and the new points are appended behind it, so the point shown
        // before the import stays selected.
        FillPointList();
        OnSelectPoint();
    }
    if (full)
        ShowPointListFull(this);
}

// Turns a text file of positions into a report with pass histories. The points come from the
// chosen file and not from mLocal, so neither the list nor unconfirmed edits play a part.
// OnInitDialog shows the button for this only in expert mode.
void CPositionsEingabeDlg::OnExportPositionsFromFile()
{
    QDir().mkpath(exportFolder());
    const QString source = AskOpenFileName(this, QStringLiteral("Text(*.txt) (*.txt)"),
                                           exportFolder() + QStringLiteral("Positions.txt"));
    if (source.isEmpty())
        return;
    // Whole seconds: the points carry the moment the report's name shows, never the next second.
    QDateTime now = QDateTime::currentDateTime();
    now = now.addMSecs(-now.time().msec());
    const double nowDays = platform::OleDateTime::fromQDateTime(now).days();
    const GlobalDataBlock& g = globalData();
    const QString proposal = exportFolder() + QStringLiteral("_") + SanitizeFileName(g.SectionName) +
                             QStringLiteral("_") + timeStamp(now);
    const QString target =
        AskSaveFileName(this, QStringLiteral("Text(*.txt) (*.txt)"), QStringLiteral("txt"), proposal);
    if (target.isEmpty())
        return;
    // From here on this variable hides the helper function text() in this function, so dictionary
    // texts need DictionaryText directly, or another name here.
    const Source text = ReadSource(source);
    // A list that is not there reads as empty; one that is there but cannot be read is no empty list.
    const bool missing = text.Status == SourceStatus::CannotOpen && !QFileInfo::exists(source);
    if (text.Status != SourceStatus::Ok && !missing) {
        PlainWarning(this, windowTitle(),
                     QStringLiteral("Die Datei \"%1\" ist keine lesbare Positionsliste.").arg(source));
        return;
    }
    bool written = false;
    {
        WaitCursor wait;
        written = writeUtf16File(
            target, PositionList::Report(PositionList::Parse(text.Text), g, viewHistory(mView), nowDays));
    }
    if (!written) {
        PlainWarning(this, windowTitle(),
                     QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(target));
        return;
    }
    showMessageEnded();
}

void CPositionsEingabeDlg::OnButtonOk()
{
    // Ends in the virtual accept() below, which stores the points, so the button needs no saving
    // of its own.
    accept();
}

void CPositionsEingabeDlg::accept()
{
    // Whatever ends the dialog with OK writes the working copy back.
    globalData().MeasuringPoints.replace(mLocal);
    // Called after the list is replaced, so the code that ran the dialog already finds the new
    // points when exec() returns.
    CDorvDialog::accept();
}

/*
 * Shows the dictionary files as a list and keeps the chosen row in Selection, which the owner
 * reads after OK. OnInitDialog fills the list and preselects the profile's file; after that the
 * row signal keeps Selection up to date. Saving runs beside this: it asks for a path through the
 * replaceable AskSaveFile and leaves the dialog open.
 */
#include "app/dialogs/SpracheDlg.h"

#include "app/Language.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "texts/TextTable.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int kCaption = 426;    // [Fenster Sprachenauswahl] FN_SPRACHENAUSWAHL:
constexpr int kSaveText = 427;   // TASTE_SPEICHERN:
constexpr int kSetText = 428;    // TASTE_OK:
constexpr int kCancelText = 429; // TASTE_ABBRUCH:
const QString kSettings = QStringLiteral("Settings");
} // namespace

CSpracheDlg::CSpracheDlg(QWidget* parent) : CDorvDialog(parent)
{
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("languages"));
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting has to stay off: a row number is used as an index into DictionaryFiles.
    mList->setSortingEnabled(false);
    mSave = new QPushButton(this);
    mSave->setObjectName(QStringLiteral("save"));
    mSave->setAutoDefault(false);
    const OkCancelRow okCancel = createOkCancelRow(OkClick::Accepts, QStringLiteral("set"));
    mSet = okCancel.Ok;
    mCancel = okCancel.Cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mList);
    okCancel.Layout->insertWidget(0, mSave);
    layout->addLayout(okCancel.Layout);
    resize(560, 260);

    // An empty result means cancelled, which OnSpeichern takes as "do not save".
    AskSaveFile = [this](const QString& initial) {
        QFileDialog dlg(this);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        dlg.selectFile(initial);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };

    // Without a current row the signal delivers -1, and Selection takes that over too.
    connect(mList, &QListWidget::currentRowChanged, this, [this](int row) { Selection = row; });
    connect(mSave, &QPushButton::clicked, this, &CSpracheDlg::OnSpeichern);
}

void CSpracheDlg::OnInitDialog()
{
    dictionaryService().ListDictionaries();
    setWindowTitle(appTexts().current(kCaption));
    mSave->setText(appTexts().current(kSaveText));
    mSet->setText(appTexts().current(kSetText));
    mCancel->setText(appTexts().current(kCancelText));
    mSave->setVisible(sharedRuntime().ExpertMode.load() != 0);

    const QString chosen =
        platform::Profile::getString(kSettings, QStringLiteral("Woerterbuch"), QStringLiteral("Deutsch.txt"));
    const QStringList files = appTexts().DictionaryFiles;
    // Clearing and filling the list moves the current row, and the connected handler would
    // overwrite Selection while the loop is still searching. With the signals blocked, Selection
    // is set by hand.
    const QSignalBlocker block(mList);
    // Stays 0, the first file, when the profile's file is not in the list.
    Selection = 0;
    mList->clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        mList->addItem(files[i]);
        if (files[i] == chosen)
            Selection = static_cast<int>(i);
    }
    if (mList->count() > 0)
        mList->setCurrentRow(Selection);
}

void CSpracheDlg::OnSpeichern()
{
    // Folder and file name are joined without a separator, so the profile's folder has to end with
    // one.
    const QString folder = platform::Profile::getString(kSettings, QStringLiteral("Dictionary"));
    const QString file =
        platform::Profile::getString(kSettings, QStringLiteral("Woerterbuch"), QStringLiteral("Deutsch.txt"));
    // An unset AskSaveFile counts as cancelled.
    const QString target = AskSaveFile ? AskSaveFile(folder + file) : QString();
    if (!target.isEmpty())
        dictionaryService().SaveDictionary(target);
}

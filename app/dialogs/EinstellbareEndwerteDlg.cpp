#include "app/dialogs/EinstellbareEndwerteDlg.h"

#include "app/PlainTexts.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "mapview/MapRenderer.h"
#include "project/ProjectFile.h"
#include "texts/TextTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>

#include <charconv>
#include <cmath>

namespace {

constexpr int TextCaption = 86; // [Einstellbare Messwerte]; 87 to 100 follow
//! The framework's prompt when an edit does not hold a number.
const QString NotANumber = QStringLiteral("Geben Sie bitte eine Zahl ein.");

QString text(int entry)
{
    return appTexts().current(entry);
}

// The shortest text that reads back as the same float, in the C locale.
QString formatFloat(float v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// An empty edit counts as 0; any other text must be one finite float ("nan" and "inf" are no numbers the
// forecast could work with).
bool parseFloat(const QString& text, float& out)
{
    if (text.trimmed().isEmpty()) {
        out = 0.0f;
        return true;
    }
    const std::optional<float> v = ParseDialogFloat(text);
    if (v)
        out = *v;
    return v.has_value();
}

} // namespace

CEinstellbareEndwerteDlg::CEinstellbareEndwerteDlg(QWidget* parent, GlobalDataBlock& data, Hooks hooks)
    : QDialog(parent), mData(data), mHooks(std::move(hooks)), mLocal(data.AlternativeValues)
{
    if (!mHooks.showMessage)
        mHooks.showMessage = [this](const QString& message) {
            QMessageBox::warning(this, windowTitle(), message);
        };
    if (!mHooks.saveProject)
        mHooks.saveProject = [](GlobalDataBlock& block) { SaveProject(block); };
    build();
    applyTexts();
    mIndex->setCurrentIndex(0);
    OnSelectEndValue();
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

CEinstellbareEndwerteDlg::CEinstellbareEndwerteDlg(QWidget* parent)
    : CEinstellbareEndwerteDlg(parent, globalData())
{
}

void CEinstellbareEndwerteDlg::build()
{
    setObjectName(QStringLiteral("EinstellbareEndwerteDlg"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    const auto pair = [&](QLabel*& label, QWidget* field) {
        label = new QLabel(this);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    };
    mIndex = new QComboBox(this);
    for (int i = 1; i <= 10; ++i)
        mIndex->addItem(QString::asprintf("%2u", i));
    pair(mIndexLabel, mIndex);
    mSource = new QComboBox(this);
    for (int k = 0; k < AlternativeValue::SourceCount; ++k)
        mSource->addItem(text(TextEntry::ChannelNames + k) + QStringLiteral(" (") +
                         text(TextEntry::ChannelUnits + k) + QStringLiteral(")"));
    pair(mSourceLabel, mSource);
    mName = new QLineEdit(this);
    pair(mNameLabel, mName);
    mUnit = new QLineEdit(this);
    pair(mUnitLabel, mUnit);
    mAsphalt = new QCheckBox(this);
    grid->addWidget(mAsphalt, row++, 0, 1, 2);
    mEarthworks = new QCheckBox(this);
    grid->addWidget(mEarthworks, row++, 0, 1, 2);

    mGroup = new QGroupBox(this);
    auto* g = new QGridLayout(mGroup);
    mPrognosis = new QCheckBox(mGroup);
    g->addWidget(mPrognosis, 0, 0, 1, 2);
    int grow = 1;
    const auto groupPair = [&](QLabel*& label, QWidget* field) {
        label = new QLabel(mGroup);
        g->addWidget(label, grow, 0);
        g->addWidget(field, grow++, 1);
    };
    mApproach = new QLineEdit(mGroup);
    groupPair(mApproachLabel, mApproach);
    mFrom = new QLineEdit(mGroup);
    groupPair(mFromLabel, mFrom);
    mTo = new QLineEdit(mGroup);
    groupPair(mToLabel, mTo);
    mDuration = new QTimeEdit(mGroup);
    mDuration->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    groupPair(mDurationLabel, mDuration);
    grid->addWidget(mGroup, row++, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    mOk = new QPushButton(this);
    mCancel = new QPushButton(this);
    mOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(mOk);
    buttons->addWidget(mCancel);
    grid->addLayout(buttons, row, 0, 1, 2);

    connect(mIndex, &QComboBox::currentIndexChanged, this, [this](int) { OnSelectEndValue(); });
    connect(mSource, &QComboBox::activated, this, [this](int) { onControlChanged(); });
    for (QLineEdit* e : {mName, mUnit, mApproach, mFrom, mTo})
        connect(e, &QLineEdit::textEdited, this, [this] { onControlChanged(); });
    for (QCheckBox* c : {mAsphalt, mEarthworks, mPrognosis})
        connect(c, &QCheckBox::toggled, this, [this] { onControlChanged(); });
    connect(mDuration, &QTimeEdit::timeChanged, this, [this] { onControlChanged(); });
    connect(mOk, &QPushButton::clicked, this, &CEinstellbareEndwerteDlg::OnOK);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CEinstellbareEndwerteDlg::applyTexts()
{
    setWindowTitle(text(TextCaption));
    int entry = TextCaption + 1;
    for (QLabel* l : {mIndexLabel, mSourceLabel, mNameLabel, mUnitLabel})
        l->setText(text(entry++));
    mAsphalt->setText(text(entry++));
    mEarthworks->setText(text(entry++));
    mGroup->setTitle(text(entry++));
    mPrognosis->setText(text(entry++));
    for (QLabel* l : {mApproachLabel, mFromLabel, mToLabel, mDurationLabel})
        l->setText(text(entry++));
    mOk->setText(text(entry++));
    mCancel->setText(text(entry++));
}

void CEinstellbareEndwerteDlg::onControlChanged()
{
    if (!mShowing)
        StoreEndValue();
}

void CEinstellbareEndwerteDlg::OnSelectEndValue()
{
    const int n = mIndex->currentIndex();
    if (n < 0 || n >= static_cast<int>(mLocal.size()))
        return;
    const AlternativeValue& v = mLocal[static_cast<std::size_t>(n)];
    mShowing = true;
    mName->setText(v.Name);
    mUnit->setText(v.Unit);
    mAsphalt->setChecked(v.Asphalt != 0);
    mEarthworks->setChecked(v.Earthworks != 0);
    mPrognosis->setChecked(v.Prognosis != 0);
    mSource->setCurrentIndex(v.Source < AlternativeValue::SourceCount ? v.Source : -1);
    mApproach->setText(formatFloat(v.Approach));
    mFrom->setText(formatFloat(v.ChangeFrom));
    mTo->setText(formatFloat(v.ChangeTo));
    const double seconds = std::isfinite(v.Duration) ? std::fmod(std::round(v.Duration), 86400.0) : 0.0;
    mDuration->setTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::max(0.0, seconds)) * 1000));
    mShowing = false;
    StoreEndValue();
}

int CEinstellbareEndwerteDlg::DurationSeconds()
{
    const QTime t = mDuration->time();
    int seconds = t.hour() * 3600 + t.minute() * 60 + t.second();
    if (seconds == 0)
        seconds = 1;
    const bool showing = mShowing;
    mShowing = true;
    mDuration->setTime(QTime::fromMSecsSinceStartOfDay(seconds * 1000));
    mShowing = showing;
    return seconds;
}

bool CEinstellbareEndwerteDlg::StoreEndValue()
{
    const int n = mIndex->currentIndex();
    if (n < 0 || n >= static_cast<int>(mLocal.size()))
        return false;
    // An empty edit counts as 0.
    float approach = 0, from = 0, to = 0;
    if (!parseFloat(mApproach->text(), approach) || !parseFloat(mFrom->text(), from) ||
        !parseFloat(mTo->text(), to)) {
        mHooks.showMessage(NotANumber);
        return false;
    }
    AlternativeValue& v = mLocal[static_cast<std::size_t>(n)];
    v.Name = mName->text();
    v.Unit = mUnit->text();
    v.Asphalt = mAsphalt->isChecked() ? 1 : 0;
    v.Earthworks = mEarthworks->isChecked() ? 1 : 0;
    v.Prognosis = mPrognosis->isChecked() ? 1 : 0;
    if (mSource->currentIndex() >= 0)
        v.Source = static_cast<uint8_t>(mSource->currentIndex());
    v.Approach = approach;
    v.ChangeFrom = from;
    v.ChangeTo = to;
    v.Duration = static_cast<float>(DurationSeconds());
    const bool on = mPrognosis->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{mDuration, mApproach, mFrom, mTo})
        w->setEnabled(on);
    return true;
}

void CEinstellbareEndwerteDlg::OnOK()
{
    if (!StoreEndValue())
        return;
    {
        // The render and recolouring threads read the end values while they paint.
        PausedDrawing paused(sharedRuntime());
        mData.AlternativeValues = mLocal;
    }
    mHooks.saveProject(mData);
    accept();
}

/*
 * Builds a display-only window: the constructor lays out one block of current state and one block
 * of required driving values, both taken from the passed info. Each value passes through label(),
 * which creates the widget and records it under its control id, and valueText() later searches
 * that same record. Captions are read from the text table once during construction, so an open
 * window keeps the texts it started with.
 */
#include "app/dialogs/ArbeitsvorgabenDlg.h"

#include "app/PlainTexts.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <tuple>

namespace {

// [Arbeitsvorgaben], entries 19 to 41.
constexpr int kSection = 19;
constexpr int kCaption = kSection + 0;
constexpr int kHeading = kSection + 1;
constexpr int kSpeed = kSection + 2;
constexpr int kFrequency = kSection + 3;
constexpr int kAmplitude = kSection + 4;
constexpr int kDirection = kSection + 5;
constexpr int kOk = kSection + 6;
constexpr int kInfoFrame = kSection + 7;
constexpr int kSoftware = kSection + 8;
constexpr int kGps = kSection + 9;
constexpr int kModel = kSection + 10;
// The offset jumps from 10 to 21: the meter caption is entry 19 + 21 = 40 and the system caption
// is entry 41, the end of the section.
constexpr int kMeter = kSection + 21;
constexpr int kSystem = kSection + 22;

QString text(int entry)
{
    return appTexts().current(entry);
}

} // namespace

CArbeitsvorgabenDlg::CArbeitsvorgabenDlg(const WorkSettingsInfo& info, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ArbeitsvorgabenDlg"));
    setWindowTitle(text(kCaption));
    auto* layout = new QVBoxLayout(this);

    auto* frame = new QGroupBox(text(kInfoFrame), this);
    frame->setObjectName(QStringLiteral("control1683"));
    auto* grid = new QGridLayout(frame);
    // Each tuple holds the caption's text entry, the control id of the value label and the value
    // itself; the order here is the order of the rows on screen.
    const std::array<std::tuple<int, int, QString>, 5> current = {{
        {kSoftware, 1611, info.Software},
        {kGps, 1614, info.GpsQuality},
        {kModel, 1616, info.ModelVersion},
        {kMeter, 1618, info.MeterVersion},
        {kSystem, 1626, info.OperatingSystem},
    }};
    int row = 0;
    for (const auto& [entry, id, value] : current) {
        grid->addWidget(new QLabel(text(entry), frame), row, 0);
        // The row advances only in this second call, so caption and value land in the same row.
        grid->addWidget(label(id, value), row++, 1);
    }
    layout->addWidget(frame);

    auto* heading = new QLabel(text(kHeading), this);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* settings = new QGridLayout;
    const std::array<std::tuple<int, int, QString, int, QString>, 4> required = {{
        {kSpeed, 1622, info.Speed, 1605, info.SpeedUnit},
        {kFrequency, 1623, info.Frequency, 1609, info.FrequencyUnit},
        {kAmplitude, 1624, info.Amplitude, 1607, info.AmplitudeUnit},
        {kDirection, 1625, info.Direction, 0, QString()},
    }};
    row = 0;
    for (const auto& [entry, id, value, unitId, unit] : required) {
        settings->addWidget(new QLabel(text(entry), this), row, 0);
        QLabel* v = label(id, value);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        settings->addWidget(v, row, 1);
        // A unit id of 0 marks a row without a unit, as for the direction; no label is made, so id
        // 0 never enters the lookup list.
        if (unitId != 0)
            settings->addWidget(label(unitId, unit), row, 2);
        ++row;
    }
    settings->setColumnMinimumWidth(1, 80);
    layout->addLayout(settings);

    auto* ok = new QPushButton(text(kOk), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The meter's version and the captions from the dictionary are shown as they are, never as markup.
    ShowLabelsAsWritten(*this);
}

// The id also forms the object name, so 1622 becomes "control1622". The list keeps plain pointers,
// while the labels themselves are owned by their Qt parent and go with the dialog.
QLabel* CArbeitsvorgabenDlg::label(int id, const QString& value)
{
    auto* l = new QLabel(value, this);
    l->setObjectName(QStringLiteral("control%1").arg(id));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mLabels.append({id, l});
    return l;
}

QString CArbeitsvorgabenDlg::valueText(int id) const
{
    // The ids passed to label() are all different, so the first match is the only one.
    for (const auto& [labelId, l] : mLabels)
        if (labelId == id)
            return l->text();
    return {};
}

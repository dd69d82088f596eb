#include "app/dialogs/EinstellbareEndwerteDlg.h"

#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"
#include "PainterHoldingTheLock.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <limits>
#include <memory>

namespace {

class EinstellbareEndwerteDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = std::make_unique<GlobalDataBlock>();
        data->AlternativeValues = DefaultAlternativeValues();
        hooks.showMessage = [this](const QString& m) { messages.push_back(m); };
        hooks.saveProject = [this](GlobalDataBlock&) { ++saves; };
    }

    static void type(QLineEdit* e, const QString& text)
    {
        e->setText(text);
        Q_EMIT e->textEdited(text);
    }

    std::unique_ptr<GlobalDataBlock> data;
    CEinstellbareEndwerteDlg::Hooks hooks;
    std::vector<QString> messages;
    int saves = 0;
};

} // namespace

TEST_F(EinstellbareEndwerteDlgTest, OpensOnEndValueOneAndShowsADurationAsATimeOfDay)
{
    CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
    EXPECT_EQ(dlg.indexCombo()->count(), 10);
    EXPECT_EQ(dlg.indexCombo()->itemText(0), QStringLiteral(" 1"));
    EXPECT_EQ(dlg.indexCombo()->itemText(9), QStringLiteral("10"));
    EXPECT_EQ(dlg.sourceCombo()->count(), 11);
    EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("EV1"));
    EXPECT_EQ(dlg.sourceCombo()->currentIndex(), 1);
    dlg.indexCombo()->setCurrentIndex(5);
    EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("Temperaturprognose"));
    EXPECT_EQ(dlg.durationEdit()->time(), QTime(0, 30, 0));
    EXPECT_EQ(dlg.fromEdit()->text(), QStringLiteral("200"));
    EXPECT_TRUE(dlg.prognosisCheck()->isChecked());
    EXPECT_TRUE(dlg.durationEdit()->isEnabled());
}

TEST_F(EinstellbareEndwerteDlgTest, AZeroDurationIsStoredAsOneSecond)
{
    CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
    dlg.indexCombo()->setCurrentIndex(5);
    dlg.durationEdit()->setTime(QTime(0, 0, 0));
    EXPECT_EQ(dlg.durationEdit()->time(), QTime(0, 0, 1));
    EXPECT_EQ(dlg.localValues()[5].Duration, 1.0f);
    dlg.durationEdit()->setTime(QTime(1, 2, 3));
    EXPECT_EQ(dlg.localValues()[5].Duration, 3723.0f);
}

TEST_F(EinstellbareEndwerteDlgTest, ClearingThePrognosisDisablesItsControlsButKeepsTheirValues)
{
    CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
    dlg.indexCombo()->setCurrentIndex(5);
    type(dlg.approachEdit(), QStringLiteral("20.5"));
    dlg.prognosisCheck()->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.durationEdit(), dlg.approachEdit(), dlg.fromEdit(),
                                                      dlg.toEdit()})
        EXPECT_FALSE(w->isEnabled());
    const AlternativeValue& v = dlg.localValues()[5];
    EXPECT_EQ(v.Prognosis, 0);
    EXPECT_EQ(v.Approach, 20.5f);
    EXPECT_EQ(v.Duration, 1800.0f);
}

TEST_F(EinstellbareEndwerteDlgTest, ATextThatIsNoNumberPromptsAndStoresNothing)
{
    CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
    dlg.indexCombo()->setCurrentIndex(5);
    type(dlg.nameEdit(), QStringLiteral("Abkühlung"));
    type(dlg.fromEdit(), QStringLiteral("2x0"));
    EXPECT_EQ(messages.size(), 1u);
    type(dlg.nameEdit(), QStringLiteral("Anders"));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(dlg.localValues()[5].Name, QStringLiteral("Abkühlung"));
    EXPECT_EQ(dlg.localValues()[5].ChangeFrom, 200.0f);
    type(dlg.fromEdit(), QString());
    EXPECT_EQ(dlg.localValues()[5].ChangeFrom, 0.0f) << "an empty edit counts as 0";
    EXPECT_EQ(dlg.localValues()[5].Name, QStringLiteral("Anders"));
}

TEST_F(EinstellbareEndwerteDlgTest, OkWritesAllTenAndSavesCancelChangesNothing)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        data->AlternativeValues = DefaultAlternativeValues();
        saves = 0;
        CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
        type(dlg.nameEdit(), QStringLiteral("EV1 neu"));
        dlg.indexCombo()->setCurrentIndex(8);
        type(dlg.nameEdit(), QStringLiteral("Neun"));
        dlg.sourceCombo()->setCurrentIndex(10);
        Q_EMIT dlg.sourceCombo()->activated(10);
        dlg.asphaltCheck()->setChecked(true);
        QTimer::singleShot(0, &dlg, [&dlg, ok] { (ok ? dlg.okButton() : dlg.cancelButton())->click(); });
        EXPECT_EQ(dlg.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(saves, ok ? 1 : 0);
        auto expected = DefaultAlternativeValues();
        if (ok) {
            expected[0].Name = QStringLiteral("EV1 neu");
            expected[8].Name = QStringLiteral("Neun");
            expected[8].Source = 10;
            expected[8].Asphalt = 1;
            expected[8].Duration = 1800.0f;
        }
        EXPECT_EQ(data->AlternativeValues, expected);
    }
}

TEST_F(EinstellbareEndwerteDlgTest, OkChangesTheEndValuesOnlyWhilePaintingStandsStill)
{
    // The render and recolouring threads read the end values while they paint.
    sharedRuntime().RenderPause = 0;
    const auto before = data->AlternativeValues;
    PainterHoldingTheLock painter([&] { return data->AlternativeValues != before; });

    CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
    dlg.indexCombo()->setCurrentIndex(8);
    type(dlg.nameEdit(), QStringLiteral("Neun"));
    dlg.okButton()->click();
    EXPECT_FALSE(painter.changedWhileHeld());
    EXPECT_EQ(data->AlternativeValues[8].Name, QStringLiteral("Neun")) << "OK stored the end values";
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0) << "the pause ends with the change";
}

TEST_F(EinstellbareEndwerteDlgTest, OnlyAFiniteNumberWithAPointIsTakenFromANumberEdit)
{
    struct Case
    {
        const char* text;
        bool taken;
        float value;
    };
    const Case cases[] = {
        {"nan", false, 0},     {"inf", false, 0},    {"-inf", false, 0},        {"Infinity", false, 0},
        {"1e39", false, 0},    {"-1e39", false, 0},  {"16,5", false, 0},        {"16 °C", false, 0},
        {"16.5", true, 16.5f}, {" +7 ", true, 7.0f}, {"-2.5e2", true, -250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        data->AlternativeValues = DefaultAlternativeValues();
        messages.clear();
        CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
        dlg.indexCombo()->setCurrentIndex(5);
        type(dlg.approachEdit(), QString::fromUtf8(c.text));
        EXPECT_EQ(messages.size(), c.taken ? 0u : 1u);
        EXPECT_EQ(dlg.localValues()[5].Approach, c.taken ? c.value : 16.0f);
        if (!c.taken) {
            dlg.okButton()->click();
            EXPECT_EQ(data->AlternativeValues[5].Approach, 16.0f)
                << "OK stores nothing while the text is no number";
        }
    }
    EXPECT_EQ(saves, 0);
}

TEST_F(EinstellbareEndwerteDlgTest, EveryValueTheEditShowsReadsBackAsThatValueUpToTheLargestFloat)
{
    const float values[] = {std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            0.1f,
                            16.0f};
    for (float value : values) {
        SCOPED_TRACE(value);
        data->AlternativeValues = DefaultAlternativeValues();
        data->AlternativeValues[5].ChangeFrom = value;
        messages.clear();
        CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
        dlg.indexCombo()->setCurrentIndex(5);
        type(dlg.nameEdit(), QStringLiteral("Abkühlung"));
        EXPECT_TRUE(messages.empty()) << dlg.fromEdit()->text().toStdString();
        EXPECT_EQ(dlg.localValues()[5].Name, QStringLiteral("Abkühlung"));
        EXPECT_EQ(dlg.localValues()[5].ChangeFrom, value);
    }

    // The largest float typed in is shown again when its end value is chosen again, and OK keeps it.
    data->AlternativeValues = DefaultAlternativeValues();
    messages.clear();
    CEinstellbareEndwerteDlg dlg(nullptr, *data, hooks);
    dlg.indexCombo()->setCurrentIndex(5);
    type(dlg.fromEdit(), QStringLiteral("3.4028234e38"));
    dlg.indexCombo()->setCurrentIndex(0);
    dlg.indexCombo()->setCurrentIndex(5);
    EXPECT_TRUE(messages.empty());
    dlg.okButton()->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(data->AlternativeValues[5].ChangeFrom, std::numeric_limits<float>::max());
}

/*
 * Drives two dialogs in-process: one shows a text and closes itself, the other asks for a duration
 * in seconds. Calls that open a modal window block the test, so whatever must happen meanwhile is
 * queued beforehand as a single-shot timer, which the nested event loop then fires.
 */
#include "app/dialogs/AutoRestartDlg.h"
#include "app/dialogs/EndlosschleifeDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cmath>

TEST(AutoRestartDlgTest, ShowsItsTextAndClosesItselfAfterTwoSeconds)
{
    CAutoRestartDlg dlg;
    dlg.Text = QStringLiteral("Neustart");
    QString shown;
    QTimer::singleShot(100, &dlg, [&] { shown = dlg.shownText(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    // The 50 ms allowance lets the closing timer fire slightly early. There is no upper bound, so
    // a slow machine cannot fail the check.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(CAutoRestartDlg::ShowMs - 50));
    EXPECT_EQ(shown, QStringLiteral("Neustart"));
    EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(AutoRestartDlgTest, ADictionaryTextThatLooksLikeMarkupIsShownAsWritten)
{
    CAutoRestartDlg dlg;
    dlg.Text = QStringLiteral("<b>Auto</b> <img src=\"/etc/hostname\"> Restart");
    dlg.show();
    const auto* label = dlg.findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(dlg.shownText(), dlg.Text);
    // A QLabel keeps its source string even when it renders it as rich text, so equal texts alone
    // would not prove that the markup stays visible.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    dlg.close();
}

TEST(EndlosschleifeDlgTest, ParseDurationAcceptsNumbersFromZeroToOneDay)
{
    // Both limits are inclusive: 0 and 86400 pass, -1 and 86400.1 do not. Blanks around the number
    // and an exponent are accepted, a decimal comma is not.
    const struct
    {
        const char* text;
        double expected; // NaN: rejected
    } cases[] = {
        {"0.5", 0.5}, {"0", 0.0}, {" 2 ", 2.0}, {"86400", 86400.0}, {"86400.1", NAN}, {"-1", NAN},
        {"abc", NAN}, {"", NAN},  {"1,5", NAN}, {"nan", NAN},       {"inf", NAN},     {"1e3", 1000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> v = CEndlosschleifeDlg::ParseDuration(QString::fromUtf8(c.text));
        // NaN is unequal even to itself, so a case expecting rejection has to be recognised with
        // isnan.
        if (std::isnan(c.expected))
            EXPECT_FALSE(v.has_value());
        else
            EXPECT_EQ(v, std::optional<double>(c.expected));
    }
}

TEST(EndlosschleifeDlgTest, OkTakesAValidDurationAndKeepsTheDialogOpenOtherwise)
{
    CEndlosschleifeDlg dlg;
    auto* run = dlg.findChild<QPushButton*>(QStringLiteral("run"));
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(run->isDefault());

    // An invalid text: the validation message comes up (closed here) and the dialog stays.
    dlg.durationEdit()->setText(QStringLiteral("90000"));
    bool messageShown = false;
    QTimer::singleShot(0, &dlg, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box && box != &dlg) {
            messageShown = true;
            box->close();
        }
    });
    dlg.accept();
    EXPECT_TRUE(messageShown);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // A refused text leaves Duration at its starting value.
    EXPECT_DOUBLE_EQ(dlg.Duration, 0.5);

    dlg.durationEdit()->setText(QStringLiteral("12.25"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dlg.Duration, 12.25);
}

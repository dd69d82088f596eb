// The message box that shows its text as written: the same icon, title, buttons, default button and
// answer as the QMessageBox static functions it stands for, but never markup.
#include "app/PlainTexts.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using dialogtest::whenModal;

namespace {

// Looks like rich text to `Qt::AutoText`, so a box that does not force plain text would render the
// tags instead of showing them.
const QString kMarkup =
    QStringLiteral("<b>Baustelle</b> <img src=\"/tmp/x.png\"> & <table><tr><td>A</td></tr>");

// How `watch` closes the box. `Yes` and `No` may be used only with boxes that have that button,
// because `button()` returns null for one that is missing and the click goes through that pointer.
enum class Answer
{
    Default, //!< Return on the default button
    Escape,
    Yes,
    No
};

/** What a message box showed and what it answered. */
struct Seen
{
    // Stays false when no box came up. Without checking it, two untouched records would compare as
    // equal.
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
    // Read from the label inside the box, to see that the format reached the widget that draws the
    // text.
    Qt::TextFormat labelFormat = Qt::AutoText;
    // Not filled by `watch`: the caller stores the return value of the box here once it has
    // closed.
    QMessageBox::StandardButton result = QMessageBox::NoButton;
};

/** Answers the next message box as told and notes what it showed. */
void watch(Seen& seen, Answer answer)
{
    // Must be armed before the box is opened, since that call blocks until the box is answered.
    // `seen` is held by reference and has to live until then.
    whenModal<QMessageBox>([&seen, answer](QMessageBox* box) {
        seen.shown = true;
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.buttons = box->standardButtons();
        // `defaultButton()` gives a button pointer that can be null; it is mapped back to its enum
        // value so that two different boxes can be compared.
        seen.defaultButton =
            box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen.format = box->textFormat();
        // Found by the object name Qt gives the label. If it is not found, `labelFormat` keeps
        // `Qt::AutoText` and the check for plain text fails rather than passing unnoticed.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.labelFormat = label->textFormat();
        switch (answer) {
        case Answer::Default:
            // The key goes to the box and not to a button, so the box itself decides which button
            // Return means. Escape below works the same way.
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Answer::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::Yes:
            box->button(QMessageBox::Yes)->click();
            break;
        case Answer::No:
            box->button(QMessageBox::No)->click();
            break;
        }
    });
}

// The reference to compare with: picks the Qt static function that belongs to the icon. Warning
// shares the default branch with any icon not listed.
QMessageBox::StandardButton staticBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    switch (icon) {
    case QMessageBox::Information:
        return QMessageBox::information(parent, title, text, buttons, defaultButton);
    case QMessageBox::Question:
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
    case QMessageBox::Critical:
        return QMessageBox::critical(parent, title, text, buttons, defaultButton);
    default:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    }
}

} // namespace

TEST(PlainMessageBoxTest, ShowsTheTextAsWrittenWithTheStaticFunctionsButtonsAndAnswers)
{
    QWidget parent;
    parent.show();
    struct Case
    {
        const char* legend;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        Answer answer;
        // Stated in the table as well as taken from Qt, so a wrong answer shows even if both boxes
        // were to agree on it.
        QMessageBox::StandardButton expected;
    };
    // The cases separate the default button from the escape button. For Yes and No, Return gives
    // No when No is the default but Yes when none is named, while Escape gives No. With three
    // buttons and Yes as default, Escape still gives Cancel.
    const Case cases[] = {
        {"warning, OK", QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton, Answer::Default,
         QMessageBox::Ok},
        {"warning, escape", QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton, Answer::Escape,
         QMessageBox::Ok},
        {"information, OK", QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton, Answer::Default,
         QMessageBox::Ok},
        {"critical, OK", QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton, Answer::Default,
         QMessageBox::Ok},
        {"question, No by default", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No, Answer::Default, QMessageBox::No},
        {"question, Yes", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         Answer::Yes, QMessageBox::Yes},
        {"question, escape", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         Answer::Escape, QMessageBox::No},
        {"question without a default", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton, Answer::Default, QMessageBox::Yes},
        {"three buttons, escape", QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, Answer::Escape,
         QMessageBox::Cancel},
    };
    const QString title = QStringLiteral("Dorv <i>Titel</i>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Each box gets its own record and its own `watch`, because one call answers one box. The
        // Qt box has to be closed before the plain one is armed, or the wrong box could be
        // answered.
        Seen byQt;
        watch(byQt, c.answer);
        byQt.result = staticBox(&parent, c.icon, title, kMarkup, c.buttons, c.defaultButton);
        Seen plain;
        watch(plain, c.answer);
        plain.result = ShowPlainMessage(&parent, c.icon, title, kMarkup, c.buttons, c.defaultButton);
        // Stops here if either box never appeared, as the comparisons below would then mean
        // nothing.
        ASSERT_TRUE(byQt.shown && plain.shown);

        EXPECT_EQ(plain.result, c.expected);
        EXPECT_EQ(plain.result, byQt.result);
        EXPECT_EQ(plain.icon, byQt.icon);
        EXPECT_EQ(plain.title, byQt.title);
        EXPECT_EQ(plain.buttons, byQt.buttons);
        EXPECT_EQ(plain.defaultButton, byQt.defaultButton);
        // What differs: the text is shown as written, the tags and the picture as characters.
        EXPECT_EQ(plain.text, kMarkup);
        EXPECT_EQ(plain.format, Qt::PlainText);
        EXPECT_EQ(plain.labelFormat, Qt::PlainText);
    }
}

TEST(PlainMessageBoxTest, TheShortFormsAreWarningInformationAndAYesNoQuestion)
{
    QWidget parent;
    parent.show();
    Seen warning;
    watch(warning, Answer::Default);
    EXPECT_EQ(PlainWarning(&parent, QStringLiteral("T"), kMarkup), QMessageBox::Ok);
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    // Wrapped in the flags type because `buttons` holds a set of flags, not a single button.
    EXPECT_EQ(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    Seen information;
    watch(information, Answer::Default);
    EXPECT_EQ(PlainInformation(&parent, QStringLiteral("T"), kMarkup), QMessageBox::Ok);
    EXPECT_EQ(information.icon, QMessageBox::Information);

    // Only a deliberate Yes gives true. Return lands on No, the default, and Escape counts as No
    // as well, so both give false.
    for (const auto& [answer, yes] : {std::pair{Answer::Yes, true}, std::pair{Answer::No, false},
                                      std::pair{Answer::Default, false}, std::pair{Answer::Escape, false}}) {
        Seen question;
        watch(question, answer);
        EXPECT_EQ(PlainYesNo(&parent, QStringLiteral("T"), kMarkup), yes);
        EXPECT_EQ(question.icon, QMessageBox::Question);
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(question.defaultButton, QMessageBox::No);
        EXPECT_EQ(question.format, Qt::PlainText);
    }
    // The question's format was checked in the loop; this covers the two boxes with a single
    // button, whose records are still alive here.
    for (const Seen* s : {&warning, &information}) {
        EXPECT_EQ(s->text, kMarkup);
        EXPECT_EQ(s->format, Qt::PlainText);
    }
}

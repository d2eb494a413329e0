/*
 * Checks that showMessage puts up a modal box with plain text, no icon and a single OK button, and
 * that a hook set with setMessageHook gets the text instead. The box keeps showMessage from
 * returning, so the first test queues a lambda beforehand that inspects the box and clicks OK.
 */
#include "forms/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace tavrin::forms {
namespace {

TEST(ShowMessage, HasNoIconTheProgramsTitleAndOkOnly) {
    QString title;
    QString text;
    // Starts as a value the box must not have, so the later check passes only if the lambda has
    // run.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QList<QAbstractButton*> buttons;
    QString okText;
    Qt::TextFormat format = Qt::AutoText;
    // Runs once the box's own event loop is turning. The values are copied to locals for checking
    // after showMessage has returned.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        format = box->textFormat();
        buttons = box->buttons();
        okText = box->standardButton(buttons.value(0)) == QMessageBox::Ok ? "Ok" : "";
        box->button(QMessageBox::Ok)->click();
    });
    showMessage(QStringLiteral("Experiment Complete"));
    EXPECT_EQ(title, QStringLiteral("Tavrin"));
    EXPECT_EQ(text, QStringLiteral("Experiment Complete"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    // File names and typed values such as "<b>7</b>" are shown as they are.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_EQ(okText, QStringLiteral("Ok"));
    EXPECT_TRUE(QApplication::applicationDisplayName() == QApplication::applicationName());
}

TEST(ShowMessage, AHookTakesTheTextInsteadOfTheBox) {
    QStringList shown;
    setMessageHook([&](const QString& t) { shown << t; });
    showMessage(QStringLiteral("No More Files"));
    showMessage(QStringLiteral("No of stimuli should be equal to No of Form"));
    // The hook refers to the local list, so it has to be replaced before that list goes out of
    // scope.
    setMessageHook({});
    EXPECT_EQ(shown, (QStringList{"No More Files", "No of stimuli should be equal to No of Form"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace tavrin::forms

#include "forms/messagebox.h"

#include <QMessageBox>
#include <utility>

namespace tavrin::forms {

namespace {

std::function<void(const QString&)>& messageHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

void showMessage(const QString& text, QWidget* parent) {
    if (const auto& hook = messageHook()) {
        hook(text);
        return;
    }
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QString::fromLatin1(kMessageBoxTitle));
    // Texts name files and typed values: shown as they are, never read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void setMessageHook(std::function<void(const QString&)> hook) { messageHook() = std::move(hook); }

}  // namespace tavrin::forms

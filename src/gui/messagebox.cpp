#include "messagebox.h"

#include <QPushButton>

#include "app/productinfo.h"
#include "localisation/interfacetexts.h"

namespace Gui {

namespace {

MessageHook &hook() {
    static MessageHook s_hook;
    return s_hook;
}

void showOkBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) {
    const MessageRequest request{icon, title, text, {QStringLiteral("OK")}};
    if (hook()) {
        hook()(parent, request);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent, fixedDialogFlags());
    box.exec();
}

} // namespace

Qt::WindowFlags fixedDialogFlags() {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

MessageHook setMessageHook(MessageHook newHook) {
    MessageHook previous = std::move(hook());
    hook() = std::move(newHook);
    return previous;
}

bool askYesNo(QWidget *parent, const QString &title, const QString &message) {
    const QString yes = Localisation::tr(QStringLiteral("Yes"));
    const QString no = Localisation::tr(QStringLiteral("No"));
    if (hook())
        return hook()(parent, MessageRequest{QMessageBox::Question, title, message, {yes, no}}) ==
               QMessageBox::Yes;

    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No,
                    parent, fixedDialogFlags());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(yes);
    box.button(QMessageBox::No)->setText(no);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void showInformation(QWidget *parent, const QString &title, const QString &text) {
    showOkBox(parent, QMessageBox::Information, title, text);
}

void showWarning(QWidget *parent, const QString &title, const QString &text) {
    showOkBox(parent, QMessageBox::Warning, title, text);
}

void showError(QWidget *parent, const QString &title, const QString &text) {
    showOkBox(parent, QMessageBox::Critical, title, text);
}

void showError(QWidget *parent, const QString &text) {
    showOkBox(parent, QMessageBox::Critical, App::ProductInfo::productName(), text);
}

} // namespace Gui

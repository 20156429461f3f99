#include "filedialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

namespace Gui {

namespace {

FileDialogHook &hook() {
    static FileDialogHook s_hook;
    return s_hook;
}

// The extension of a filter such as "CSV File (*.csv)", without the dot.
QString suffixOfFilter(const QString &filter) {
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

FileDialogHook setFileDialogHook(FileDialogHook newHook) {
    FileDialogHook previous = std::move(hook());
    hook() = std::move(newHook);
    return previous;
}

FileDialogAnswer runFileDialog(QWidget *parent, const FileDialogRequest &request) {
    if (hook())
        return hook()(parent, request);

    const bool save = request.kind == FileDialogRequest::Kind::Save;
    QFileDialog dialog(parent);
    dialog.setObjectName(request.objectName);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    QComboBox *encoding = nullptr;
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The system dialogs cannot carry an extra control; Qt's own can.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            encoding = new QComboBox(&dialog);
            encoding->setObjectName(QStringLiteral("EncodingBox"));
            encoding->addItems({QStringLiteral("ANSI"), QStringLiteral("UTF-8")});
            encoding->setCurrentIndex(request.encodingIndex);
            auto *label = new QLabel(QStringLiteral("Encoding:"), &dialog);
            label->setBuddy(encoding);
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            grid->addWidget(encoding, row, 1);
        }
        // The default extension follows the chosen filter.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString &filter) {
                             const QString suffix = suffixOfFilter(filter);
                             if (!suffix.isEmpty())
                                 dialog.setDefaultSuffix(suffix);
                         });
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
    }

    FileDialogAnswer answer;
    answer.encodingIndex = request.encodingIndex;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    answer.files = dialog.selectedFiles();
    if (encoding)
        answer.encodingIndex = encoding->currentIndex();
    return answer;
}

} // namespace Gui

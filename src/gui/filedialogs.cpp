/*
 * Builds and runs the program's open, save and folder dialogs from a FileDialogRequest, or hands
 * the request to an installed hook and shows nothing. The hook sits in a function-local static
 * that setFileDialogHook swaps, so a caller can install one and later restore the previous one.
 * Filter names are shown translated while the request keeps the program's own strings. The two
 * lists stay index-aligned, so a shown filter can be mapped back to its original. In the save
 * dialog, an added encoding box follows whichever filter is chosen.
 */
#include "filedialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

#include "localisation/interfacetexts.h"
#include "platform/legacycodec.h"

namespace Gui {

namespace {

// A function-local static exists on first use whatever the static initialisation order. It stays
// empty until setFileDialogHook fills it.
FileDialogHook &hook() {
    static FileDialogHook s_hook;
    return s_hook;
}

// "CSV File (*.csv)": the name and the patterns with the space before them.
std::pair<QString, QString> splitFilter(const QString &filter) {
    // lastIndexOf splits at the last " (", so "CSV File (*.csv)" gives {"CSV File", " (*.csv)"}.
    // With no such separator, one at position 0, or no closing ")", the whole string is the name
    // and there are no patterns.
    const qsizetype open = filter.lastIndexOf(QStringLiteral(" ("));
    if (open <= 0 || !filter.endsWith(u')'))
        return {filter, QString()};
    return {filter.left(open), filter.mid(open)};
}

// The extension of a filter such as "CSV File (*.csv)", without the dot.
QString suffixOfFilter(const QString &filter) {
    // Only the first "(*.ext" counts: "Text (*.txt *.log)" gives "txt". "All Files (*)" has no
    // match and gives an empty suffix.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

FileDialogHook setFileDialogHook(FileDialogHook newHook) {
    // The old hook is moved out first and the slot is then overwritten, so the caller receives the
    // previous hook intact.
    FileDialogHook previous = std::move(hook());
    hook() = std::move(newHook);
    return previous;
}

QStringList encodingNames() {
    // The order is fixed: index 0 is ANSI and index 1 is UTF-8, matching encodingIndex in the
    // request and the answer.
    return {QStringLiteral("ANSI (Windows-%1)").arg(Platform::LegacyCodec::system().codePage()),
            QStringLiteral("UTF-8")};
}

QString localisedFilter(const QString &filter) {
    const auto [name, patterns] = splitFilter(filter);
    // Only the name goes through tr. The patterns keep their leading space and are appended
    // unchanged, so a filter always stays parseable by suffixOfFilter.
    return Localisation::tr(name) + patterns;
}

FileDialogAnswer runFileDialog(QWidget *parent, const FileDialogRequest &request) {
    // With a hook set, no widget is created and the hook's answer is returned as it is.
    if (hook())
        return hook()(parent, request);

    const bool save = request.kind == FileDialogRequest::Kind::Save;
    QFileDialog dialog(parent);
    dialog.setObjectName(request.objectName);
    dialog.setSizeGripEnabled(true);
    // The names in the user's language; the request's own filters stay the program's.
    QStringList shownFilters;
    for (const QString &filter : request.filters)
        shownFilters.append(localisedFilter(filter));
    dialog.setNameFilters(shownFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    QComboBox *encoding = nullptr;
    // Holds the user's own pick. Showing a greyed "UTF-8" for a fixed-encoding filter does not
    // change it.
    int chosenEncoding = request.encodingIndex;
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The system dialogs cannot carry an extra control; Qt's own can.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The grid layout comes from Qt's own dialog. If the layout is not a grid, or no filter
        // takes an encoding, no box is added.
        auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
        if (grid && !request.encodingFilters.isEmpty()) {
            encoding = new QComboBox(&dialog);
            encoding->setObjectName(QStringLiteral("EncodingBox"));
            encoding->addItems(encodingNames());
            encoding->setCurrentIndex(request.encodingIndex);
            auto *label = new QLabel(Localisation::tr(QStringLiteral("&Encoding:")), &dialog);
            label->setBuddy(encoding);
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            grid->addWidget(encoding, row, 1);
            // activated fires only on user choices, not on onFilter's setCurrentIndex, so
            // chosenEncoding never picks up the forced UTF-8.
            QObject::connect(encoding, &QComboBox::activated, &dialog,
                             [&chosenEncoding](int index) { chosenEncoding = index; });
        }
        // The default extension follows the chosen filter, and so does the encoding choice:
        // formats that fix their own encoding show "UTF-8", greyed.
        auto onFilter = [&dialog, &request, &shownFilters, encoding,
                         &chosenEncoding](const QString &shown) {
            const QString suffix = suffixOfFilter(shown);
            if (!suffix.isEmpty())
                dialog.setDefaultSuffix(suffix);
            if (!encoding)
                return;
            // The position in shownFilters finds the untranslated filter at the same index in
            // request.filters. encodingFilters holds untranslated strings, so the lookup must use
            // them.
            const qsizetype at = shownFilters.indexOf(shown);
            const bool applies =
                at >= 0 && request.encodingFilters.contains(request.filters.at(at));
            encoding->setEnabled(applies);
            // A non-applying filter shows index 1 (UTF-8). Switching back to an applying filter
            // restores chosenEncoding.
            encoding->setCurrentIndex(applies ? chosenEncoding : 1);
        };
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, onFilter);
        // Runs once for the initially selected filter, so the suffix and the box match it before
        // any change.
        onFilter(dialog.selectedNameFilter());
    } else if (request.kind == FileDialogRequest::Kind::Folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // Without a title of its own the chooser reads "Find Directory".
        if (!request.title.isEmpty())
            dialog.setWindowTitle(request.title);
        if (!request.fileName.isEmpty())
            dialog.setDirectory(request.fileName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
    }

    FileDialogAnswer answer;
    answer.encodingIndex = request.encodingIndex;
    // On cancel the answer has no files and keeps the request's encoding index.
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    answer.files = dialog.selectedFiles();
    // The user's pick is returned even if the final filter had it greyed out. Without a box, the
    // request's index passes through.
    if (encoding)
        answer.encodingIndex = chosenEncoding;
    return answer;
}

} // namespace Gui

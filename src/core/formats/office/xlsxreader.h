#pragma once

#include "formats/office/ziparchive.h"
#include "formats/readresult.h"

#include <QLocale>

namespace Formats {

/// Reads an Excel workbook (.xlsx) into lines, as the cells show in Excel:
/// every worksheet in workbook order; for each, one line per row from row 1 to the last used
/// row, with the cells from column 1 to the last used column joined by "," (no quoting); a
/// cell gives its shown text (strings, rich text, numbers in their number format, dates and
/// times, percentages, booleans, errors), with its line breaks turned into spaces.
///
/// The used range counts the cells that hold a value; cells that only carry formatting do
/// not widen it. A row without text gives an empty line (not a line of bare commas), so the
/// rule for blank lines applies to it.
///
/// A sheet whose used range holds more cells than the limit is refused rather than read.
class XlsxReader {
public:
    struct Limits {
        qint64 maxCells = WorkSizes::current().sheetCells; ///< per sheet and for the workbook
        ZipArchive::Limits archive;
    };

    /// Numbers, dates and times are shown with the locale's separators and names.
    explicit XlsxReader(QLocale locale, Limits limits);
    explicit XlsxReader(QLocale locale)
        : XlsxReader(std::move(locale), Limits()) {}

    /// Reads the workbook at path; messages name shownPath (the file the user chose, which
    /// differs from path when the workbook was converted first).
    ReadResult read(const QString &path, const QString &shownPath) const;

private:
    QLocale m_locale;
    Limits m_limits;
};

} // namespace Formats

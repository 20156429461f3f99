#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <memory>

namespace Formats {

/// A spreadsheet number format ("#,##0.00", "0%", "d-mmm-yy", "[h]:mm:ss", "0.00E+00",
/// "# ?/?", conditional and multi-section codes ...) that turns cell values into the text a
/// spreadsheet program shows for them.
///
/// Column widths are unknown here, so fill characters ("*x") are left out and nothing is
/// shown as "####" for lack of room; negative dates and times show as "########".
class NumberFormat {
public:
    /// How values are shown: separators and month and day names come from the locale.
    struct Context {
        QLocale locale = QLocale::c();
        bool date1904 = false;
    };

    NumberFormat() = default; // General
    /// The system formats "[$-F800]" (long date) and "[$-F400]" (time) show as the locale's.
    explicit NumberFormat(QStringView code, const QLocale &locale = QLocale::c());

    /// The code of a built-in format id (0 to 49), for the locale (id 14 is its short date);
    /// General for unknown ids.
    static QString builtInCode(int id, const QLocale &locale);

    /// The shown text of a number.
    QString format(double value, const Context &context) const;
    /// The shown text of a text cell (through the format's text section, if it has one).
    QString formatText(const QString &text) const;

    /// True for the General format (values are shown by their own magnitude).
    bool isGeneral() const { return !m_data; }
    /// True when the format shows dates or times.
    bool isDateTime() const;

    /// The General format's text of a number: up to 11 characters, scientific notation for
    /// very large and very small magnitudes.
    static QString formatGeneral(double value, const QLocale &locale);

    struct Data;

private:
    std::shared_ptr<const Data> m_data; // null for General
};

} // namespace Formats

#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace Batch {

/// A note attached to one cell of a result list: a failed line now, other findings (checks
/// of a translation) later. The list shows the gravest mark of a cell and every message.
struct RowMark {
    enum class Severity { Notice, Warning, Error };
    Severity severity = Severity::Notice;
    QString message;

    bool operator==(const RowMark &) const = default;
};

using RowMarks = QList<RowMark>;

/// The gravest severity among the marks; Notice for none.
inline RowMark::Severity gravest(const RowMarks &marks) {
    RowMark::Severity result = RowMark::Severity::Notice;
    for (const RowMark &mark : marks)
        if (mark.severity > result)
            result = mark.severity;
    return result;
}

} // namespace Batch

Q_DECLARE_METATYPE(Batch::RowMark)
Q_DECLARE_METATYPE(Batch::RowMarks)

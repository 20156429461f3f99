/*
 * Reads the five batch switches in one pass. Each switch found must be the next in batchSwitches
 * order. Other arguments collect into the current value, which is closed when the next switch or
 * the end of the arguments arrives.
 */
#include "jobs/batcharguments.h"

#include "batch/textlines.h"

namespace Jobs {

const QStringList &batchSwitches() {
    static const QStringList switches{QStringLiteral("-input"), QStringLiteral("-output"),
                                      QStringLiteral("-api"), QStringLiteral("-from"),
                                      QStringLiteral("-to")};
    return switches;
}

std::optional<BatchArguments> parseBatchSwitches(const QStringList &arguments) {
    const QStringList &switches = batchSwitches();
    QStringList values;
    qsizetype expected = 0; // index of the switch that must come next
    QStringList current;
    bool collecting = false;

    for (const QString &argument : arguments) {
        const qsizetype which = switches.indexOf(argument);
        // Arguments before the first switch are dropped, since collecting is still false.
        if (which < 0) {
            if (collecting)
                current.append(argument);
            continue;
        }
        // For example, in "-input a -from x", "-from" has index 3 where 1 is expected. A repeated
        // "-input" has index 0 where 1 is expected.
        if (which != expected)
            return std::nullopt; // out of order or repeated
        if (collecting)
            values.append(Batch::trimmed(current.join(u' ')));
        current.clear();
        collecting = true;
        ++expected;
    }
    // !collecting means no switch was seen; a smaller expected means a switch is missing. The last
    // value is closed only here.
    if (!collecting || expected != switches.size())
        return std::nullopt;
    values.append(Batch::trimmed(current.join(u' ')));

    for (const QString &value : values) {
        if (value.isEmpty())
            return std::nullopt;
    }
    // Exactly five values exist here, one per switch.
    return BatchArguments{values[0], values[1], values[2], values[3], values[4]};
}

} // namespace Jobs

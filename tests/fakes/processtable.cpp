/*
 * Scans /proc for numeric directories, reads each one's stat line into a ProcessStat, and lets the
 * two public queries filter that list, leaving out zombies (state 'Z'). Every query rereads /proc,
 * so its answer holds for the moment of the call. A process that ends between the listing and the
 * read of its stat file is skipped.
 */
#include "processtable.h"

#include <QDir>
#include <QFile>

namespace {

struct ProcessStat {
    qint64 pid = 0;
    char state = '?';
    qint64 parent = 0;
    qint64 group = 0;
};

QList<ProcessStat> readAll() {
    QList<ProcessStat> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid pgrp ...; the name may hold blanks and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[0].isEmpty())
            continue;
        processes.append({pid, fields[0].at(0), fields[1].toLongLong(), fields[2].toLongLong()});
    }
    return processes;
}

} // namespace

namespace ProcessTable {

bool isAvailable() {
    return QFile::exists(QStringLiteral("/proc/self/stat"));
}

int livingInGroup(qint64 group) {
    int count = 0;
    for (const ProcessStat &process : readAll())
        count += process.group == group && process.state != 'Z' ? 1 : 0;
    return count;
}

QList<qint64> livingChildren(qint64 parent) {
    QList<qint64> children;
    for (const ProcessStat &process : readAll()) {
        if (process.parent == parent && process.state != 'Z')
            children.append(process.pid);
    }
    return children;
}

} // namespace ProcessTable

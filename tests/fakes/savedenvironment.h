#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

/// The values of some environment variables, taken when made, put back by restore() (a
/// variable that was not set is unset again).
class SavedEnvironment {
public:
    explicit SavedEnvironment(QList<const char *> names = {}) {
        for (const char *name : names)
            m_values.append({name, qgetenv(name)});
    }
    QByteArray value(const char *name) const {
        for (const auto &[saved, value] : m_values) {
            if (qstrcmp(saved, name) == 0)
                return value;
        }
        return {};
    }
    void restore() const {
        for (const auto &[name, value] : m_values) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    QList<QPair<const char *, QByteArray>> m_values;
};

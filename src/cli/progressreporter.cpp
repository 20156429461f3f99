/*
 * Draws progress either as one terminal line redrawn in place or as occasional plain lines for
 * logs. start() resets the clock and the throttle and forces a first draw. update() redraws at
 * most every 100 ms on a terminal or every 10 s otherwise, and finish() forces a last draw and
 * ends the line. message() and close() end or clear the bar so that other text starts on a fresh
 * line. m_barShown records whether the cursor sits after a drawn bar.
 */
#include "progressreporter.h"

#include <algorithm>

namespace Cli {

QString ProgressReporter::duration(qint64 seconds) {
    // For example, 3725 seconds gives "1:02:05" and 65 seconds gives "1:05".
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ProgressReporter::bar(double fraction) {
    constexpr int width = 30;
    // The clamp keeps a fraction below 0 or above 1 from giving a negative or overlong fill; 0.5
    // fills 15 of 30 characters.
    const int filled = std::clamp(int(fraction * width), 0, width);
    return u'[' + QString(filled, u'#') + QString(width - filled, u'.') + QStringLiteral("] ");
}

ProgressReporter::ProgressReporter(QTextStream &out, bool terminal)
    : m_out(out)
    , m_terminal(terminal) {}

void ProgressReporter::start(qint64 total) {
    m_total = total;
    m_lastDrawMs = -1;
    m_clock.start();
    draw(0, true);
}

void ProgressReporter::update(qint64 done) {
    draw(done, false);
}

void ProgressReporter::finish(qint64 done) {
    draw(done, true);
    if (m_terminal && m_barShown)
        m_out << '\n';
    m_barShown = false;
    m_out.flush();
}

void ProgressReporter::message(const QString &text) {
    // Carriage return and clear-to-end-of-line erase the bar, so the text replaces it instead of
    // following it.
    if (m_terminal && m_barShown)
        m_out << "\r\033[K";
    if (!text.isEmpty())
        m_out << text << '\n';
    m_out.flush();
    m_barShown = false;
}

QString ProgressReporter::format(qint64 done, qint64 total, qint64 elapsedMs, bool withBar) {
    QString text;
    if (withBar)
        text += bar(total > 0 ? double(done) / double(total) : 0);
    text += QStringLiteral("%1/%2 rows").arg(done).arg(total);
    if (done > 0 && elapsedMs > 0) {
        const double perSecond = double(done) * 1000.0 / double(elapsedMs);
        // Below 10 rows/s one decimal is kept, so a slow run does not read as 0 rows/s.
        text += QStringLiteral(", %1 rows/s").arg(perSecond, 0, 'f', perSecond < 10 ? 1 : 0);
        if (done < total) {
            // Time left assumes the average rate so far holds: 200 of 1000 rows in 4000 ms is 50
            // rows/s, so 800 rows left gives 16 s.
            const qint64 left = qint64(double(total - done) / perSecond + 0.5);
            text += QStringLiteral(", %1 left").arg(duration(left));
        }
    }
    return text;
}

void ProgressReporter::show(double fraction, const QString &text, bool force) {
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 now = m_clock.elapsed();
    const qint64 interval = m_terminal ? 100 : 10000;
    // A negative m_lastDrawMs means nothing has been drawn yet, so the first call always draws.
    if (!force && m_lastDrawMs >= 0 && now - m_lastDrawMs < interval)
        return;
    m_lastDrawMs = now;
    if (m_terminal) {
        m_out << "\r\033[K" << bar(fraction) << text;
        m_barShown = true;
    } else {
        m_out << text << '\n';
    }
    m_out.flush();
}

void ProgressReporter::close() {
    if (m_terminal && m_barShown)
        m_out << '\n';
    m_barShown = false;
    m_out.flush();
}

void ProgressReporter::draw(qint64 done, bool force) {
    const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
    // A terminal redraws a few times a second; a log gets a line every ten seconds.
    const qint64 interval = m_terminal ? 100 : 10000;
    if (!force && m_lastDrawMs >= 0 && now - m_lastDrawMs < interval)
        return;
    m_lastDrawMs = now;
    // Passing m_terminal as withBar puts the bar only on terminal output.
    const QString text = format(done, m_total, now, m_terminal);
    if (m_terminal) {
        m_out << "\r\033[K" << text;
        m_barShown = true;
    } else {
        m_out << text << '\n';
    }
    m_out.flush();
}

} // namespace Cli

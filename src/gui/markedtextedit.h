#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace Gui {

/// A plain text field for marked text (Formats::Inline): each inline code's marker shows as a
/// compact box (CodeMarkers) that is one character to the cursor, so it is moved, copied and
/// deleted whole and never half. Text without codes is a plain text field as any other.
class MarkedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MarkedTextEdit(QWidget *parent = nullptr);
    MarkedTextEdit(const QString &marked, QWidget *parent = nullptr);

    /// The text with its markers; a marker pasted from elsewhere without its code is dropped.
    QString markedText() const;
    /// Replaces the text; its markers become boxes.
    void setMarkedText(const QString &marked);

protected:
    // Copies keep the markers within the program, and give other programs the plain text.
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void insertMarked(QTextCursor &cursor, const QString &marked);
};

} // namespace Gui

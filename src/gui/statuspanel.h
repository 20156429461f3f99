#pragma once

#include <QLabel>

namespace Gui {

/// A status bar panel: one line of plain text, cut with "…" where the panel is too narrow
/// (the whole text then shows as its tooltip), with a margin on both sides.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget *parent = nullptr);

    /// The text as painted: the whole text, or its elided form.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Gui

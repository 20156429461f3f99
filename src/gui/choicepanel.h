#pragma once

#include <QFrame>
#include <QIcon>
#include <QString>

class QLabel;

namespace Gui {

/// One of the feedback window's two choices: a picture and a caption on a panel that the user
/// presses to select or unselect. Selected, it shows the highlight colours and a lowered bevel.
class ChoicePanel : public QFrame {
    Q_OBJECT
public:
    ChoicePanel(const QIcon &picture, const QString &caption, QWidget *parent = nullptr);

    QString caption() const;
    QLabel *picture() const { return m_picture; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

signals:
    /// The left mouse button went down on the panel, its picture or its caption.
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_picture;
    QLabel *m_caption;
    bool m_selected = false;
};

} // namespace Gui

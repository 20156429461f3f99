#pragma once

#include <QDialog>

namespace Gui {

/// The modal about box: the program's icon, its name and its version.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};

} // namespace Gui

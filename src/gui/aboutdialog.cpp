#include "aboutdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/productinfo.h"
#include "icons.h"

namespace Gui {

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About ") + App::ProductInfo::productName());
    setModal(true);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AboutIcon"));
    icon->setPixmap(bundledIcon(QStringLiteral("mirelund")).pixmap(96, 96));

    auto *name = new QLabel(App::ProductInfo::productName(), this);
    name->setObjectName(QStringLiteral("AboutProduct"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    name->setFont(big);

    auto *version =
        new QLabel(QStringLiteral("Version ") + App::ProductInfo::versionString(), this);
    version->setObjectName(QStringLiteral("AboutVersion"));
    auto *company = new QLabel(QStringLiteral("\u00a9 ") + App::ProductInfo::companyName(), this);
    auto *purpose =
        new QLabel(QStringLiteral("Translates text in batches, one line at a time."), this);
    purpose->setWordWrap(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(purpose);
    texts->addWidget(company);
    texts->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(380, 200)));
}

} // namespace Gui

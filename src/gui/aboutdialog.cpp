#include "aboutdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/productinfo.h"
#include "icons.h"
#include "localisation/interfacetexts.h"
#include "messagebox.h"

namespace Gui {

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, fixedDialogFlags()) {
    using Localisation::formatText;
    using Localisation::tr;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(formatText(tr(QStringLiteral("About %s")), App::ProductInfo::productName()));
    setModal(true);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AboutIcon"));
    icon->setPixmap(bundledIcon(QStringLiteral("mirelund")).pixmap(96, 96));

    auto *name = new QLabel(App::ProductInfo::productName(), this);
    name->setObjectName(QStringLiteral("AboutProduct"));
    QFont big = name->font();
    // The product name is drawn in bold at twice the label's default point size, so 9 pt becomes
    // 18 pt.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    name->setFont(big);

    auto *version = new QLabel(
        formatText(tr(QStringLiteral("Version %s")), App::ProductInfo::versionString()), this);
    version->setObjectName(QStringLiteral("AboutVersion"));
    auto *company = new QLabel(QStringLiteral("\u00a9 ") + App::ProductInfo::companyName(), this);
    auto *purpose =
        new QLabel(tr(QStringLiteral("Translates text in batches, one line at a time.")), this);
    purpose->setObjectName(QStringLiteral("AboutPurpose"));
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
    buttons->button(QDialogButtonBox::Close)->setText(tr(QStringLiteral("Close")));
    // Close has the reject role, so clicking it fires rejected() and closes the dialog through
    // reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The size comes from the filled layout and is raised to at least 380 by 200, so a hint of 350
    // by 240 gives 380 by 240.
    setFixedSize(sizeHint().expandedTo(QSize(380, 200)));
}

} // namespace Gui

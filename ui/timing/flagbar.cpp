#include "ui/timing/flagbar.h"

#include "ui/dialogs/commandtable.h"
#include "ui/timing/timingwidgets.h"
#include "widgets/iconbutton.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Template sizes in dialog units.
constexpr QSize kFlagButtonSize(58, 34);
constexpr QSize kPrintButtonSize(40, 16);

// Left to right, as the band shows them.
constexpr int kFlagButtons[] = {1320, 1175, 1021, 1022, 1176, 1028, 1179, 1023, 1070};

} // namespace

TimingFlagBar::TimingFlagBar(const CommandTable &commands, QWidget *parent) : QWidget(parent)
{
    auto *band = new QHBoxLayout(this);
    band->setContentsMargins(0, 0, 0, 0);
    for (int id : kFlagButtons) {
        const CommandRow *row = commands.Row(id);
        if (!row)
            continue;
        QPushButton *button = nullptr;
        if (row->icon != 0) {
            auto *iconButton = new CIconButton(QString::fromLatin1(row->caption), this);
            iconButton->SetIcon(row->icon, row->icon);
            iconButton->SetFlat(false);
            button = iconButton;
        } else {
            button = new QPushButton(QString::fromLatin1(row->caption), this);
        }
        // The keys run the flags; a button with the focus must not take a stray Space.
        button->setFocusPolicy(Qt::TabFocus);
        commands.Bind(button, id);
        SizeFromTemplate(button, kFlagButtonSize);
        band->addWidget(button);
    }
    band->addStretch(1);
    auto *print = Named(new QGroupBox(QStringLiteral("Print"), this), 1120);
    auto *printButtons = new QHBoxLayout(print);
    for (int id : {kPrintPlaceId, kPrintAllId}) {
        const CommandRow *row = commands.Row(id);
        auto *button = new QPushButton(QString::fromLatin1(row ? row->caption : ""), print);
        commands.Bind(button, id);
        // Wide enough for either kind of the place printout.
        button->setText(QStringLiteral("Qualify"));
        SizeFromTemplate(button, kPrintButtonSize);
        button->setText(QString::fromLatin1(row ? row->caption : ""));
        printButtons->addWidget(button);
    }
    band->addWidget(print);
}

QAbstractButton *TimingFlagBar::Button(int id) const
{
    return findChild<QAbstractButton *>(QStringLiteral("id%1").arg(id));
}

void TimingFlagBar::ShowPrintKind(bool qualify)
{
    if (QAbstractButton *place = Button(kPrintPlaceId))
        place->setText(qualify ? QStringLiteral("Qualify") : QStringLiteral("Place"));
}

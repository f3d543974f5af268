#include "ui/timing/flagbar.h"

#include "platform/qt/dialogunits.h"
#include "ui/timing/sessionbuttons.h"
#include "ui/timing/timingwidgets.h"
#include "widgets/commandtable.h"
#include "widgets/iconbutton.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// Template sizes in dialog units.
constexpr QSize kFlagButtonSize(58, 34);
constexpr QSize kPrintButtonSize(40, 16);

} // namespace

TimingFlagBar::TimingFlagBar(const CommandTable &commands, QWidget *parent)
    : QWidget(parent), m_commands(commands)
{
    auto *band = new QHBoxLayout(this);
    band->setContentsMargins(0, 0, 0, 0);
    const QSize fromTemplate = DialogUnitsToPixels(font(), kFlagButtonSize.width(), kFlagButtonSize.height());
    std::vector<QPushButton *> buttons;
    for (const SessionButton &flag : kSessionButtons) {
        const int id = SessionCommandId(flag.command);
        const CommandRow *row = flag.onFlagBand ? commands.Row(id) : nullptr;
        if (!row)
            continue;
        QPushButton *button = nullptr;
        if (row->icon != 0) {
            auto *iconButton = new CIconButton(QString::fromLatin1(row->caption), this);
            iconButton->SetIcon(row->icon, row->icon);
            iconButton->SetFlat(false);
            // The flag above its caption: nine buttons and the print group fit the narrowest
            // window the desk opens with.
            iconButton->SetImageAlignment(ST_ALIGN_VERT);
            button = iconButton;
        } else {
            button = new QPushButton(QString::fromLatin1(row->caption), this);
        }
        // The keys run the flags; a button with the focus must not take a stray Space.
        button->setFocusPolicy(Qt::TabFocus);
        commands.Bind(button, id);
        buttons.push_back(button);
        band->addWidget(button);
    }
    // All alike: as wide as the widest caption needs, and as high as the template or the
    // highest caption with its flag.
    int width = 0;
    int height = fromTemplate.height();
    for (QPushButton *button : buttons) {
        width = std::max(width, button->sizeHint().width());
        height = std::max(height, button->sizeHint().height());
    }
    for (QPushButton *button : buttons)
        button->setFixedSize(width, height);
    band->addStretch(1);
    auto *print = Named(new QGroupBox(QStringLiteral("Print"), this), 1120);
    auto *printButtons = new QHBoxLayout(print);
    // Each wide enough for every caption it takes: the place printout's kinds, and the pane
    // whose printout the other one prints.
    const struct {
        int id;
        std::vector<const char *> captions;
    } printouts[] = {{kPrintPlaceId, {"PLACE", "Qualify"}}, {kPrintAllId, {"ALL", "SINGLE", "RESULTS"}}};
    for (const auto &printout : printouts) {
        const CommandRow *row = commands.Row(printout.id);
        auto *button = new QPushButton(print);
        commands.Bind(button, printout.id);
        int width = 0;
        for (const char *caption : printout.captions) {
            button->setText(QString::fromLatin1(caption));
            SizeFromTemplate(button, kPrintButtonSize);
            width = std::max(width, button->width());
        }
        button->setFixedWidth(width);
        button->setText(QString::fromLatin1(row ? row->caption : ""));
        printButtons->addWidget(button);
    }
    band->addWidget(print);
}

QAbstractButton *TimingFlagBar::Button(int id) const
{
    QAbstractButton *button = m_commands.Button(id);
    return button && isAncestorOf(button) ? button : nullptr;
}

void TimingFlagBar::ShowPrintKind(bool qualify)
{
    if (QAbstractButton *place = Button(kPrintPlaceId))
        place->setText(qualify ? QStringLiteral("Qualify") : QStringLiteral("PLACE"));
}

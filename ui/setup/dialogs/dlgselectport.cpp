/*
 * Offers the machine's serial ports as a list whose item texts carry the numbers: OnInitDialog
 * builds the texts and looks up m_nPort among them, and accept parses the selected one.
 */
#include "ui/setup/dialogs/dlgselectport.h"

#include "links/enumserialports.h"
#include "widgets/dialogtemplate.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include <vector>

namespace {

// Shared by building, finding and parsing the item texts, so that the three stay in step.
const QString kPortPrefix = QStringLiteral("Com ");

} // namespace

CDlgSelectPort::CDlgSelectPort(QWidget *parent)
    : CModalDialog(parent), m_portList(new QListWidget(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Select Port"));
    DialogTemplate dialog(this, 157, 141);
    // Sorted as text, so Com 10 comes before Com 2.
    m_portList->setSortingEnabled(true);
    dialog.Add(m_portList, kPortList, 7, 7, 143, 103);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 20, 119, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 87, 119, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgSelectPort::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgSelectPort::reject);
}

void CDlgSelectPort::OnInitDialog()
{
    std::vector<unsigned> ports;
    EnumSerialPorts(ports);
    for (unsigned port : ports) {
        auto *item = new QListWidgetItem(kPortPrefix + QString::number(port), m_portList);
        // Which device the number stands for on this machine.
        item->setToolTip(QFile::decodeName(SerialPortDevice(static_cast<int>(port)).c_str()));
    }
    // Sorting separates an item's row from the enumeration order, so the current port is found by
    // its full text; the exact match keeps Com 1 from finding Com 10.
    const QList<QListWidgetItem *> current =
        m_portList->findItems(kPortPrefix + QString::number(m_nPort), Qt::MatchExactly);
    if (m_nPort > 0 && !current.isEmpty())
        m_portList->setCurrentItem(current.first());
}

void CDlgSelectPort::accept()
{
    const QList<QListWidgetItem *> selected = m_portList->selectedItems();
    // Com 12 loses its four-character prefix and gives 12; with nothing selected m_nPort stays as
    // the caller set it.
    if (!selected.isEmpty())
        m_nPort = selected.first()->text().mid(kPortPrefix.size()).toInt();
    CModalDialog::accept();
}

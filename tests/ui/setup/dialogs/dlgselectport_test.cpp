/*
 * Opens the port list over three plugged ports and picks entries by their text. The number goes in
 * through m_nPort before the dialog opens and is read back from it after a button is clicked, so
 * each test compares it with what was selected.
 */
#include "ui/setup/dialogs/dlgselectport.h"
#include "tests/links/portsfixture.h"

#include <QListWidget>
#include <QPushButton>

class SelectPortTest : public PortsFixture
{
protected:
    SelectPortTest()
    {
        Plug(1);
        Plug(2);
        Plug(10);
    }

    // Runs the dialog without waiting on it, as the operator finds it.
    void Open(int current)
    {
        m_dialog.m_nPort = current;
        m_dialog.open();
    }
    QStringList Entries() const
    {
        QStringList texts;
        for (int row = 0; row < m_dialog.m_portList->count(); ++row)
            texts << m_dialog.m_portList->item(row)->text();
        return texts;
    }
    QString Selected() const
    {
        const QList<QListWidgetItem *> items = m_dialog.m_portList->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }
    void Choose(const QString &entry)
    {
        // The entry must be listed, since first() on an empty result is not allowed.
        m_dialog.m_portList->setCurrentItem(
            m_dialog.m_portList->findItems(entry, Qt::MatchExactly).first());
    }
    void Click(int id) { m_dialog.findChild<QPushButton *>(QStringLiteral("id%1").arg(id))->click(); }

    CDlgSelectPort m_dialog;
};

TEST_F(SelectPortTest, ListsThePortsAsTextWithTheCurrentOneSelected)
{
    Open(1);
    // Sorted as text, not by number: "Com 10" comes before "Com 2" because '1' sorts before '2'.
    EXPECT_EQ(Entries(), (QStringList{"Com 1", "Com 10", "Com 2"}));
    EXPECT_EQ(Selected(), "Com 1");
    EXPECT_EQ(m_dialog.windowTitle(), "Select Port");
    EXPECT_EQ(m_dialog.m_portList->objectName(), "id1044");
    // The device behind each number is shown with it.
    EXPECT_EQ(m_dialog.m_portList->item(0)->toolTip().toStdString(), m_devices[0]->SlavePath());
}

TEST_F(SelectPortTest, OkReturnsTheChosenNumber)
{
    Open(1);
    Choose("Com 10");
    Click(1);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog.m_nPort, 10);
}

TEST_F(SelectPortTest, CancelLeavesTheNumberAlone)
{
    Open(2);
    Choose("Com 10");
    Click(2);
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    EXPECT_EQ(m_dialog.m_nPort, 2);
}

TEST_F(SelectPortTest, APortThatIsGoneLeavesNothingSelectedAndOkKeepsTheNumber)
{
    // Port 7 is not among the plugged 1, 2 and 10.
    Open(7);
    EXPECT_EQ(Selected(), QString());
    Click(1);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog.m_nPort, 7);
}

/*
 * Opens the port dialog on a number, types into its edit, clicks a button by its id, and checks
 * the result, the number handed back and the boxes told.
 */
#include "ui/setup/dialogs/dlgportentry.h"
#include "tests/support/messageboxrecorder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

class PortEntryTest : public ::testing::Test
{
protected:
    void Open(int port)
    {
        // Set before open(), as the edit is filled from it.
        m_dialog.m_nPort = port;
        m_dialog.open();
    }
    void Click(int id) { m_dialog.findChild<QPushButton *>(QStringLiteral("id%1").arg(id))->click(); }

    MessageBoxRecorder m_boxes;
    CDlgPortEntry m_dialog;
};

TEST_F(PortEntryTest, ShowsThePortAndReturnsTheNewOne)
{
    Open(6000);
    EXPECT_EQ(m_dialog.windowTitle(), "Lumora Broadcast");
    EXPECT_EQ(m_dialog.m_portEdit->text(), "6000");
    // The spaces around the number are accepted and dropped.
    m_dialog.m_portEdit->setText(" 50001 ");
    Click(1);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog.m_nPort, 50001);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(PortEntryTest, TextThatIsNoNumberIsRefused)
{
    Open(6000);
    // Leading digits are not enough: "60a0" is refused whole, not taken as 60.
    m_dialog.m_portEdit->setText("60a0");
    Click(1);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.m_nPort, 6000);
    Click(2);
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    EXPECT_EQ(m_dialog.m_nPort, 6000);
}

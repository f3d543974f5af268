#pragma once

#include "core/listmoves.h"
#include "grid/gridnotify.h"
#include "platform/appmessages.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class CRaceData;
class CGridCtrl;
class CommandTable;
class CIconButton;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

// What the results pane asks of the Timing page that holds it.
class ResultsPaneHost
{
public:
    virtual ~ResultsPaneHost() = default;

    // "Refresh Network", once the display list is the official list: the results order to the
    // viewers, the RMonitor header, one more upload of the FTP feed and the live race data.
    virtual void PublishOfficialResults() = 0;
    // The racer's names for the session edited (a double click on his row); the place grid
    // follows.
    virtual void EditRacerNames(std::int32_t txId) = 0;
};

// The Timing page's pane of the official results (tab 2 "Results"), open once a session has
// finished or stopped. It shows the official list, the order that the results file, the
// overall printouts and the viewers take, and lets the operator correct it before it is saved
// or published: a racer moved to the top, up, down or to the bottom, the computed order back
// ("Reset"), the list grouped by misc text ("Sort by Misc"). Its column widths are kept under
// "TRaceResultsGrid", with "ShowDNS" (racers without a valid crossing listed).
class CDlgResultsGrid : public QWidget, public CGridOwner
{
public:
    static constexpr int kDialogId = 179;
    static constexpr int kGridId = 1163;
    static constexpr int kResetId = 1164;
    static constexpr int kTopId = 1165;
    static constexpr int kUpId = 1166;
    static constexpr int kDownId = 1167;
    static constexpr int kBottomId = 1168;
    static constexpr int kShowDnsId = 1170;
    static constexpr int kRefreshNetworkId = 1182;
    static constexpr int kSortByMiscId = 1237;
    static constexpr int kPaneTab = 2;
    // The notice's button, which does what "Reset" does.
    static constexpr int kRestoreOrderId = 1183;

    CDlgResultsGrid(ResultsPaneHost &host, CRaceData &race, QWidget *parent = nullptr);
    ~CDlgResultsGrid() override;

    CGridCtrl *Grid() const { return m_grid; }
    QAbstractButton *Button(int id) const;

    // Builds the official results when there are none, then sets the grid up for the view of
    // the session (rows for the list and ten more).
    void SetupGrid();
    // One row per official placing.
    void ResizeRows();
    // The official entries changed outside the pane (a penalty, a crossing edit): the rows
    // drawn again, and the notice of an order other than the computed one brought up to date.
    void ShowOfficialChanges();
    // The order shown derived again: grouped by misc when "Sort by Misc" is checked, else the
    // standings'.
    void Refill();
    static bool RaceCallback(GridDispInfo *info, LPARAM param);
    static bool QualifyCallback(GridDispInfo *info, LPARAM param);
    void BuildRaceOrder();
    void BuildQualifyOrder();
    // The official list on paper, in the results printout of the session's kind.
    void PrintResults();
    void SaveColumnWidths();
    int LoadColumnWidths();

    // The buttons and check boxes.
    void OnTop() { Move(ListMove::Top); }
    void OnUp() { Move(ListMove::Up); }
    void OnDown() { Move(ListMove::Down); }
    void OnBottom() { Move(ListMove::Bottom); }
    void OnReset();
    void OnSortByMisc();
    void OnShowDns();
    void OnRefreshNetwork();

    LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override;

private:
    void OnInitDialog();
    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void Move(ListMove move);
    // The misc grouping of the view of the session.
    void GroupByMisc();
    void OnDoubleClick();
    int SelectedRow() const;
    // What is saved and uploaded is the official order: when it is not the computed one (moved
    // by hand, or a penalty has moved a racer since), the pane says so and offers it back.
    void UpdateOrderNotice();

    ResultsPaneHost &m_host;
    CRaceData &m_race;
    QCheckBox *m_chkSortByMisc;
    QCheckBox *m_chkShowDns;
    CGridCtrl *m_grid;
    CIconButton *m_btnUp;
    CIconButton *m_btnTop;
    CIconButton *m_btnDown;
    CIconButton *m_btnBottom;
    CIconButton *m_btnReset;
    QPushButton *m_btnRefreshNetwork;
    QWidget *m_orderNotice;
    QLabel *m_orderNoticeText;
    QPushButton *m_btnRestoreOrder;
    // The buttons' and check boxes' commands, which find them by id.
    std::unique_ptr<CommandTable> m_commands;
};

#pragma once

#include "backoffice/assignmodel.h"
#include "grid/cellrange.h"
#include "grid/gridnotify.h"
#include "platform/appmessages.h"
#include "widgets/gridcolumnwidths.h"

#include <QWidget>

#include <array>
#include <memory>

class CAssignGridCtrl;
class CAssignOutputs;
class CBackOfficeDb;
class CRaceData;
class CBrowseEdit;
class CommandTable;
class CStyledLabel;
class PageHost;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QtMessageTarget;

// Posted by the page to itself after an edit has emptied a transponder another row holds.
inline constexpr std::uint32_t WM_DUPLICATE_TX = 5015;

// The Assign page (tab 1): the session's transponder assignment list. The operator chooses a
// list in the list of lists, edits it in the eight-column grid, sets the four race parameters,
// prints a line-up and creates and deletes lists. The page shows what its model holds
// (CAssignModel: the lists, the rows, the parameters and the rules that take them over into
// the race data and the list's files) and hands every action of the operator to it.
//
// Its hidden database mode (Ctrl+Alt+X, kept in "UseDB") shows the back-office database's
// controls and lists the motos of the chosen back-office event instead of the list files.
// What a take-over refreshes goes to the session (its view, outputs and scoreboard).
class CDlgAssign : public QWidget, public CGridOwner
{
public:
    static constexpr int kDialogId = 134;
    static constexpr int kGridId = 1009;
    static constexpr int kDatabaseLabel = 1015;
    static constexpr int kTitleLabel = 1016;
    static constexpr int kPrintLineupId = 1054;
    static constexpr int kAddNewId = 1076;
    static constexpr int kListId = 1099;
    static constexpr int kDeleteId = 1117;
    static constexpr int kLapsEdit = 1139;
    static constexpr int kLapsLabel = 1140;
    static constexpr int kLengthEdit = 1193;
    static constexpr int kLengthLabel = 1194;
    static constexpr int kDatabaseBrowse = 1239;
    static constexpr int kSelectEventId = 1240;
    static constexpr int kEventNameLabel = 1241;
    static constexpr int kDurationEdit = 1243;
    static constexpr int kDurationLabel = 1244;
    static constexpr int kUseQualifyId = 1254;
    static constexpr int kBreakoutEdit = 1255;
    static constexpr int kBreakoutLabel = 1256;
    static constexpr int kAutoRefreshId = 1260;
    static constexpr int kDeleteMultipleId = 1341;
    // The grid's context menu.
    static constexpr int kGridMenuId = 165;
    static constexpr int ID_DELETE_ROW = 32799;
    static constexpr int ID_COPY = 32836;
    static constexpr int ID_PASTE = 32837;
    // Ctrl+Alt+X, a key without a button.
    static constexpr int kDatabaseModeCommand = 1;
    static constexpr int kTimerRefresh = 7013;
    static constexpr int kRefreshMs = 2000;

    // A take-over refreshes the outputs given (the session's); the model's notices go to the
    // host's session.
    CDlgAssign(PageHost &host, CRaceData &race, CAssignOutputs &outputs, QWidget *parent = nullptr);
    // On a back-office database of the caller's (the process's one otherwise).
    CDlgAssign(PageHost &host, CRaceData &race, CAssignOutputs &outputs, CBackOfficeDb &db, QWidget *parent);
    ~CDlgAssign() override;

    const CAssignModel &Model() const { return m_model; }
    const CommandTable &Commands() const { return *m_commands; }
    CAssignGridCtrl *Grid() const { return m_grid; }
    QListWidget *AssignList() const { return m_listAssign; }
    CStyledLabel *TitleLabel() const { return m_lblTitle; }
    QLineEdit *ParamEdit(CAssignModel::Param param) const { return m_paramEdits[param]; }
    QCheckBox *AutoRefreshBox() const { return m_chkAutoRefresh; }
    CBrowseEdit *DatabaseBrowse() const { return m_browseDb; }
    QLabel *EventNameLabel() const { return m_lblEventName; }
    QtMessageTarget *Target() const { return m_target; }
    bool AutoRefreshRunning() const;
    // Whether the row of the back-office database's controls is shown.
    bool DatabaseControlsShown() const;

    // Page activation.
    void OnPageShown();
    void OnPageHidden();

    // The list of lists.
    void RefreshAssignmentList();
    void OnSelChangeAssignList();
    // The list of the name chosen as a choice in the list makes it; false when there is none.
    bool ChooseList(const std::string &name);
    void OnAddNew();
    void OnDelete();
    void OnDeleteMultiple();
    void OnSelectEvent();
    LRESULT OnBrowseChanged(WPARAM wParam, LPARAM lParam);

    // The automatic refresh of the list of lists.
    void OnAutoRefresh();
    void EnableAutoRefresh(bool on);
    void OnTimer(int id);

    // The grid.
    void ResetAssignGrid();
    // On a first run (no widths stored) the columns take the widths of their headings and of
    // the first list's texts, and fill the grid's width, once the grid is shown with a list.
    void FillGridWidth();
    void SaveColumnWidths();
    int RestoreColumnWidths();
    LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override;
    // Enter with the focus in the grid.
    void OnOK();
    void OnDuplicateTx();
    void OnDeleteRow();
    void OnCopy();
    void OnPaste();
    void OnUseQualify();
    void OnPrintLineup();
    // A command of the grid's context menu, also when the main window hands it on; false for
    // any other id.
    bool OnCommand(int id);

    // The race-parameter edits, when the focus leaves them.
    void OnKillFocusLaps();
    void OnKillFocusLength();
    void OnKillFocusDuration();
    void OnKillFocusBreakout();

    // Ctrl+Alt+X anywhere in the page: the database mode on or off. True when the key was used.
    bool PreTranslateMessage(QKeyEvent *event);
    void SwitchDatabaseMode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Initialisation, in its order.
    void CreateControls();
    void BuildCommands();
    void OnInitDialog();
    void SetUpBrowseControl();

    // The controls and the panes of the mode.
    void ShowDatabaseControls(bool show);
    void DeclareLayout(bool databaseMode);
    void FitListHeight();

    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void OnRightClick();
    void OnHeadingClick(int col);
    void OnEndEdit(int row, int col);

    // What the model holds, shown: the list of lists with its selection, the grid's rows and
    // texts, the title and the four parameters.
    void ShowEntries();
    void ShowGrid();
    void ShowTitle();
    void ShowParams();
    void ShowModel();
    // The focus cell in the row's transponder column, in view.
    void FocusTransponderCell(int row);
    void StopRefreshTimer();
    void RestartRefreshTimer();

    CRaceData &m_race;
    CBackOfficeDb &m_db;
    QtMessageTarget *m_target;
    CAssignModel m_model;
    std::unique_ptr<CommandTable> m_commands;
    QTimer *m_refreshTimer;
    bool m_fillGridPending = false;
    // The grid's widths as the operator has them; the room a list's texts take is the list's.
    OperatorColumnWidths m_widths;

    QCheckBox *m_chkAutoRefresh = nullptr;
    QLineEdit *m_editBreakout = nullptr;
    QLineEdit *m_editDuration = nullptr;
    QLabel *m_lblEventName = nullptr;
    QPushButton *m_btnSelectEvent = nullptr;
    CBrowseEdit *m_browseDb = nullptr;
    QLabel *m_lblDatabase = nullptr;
    QLabel *m_lblLength = nullptr;
    QLineEdit *m_editLength = nullptr;
    QLabel *m_lblLaps = nullptr;
    QLineEdit *m_editLaps = nullptr;
    QListWidget *m_listAssign = nullptr;
    CStyledLabel *m_lblTitle = nullptr;
    CAssignGridCtrl *m_grid = nullptr;
    CellRange m_rightClickRange{-1, -1, -1, -1};

    // The edits by parameter, and the buttons and labels the layout places.
    std::array<QLineEdit *, 4> m_paramEdits{};
    QLabel *m_lblDuration = nullptr;
    QLabel *m_lblBreakout = nullptr;
    QPushButton *m_btnPrintLineup = nullptr;
    QPushButton *m_btnAddNew = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnDeleteMultiple = nullptr;
    QPushButton *m_btnUseQualify = nullptr;
    // Select Event follows whether the back-office database opened.
    bool m_dbOpen = false;
    bool m_pageShown = false;
    // The list box is being filled from the model, not chosen in by the operator.
    bool m_fillingList = false;
    // The sort of the last heading click, to turn it round on the next click of that heading.
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};

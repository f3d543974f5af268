// The Assign page's controls, its command table and the panes of its two modes: the list of
// lists on top (below the back-office database's row in database mode), the list buttons, the
// title, the race parameters, the grid that takes the room left, and the print buttons.

#include "ui/assign/dlgassign.h"

#include "platform/qt/dialogunits.h"
#include "ui/assign/assigngrid.h"
#include "widgets/browseedit.h"
#include "widgets/commandtable.h"
#include "widgets/dialogtemplate.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int kBorder = 5;
// The share of the pane's height the list of lists takes.
constexpr double kListShare = 0.30;

// Sizes of the template's controls, in dialog units.
struct Size
{
    int width;
    int height;
};
// These sizes are converted to pixels through the page's font, whereas kBorder goes to the layouts
// as plain pixels and does not grow with the font.
constexpr Size kButton{50, 14};
constexpr Size kWideButton{60, 14};
constexpr Size kEdit{40, 12};
constexpr Size kCheck{56, 10};
constexpr int kLabelHeight = 10;

// The row starts without a parent; pane->addLayout takes it over, so a caller that does not add it
// to the pane would leak it.
QHBoxLayout *Row()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    return row;
}

} // namespace

// Makes the controls as children of the page, which deletes them with itself. It has to run before
// BuildCommands, which binds the buttons, and before DeclareLayout and FitListHeight, which use
// the pointers without a check.
void CDlgAssign::CreateControls()
{
    // Names the control by its id and pins its size. The conversion uses the page's font at this
    // moment, so the font must be settled before; a later change of font leaves these sizes as
    // they are.
    const auto fixed = [this](QWidget *control, int id, Size size) {
        control->setObjectName(ControlName(id));
        control->setFixedSize(DialogUnitsToPixels(font(), size.width, size.height));
    };
    // A right-aligned label as wide as its text.
    const auto label = [this](const char *text, int id) {
        auto *control = new QLabel(QString::fromLatin1(text), this);
        control->setObjectName(ControlName(id));
        control->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Only the height is pinned, hence the width of 0 in the conversion; the layout gives the
        // label the width its text needs.
        control->setFixedHeight(DialogUnitsToPixels(font(), 0, kLabelHeight).height());
        return control;
    };
    const auto edit = [this, &fixed](int id) {
        auto *control = new QLineEdit(this);
        fixed(control, id, kEdit);
        return control;
    };

    m_chkAutoRefresh = new QCheckBox(QStringLiteral("Auto Refresh"), this);
    fixed(m_chkAutoRefresh, kAutoRefreshId, kCheck);
    // QCheckBox::clicked comes from the operator's click and not from setChecked, so code that
    // sets the box does not set off OnAutoRefresh.
    connect(m_chkAutoRefresh, &QCheckBox::clicked, this, [this] { OnAutoRefresh(); });
    m_editBreakout = edit(kBreakoutEdit);
    m_editDuration = edit(kDurationEdit);
    m_editDuration->setAlignment(Qt::AlignCenter);
    // The text is a placeholder; OnSelectEvent replaces it with the name of the event chosen.
    m_lblEventName = new QLabel(QStringLiteral("Static"), this);
    m_lblEventName->setObjectName(ControlName(kEventNameLabel));
    m_lblEventName->setAlignment(Qt::AlignCenter);
    // As high as the Select Event button that stands beside it in the database row.
    m_lblEventName->setFixedHeight(DialogUnitsToPixels(font(), 0, kButton.height).height());
    m_btnSelectEvent = new QPushButton(QStringLiteral("Select Event"), this);
    fixed(m_btnSelectEvent, kSelectEventId, kWideButton);
    m_browseDb = new CBrowseEdit(this);
    m_browseDb->setObjectName(ControlName(kDatabaseBrowse));
    m_browseDb->SetButtonText(QStringLiteral("Database"));
    m_browseDb->setFixedSize(DialogUnitsToPixels(font(), 160, kButton.height));
    m_lblDatabase = new QLabel(QStringLiteral("Back Office Database"), this);
    m_lblDatabase->setObjectName(ControlName(kDatabaseLabel));
    m_lblLength = label("Track Length:", kLengthLabel);
    m_editLength = edit(kLengthEdit);
    m_editLength->setAlignment(Qt::AlignCenter);
    m_lblLaps = label("Number of Laps:", kLapsLabel);
    m_editLaps = edit(kLapsEdit);
    m_editLaps->setAlignment(Qt::AlignCenter);
    // The pattern lets the operator type digits only, but it also matches an empty edit, so
    // OnKillFocusLaps can still hand the model an empty text. The validator belongs to the edit
    // and goes with it.
    m_editLaps->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editLaps));
    m_lblDuration = label("Race Duration (Minutes):", kDurationLabel);
    m_lblBreakout = label("Breakout (Seconds)", kBreakoutLabel);
    // ShowParams indexes this array with the values of CAssignModel::Param, from kLaps to
    // kBreakout, so the order here must follow that enum. It is not the order on the page, where
    // Breakout stands before Duration.
    m_paramEdits = {m_editLaps, m_editLength, m_editDuration, m_editBreakout};

    m_listAssign = new QListWidget(this);
    m_listAssign->setObjectName(ControlName(kListId));
    m_listAssign->setSelectionMode(QAbstractItemView::SingleSelection);
    // ShowEntries changes the current row too, while it refills the list and sets the selection.
    // m_fillingList keeps those changes out; otherwise OnSelChangeAssignList would run for them
    // and call ShowModel, and so ShowEntries, again from within.
    connect(m_listAssign, &QListWidget::currentRowChanged, this, [this] {
        if (!m_fillingList)
            OnSelChangeAssignList();
    });

    m_lblTitle = new CStyledLabel(QStringLiteral("On Track Assign"), this);
    m_lblTitle->setObjectName(ControlName(kTitleLabel));
    m_lblTitle->SetStaticStyle(SS_CENTER);
    m_lblTitle->SetText(QStringLiteral("On Track Assign"));
    // Centred across the page, so that a long list name still shows whole.
    m_lblTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_grid = new CAssignGridCtrl(this);
    m_grid->setObjectName(ControlName(kGridId));
    // OnGridNotify drops a notification whose control id is not kGridId, so the grid has to carry
    // this id for its edits, clicks and new-row requests to be handled.
    m_grid->SetDlgCtrlID(kGridId);
    m_grid->SetOwner(this);
    // While the grid reports that it is changing only itself, OnEndEdit stores each text in the
    // model and returns without showing anything. This callback is what brings the grid back in
    // line with the model after such changes.
    m_grid->SetGridOnlyChanged([this] { ShowGrid(); });

    m_btnPrintLineup = new QPushButton(QStringLiteral("Print Line-up"), this);
    m_btnAddNew = new QPushButton(QStringLiteral("Add New"), this);
    m_btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    m_btnDeleteMultiple = new QPushButton(QStringLiteral("Delete Multiple"), this);
    m_btnUseQualify = new QPushButton(QStringLiteral("Use Qualify"), this);
    for (QPushButton *button : {m_btnPrintLineup, m_btnAddNew, m_btnDelete, m_btnUseQualify})
        button->setFixedSize(DialogUnitsToPixels(font(), kButton.width, kButton.height));
    m_btnPrintLineup->setFixedSize(DialogUnitsToPixels(font(), kWideButton.width, kWideButton.height));
    m_btnDeleteMultiple->setFixedSize(DialogUnitsToPixels(font(), kWideButton.width, kWideButton.height));
    // In a dialog, Enter presses an auto-default button. With this off, Enter in the grid or an
    // edit cannot set off a command such as Delete.
    for (QPushButton *button : {m_btnPrintLineup, m_btnAddNew, m_btnDelete, m_btnDeleteMultiple,
                                m_btnUseQualify, m_btnSelectEvent})
        button->setAutoDefault(false);
}

// Ties each command id to its handler, then the buttons to their ids, so the buttons must exist
// already. The handlers capture the page, which therefore has to outlive the table; it owns it
// through m_commands.
void CDlgAssign::BuildCommands()
{
    // Select Event is the one row with a condition, and it reads m_dbOpen when called rather than
    // when the table is built. The delete-row, copy and paste rows have no button here:
    // OnRightClick fetches their actions for the context menu. Database Mode has no button either
    // and is given Ctrl+Alt+X.
    m_commands = std::make_unique<CommandTable>(this, std::vector<CommandRow>{
        {kPrintLineupId, "Print Line-up", {}, 0, [this] { OnPrintLineup(); }, nullptr},
        {kAddNewId, "Add New", {}, 0, [this] { OnAddNew(); }, nullptr},
        {kDeleteId, "Delete", {}, 0, [this] { OnDelete(); }, nullptr},
        {kSelectEventId, "Select Event", {}, 0, [this] { OnSelectEvent(); }, [this] { return m_dbOpen; }},
        {kUseQualifyId, "Use Qualify", {}, 0, [this] { OnUseQualify(); }, nullptr},
        {kDeleteMultipleId, "Delete Multiple", {}, 0, [this] { OnDeleteMultiple(); }, nullptr},
        {ID_DELETE_ROW, "&Delete Row", {}, 0, [this] { OnDeleteRow(); }, nullptr},
        {ID_COPY, "&Copy", {}, 0, [this] { OnCopy(); }, nullptr},
        {ID_PASTE, "&Paste", {}, 0, [this] { OnPaste(); }, nullptr},
        {kDatabaseModeCommand, "Database Mode", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X), 0,
         [this] { SwitchDatabaseMode(); }, nullptr},
    });
    m_commands->Bind(m_btnPrintLineup, kPrintLineupId);
    m_commands->Bind(m_btnAddNew, kAddNewId);
    m_commands->Bind(m_btnDelete, kDeleteId);
    m_commands->Bind(m_btnSelectEvent, kSelectEventId);
    m_commands->Bind(m_btnUseQualify, kUseQualifyId);
    m_commands->Bind(m_btnDeleteMultiple, kDeleteMultipleId);
    m_commands->Refresh();
}

// Only the visibility changes here; DeclareLayout decides whether the four controls have a place.
// The two must agree on the mode: without database mode the controls are in no layout, and if left
// visible they would lie over the others.
void CDlgAssign::ShowDatabaseControls(bool show)
{
    for (QWidget *control : {static_cast<QWidget *>(m_lblDatabase), static_cast<QWidget *>(m_browseDb),
                             static_cast<QWidget *>(m_lblEventName), static_cast<QWidget *>(m_btnSelectEvent)})
        control->setVisible(show);
}

// Asks isHidden rather than !isVisible, because a control also counts as not visible while the
// page around it is not shown. The browse edit can answer for all four, since ShowDatabaseControls
// switches them together.
bool CDlgAssign::DatabaseControlsShown() const
{
    return !m_browseDb->isHidden();
}

// Can be called again at each change of mode. A widget holds one layout at a time, so the old one
// must be deleted before the new one is made; that frees the nested rows but not the controls in
// them. On the first call layout() is null and the delete does nothing.
void CDlgAssign::DeclareLayout(bool databaseMode)
{
    // The panes of the mode replace those of the other; the controls stay the page's.
    delete layout();
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    auto *pane = new QVBoxLayout;
    pane->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    root->addLayout(pane);

    if (databaseMode) {
        QHBoxLayout *database = Row();
        database->addWidget(m_lblDatabase, 0, Qt::AlignLeft);
        database->addWidget(m_browseDb);
        database->addStretch(1);
        // The gap before it has stretch 1 and the name 2, so of 300 pixels left over by the other
        // controls the gap gets about 100 and the name 200.
        database->addWidget(m_lblEventName, 2);
        database->addWidget(m_btnSelectEvent);
        pane->addLayout(database);
    }
    pane->addWidget(m_listAssign);

    QHBoxLayout *buttons = Row();
    buttons->addWidget(m_btnAddNew, 0, Qt::AlignLeft);
    buttons->addWidget(m_btnDelete);
    buttons->addWidget(m_btnDeleteMultiple);
    buttons->addWidget(m_chkAutoRefresh);
    buttons->addStretch(1);
    pane->addLayout(buttons);

    pane->addWidget(m_lblTitle);

    QHBoxLayout *params = Row();
    for (QWidget *control : {static_cast<QWidget *>(m_lblLaps), static_cast<QWidget *>(m_editLaps),
                             static_cast<QWidget *>(m_lblLength), static_cast<QWidget *>(m_editLength),
                             static_cast<QWidget *>(m_lblBreakout), static_cast<QWidget *>(m_editBreakout),
                             static_cast<QWidget *>(m_lblDuration), static_cast<QWidget *>(m_editDuration)})
        params->addWidget(control);
    params->addStretch(1);
    pane->addLayout(params);

    // The grid is the only item of the pane with a stretch factor, so the height the other rows
    // leave goes to it.
    pane->addWidget(m_grid, 1);

    QHBoxLayout *print = Row();
    print->addWidget(m_btnPrintLineup, 0, Qt::AlignLeft);
    print->addWidget(m_btnUseQualify);
    print->addStretch(1);
    pane->addLayout(print);

    // Without a resize of the page nothing else would set the list's height for the new panes.
    // Activating the layout then places the controls at once instead of at the next pass of the
    // event loop.
    FitListHeight();
    root->activate();
}

// The four borders are the top and bottom margins of the root layout and of the pane. A page 415
// pixels high leaves 395, and 30 percent of that, 118.5, is cut to 118. A page too low to give a
// whole pixel, or lower than its borders, still gets a height of 1.
void CDlgAssign::FitListHeight()
{
    const int paneHeight = height() - 4 * kBorder;
    m_listAssign->setFixedHeight(std::max(1, static_cast<int>(paneHeight * kListShare)));
}

// A fixed height does not follow the page by itself, so the share is worked out again from the new
// height. The list must exist before the page gets its first resize event.
void CDlgAssign::resizeEvent(QResizeEvent *event)
{
    FitListHeight();
    QWidget::resizeEvent(event);
}

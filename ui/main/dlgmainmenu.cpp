// The main window's menu and its commands: the menu made from the window's command table, the
// routing of every command to the page it belongs to, and the handlers of the File, Options,
// Export and Help items.

#include "ui/main/dlgmain.h"

#include "engine/options.h"
#include "platform/controlnotify.h"
#include "platform/fileerrors.h"
#include "platform/messagebox.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/dialogs/dlgnewevent.h"
#include "ui/main/dialogs/uploadcommands.h"
#include "ui/assign/dlgassign.h"
#include "core/commandrouting.h"
#include "core/resultsfilecommands.h"
#include "core/sessioncommands.h"
#include "upload/uploadfolder.h"
#include "widgets/commandtable.h"
#include "ui/main/dlgabout.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// No command may have the id 0, since BuildMenu takes it for a separator before it asks the
// command table for an action.
constexpr int kSeparator = 0;

// Menu 137: its popups, each with its items in order (0 for a separator).
struct MenuPopup
{
    const char *caption;
    // Compared with the caption text of an earlier row, ampersand included, so a popup has to
    // stand in kMenu before those that open from it.
    const char *parent; // the popup it opens from, null for the menu bar
    std::vector<int> items;
};

// Rows are built from top to bottom. The first "&Export" row has no items because they would land
// above its sub-popups; the later row that names itself as its parent adds XML below HTML and CSV.
// An id added here needs a row in BuildMenuCommands as well.
const MenuPopup kMenu[] = {
    {"&File", nullptr,
     {ID_FILE_OPEN_RESULTS, ID_FILE_MERGE_RESULTS, ID_FILE_CLOSE_RESULTS, kSeparator,
      ID_FILE_SAVE_RESULTS, ID_FILE_SAVE_RESULTS_AS, kSeparator, ID_FILE_RECOVER, kSeparator,
      ID_FILE_CLEAR_UPLOAD_DIRECTORY, ID_FILE_UPLOAD_RESULTS, ID_FILE_UPLOAD_SETTINGS, kSeparator,
      ID_FILE_EXIT}},
    {"&Options", nullptr, {ID_OPTIONS_FONT, ID_OPTIONS_RESET_FONT, ID_OPTIONS_RESET_TIMING_PAGE}},
    {"&Export", nullptr, {}},
    {"&HTML", "&Export",
     {ID_EXPORT_HTML_PLACE, ID_EXPORT_HTML_CROSSINGS_SINGLE, ID_EXPORT_HTML_FINAL_RESULTS,
      ID_EXPORT_HTML_FULL_SESSION}},
    {"&CSV", "&Export",
     {ID_EXPORT_CSV_PLACE_GRID, ID_EXPORT_CSV_PLACE, ID_EXPORT_CSV_CROSSINGS_ALL,
      ID_EXPORT_CSV_CROSSINGS_SINGLE, ID_EXPORT_CSV_FINAL_RESULTS, ID_EXPORT_CSV_FULL_SESSION}},
    {"&Export", "&Export", {ID_EXPORT_XML}},
    {"&Help", nullptr, {ID_HELP_ABOUT}},
};

} // namespace

// Turns member functions of the window, the Timing page and the session into plain callables, one
// for each command id, and leads every chosen item to OnCommand. It has to run before the menu is
// filled, because the menu's actions come from this table.
void CDlgMain::BuildMenuCommands()
{
    // A command of the Timing page: null while the page is not there (the window's first
    // moments, its last ones).
    const auto timing = [this](void (CDlgTiming::*handler)()) {
        // The page pointer is read when the command runs, not when the table is made, so the table
        // can exist before the page and does not hold on to a page that has gone.
        return [this, handler] {
            if (m_pTiming)
                (m_pTiming->*handler)();
        };
    };
    const auto own = [this](void (CDlgMain::*handler)()) { return [this, handler] { (this->*handler)(); }; };
    // A results file command of the session, which shows in the Timing page: none while the
    // page is not there. Recover is one of the session's commands, the others of its file
    // commands.
    const auto results = [this](auto command) {
        return [this, command] {
            if (!m_pTiming)
                return;
            // The type of the member pointer picks the object at compile time: FileRecover can be
            // called on a SessionCommands and goes to Commands(), while OnOpenResults cannot and
            // goes to FileCommands().
            if constexpr (std::is_invocable_v<decltype(command), SessionCommands &>)
                std::invoke(command, m_session.Commands());
            else
                std::invoke(command, m_session.FileCommands());
        };
    };
    // The last column is the condition of an item, null where there is none. Only Recover has one;
    // it reads g_DemoMode and m_recoverEnabled afresh each time, which is why the menu code calls
    // Refresh so often.
    m_menuCommands = std::make_unique<CommandTable>(this, std::vector<CommandRow>{
        {ID_FILE_OPEN_RESULTS, "&Open Results", {}, 0, results(&CResultsFileCommands::OnOpenResults), nullptr},
        {ID_FILE_MERGE_RESULTS, "Merge Results", {}, 0, results(&CResultsFileCommands::OnMergeResults), nullptr},
        {ID_FILE_CLOSE_RESULTS, "&Close", {}, 0, results(&CResultsFileCommands::OnCloseResults), nullptr},
        {ID_FILE_SAVE_RESULTS, "Save &Results", {}, 0, results(&CResultsFileCommands::OnSaveResults), nullptr},
        {ID_FILE_SAVE_RESULTS_AS, "Save Results &As", {}, 0, results(&CResultsFileCommands::OnSaveResultsAs),
         nullptr},
        // Nothing to recover from the demo decoder, nor while the Setup page has it off.
        {ID_FILE_RECOVER, "Recover", {}, 0, results(&SessionCommands::FileRecover),
         [this] { return g_DemoMode == 0 && m_recoverEnabled; }},
        {ID_FILE_CLEAR_UPLOAD_DIRECTORY, "Clear Upload Directory", {}, 0,
         own(&CDlgMain::OnFileClearUploadDirectory), nullptr},
        {ID_FILE_UPLOAD_RESULTS, "Upload Results", {}, 0, own(&CDlgMain::OnFileUploadResults), nullptr},
        {ID_FILE_UPLOAD_SETTINGS, "Upload Settings", {}, 0, own(&CDlgMain::OnFileUploadSettings), nullptr},
        {ID_FILE_EXIT, "E&xit", {}, 0, own(&CDlgMain::OnFileExit), nullptr},
        {ID_OPTIONS_FONT, "&Font", {}, 0, own(&CDlgMain::OnOptionsFont), nullptr},
        {ID_OPTIONS_RESET_FONT, "Reset Font", {}, 0, own(&CDlgMain::OnOptionsResetFont), nullptr},
        {ID_OPTIONS_RESET_TIMING_PAGE, "Reset Timing Page", {}, 0, own(&CDlgMain::OnOptionsResetTimingPage),
         nullptr},
        {ID_EXPORT_HTML_PLACE, "&Place (Electronic Results)", {}, 0, timing(&CDlgTiming::ExportHtmlPlace), nullptr},
        {ID_EXPORT_HTML_CROSSINGS_SINGLE, "Crossings - Single", {}, 0,
         timing(&CDlgTiming::ExportHtmlCrossingsSingle), nullptr},
        {ID_EXPORT_HTML_FINAL_RESULTS, "&Final Results", {}, 0, timing(&CDlgTiming::ExportHtmlFinalResults),
         nullptr},
        {ID_EXPORT_HTML_FULL_SESSION, "Full &Session Export", {}, 0, timing(&CDlgTiming::ExportHtmlFullSession),
         nullptr},
        {ID_EXPORT_CSV_PLACE_GRID, "Place &Grid", {}, 0, timing(&CDlgTiming::ExportCsvPlaceGrid), nullptr},
        {ID_EXPORT_CSV_PLACE, "&Place (Electronic Results)", {}, 0, timing(&CDlgTiming::ExportCsvPlace), nullptr},
        {ID_EXPORT_CSV_CROSSINGS_ALL, "&Crossings - &All", {}, 0, timing(&CDlgTiming::ExportCsvCrossingsAll),
         nullptr},
        {ID_EXPORT_CSV_CROSSINGS_SINGLE, "Crossings - &Single", {}, 0,
         timing(&CDlgTiming::ExportCsvCrossingsSingle), nullptr},
        {ID_EXPORT_CSV_FINAL_RESULTS, "&Final Results", {}, 0, timing(&CDlgTiming::ExportCsvFinalResults),
         nullptr},
        {ID_EXPORT_CSV_FULL_SESSION, "&Full Session Export", {}, 0, timing(&CDlgTiming::ExportCsvFullSession),
         nullptr},
        {ID_EXPORT_XML, "XML", {}, 0, own(&CDlgMain::OnExportXml), nullptr},
        {ID_HELP_ABOUT, "&About", {}, 0, own(&CDlgMain::OnHelpAbout), nullptr},
    });
    // A chosen item takes the same way as a posted WM_COMMAND, so both are routed to their page
    // and refreshed before the handler runs. Execute in OnCommand must run the row's handler
    // itself; coming back here would never end.
    m_menuCommands->SetDispatcher([this](int id) { OnCommand(MakeCommandParam(static_cast<std::uint32_t>(id)), 0); });
}

// Builds the menu bar from kMenu in one pass, remembering each popup by its caption so that later
// rows can find the one they open from. Two different popups with the same caption would replace
// each other in that map.
void CDlgMain::BuildMenu()
{
    BuildMenuCommands();
    std::map<std::string, QMenu *> popups;
    for (const MenuPopup &popup : kMenu) {
        QMenu *menu = nullptr;
        if (!popup.parent) {
            menu = m_menuBar->addMenu(QString::fromLatin1(popup.caption));
            popups[popup.caption] = menu;
        } else if (std::string(popup.caption) == popup.parent) {
            // More items of the popup itself, after its sub-popups.
            menu = popups[popup.parent];
        } else {
            // The map's operator[] makes a null entry for a caption that is not there yet, and
            // this call would go through it; the order of the rows in kMenu is what prevents that.
            menu = popups[popup.parent]->addMenu(QString::fromLatin1(popup.caption));
            popups[popup.caption] = menu;
        }
        // The states follow the options each time a popup opens ("Recover" and demo mode).
        connect(menu, &QMenu::aboutToShow, this, [this] { m_menuCommands->Refresh(); });
        for (int id : popup.items) {
            if (id == kSeparator)
                menu->addSeparator();
            else
                menu->addAction(m_menuCommands->Action(id));
        }
    }
    // Gives the items their first states, before any popup has been opened.
    m_menuCommands->Refresh();
}

// Gives the widget of a tab number, null for a number it does not know. The pointer is handed out
// as it is, so a page that does not exist at the moment also comes back as null.
QWidget *CDlgMain::Page(int page) const
{
    switch (page) {
    case kSetupPage: return m_pSetup;
    case kAssignPage: return m_pAssign;
    case kTimingPage: return m_pTiming;
    default: return nullptr;
    }
}

// Settles where a command belongs before it runs: first the route, then the tab, then the page's
// copy of the message, then the handler. Each path returns true, so OnMessage answers 1 to a
// WM_COMMAND even when the command was dropped.
bool CDlgMain::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The id is the low 16 bits; what a control sends above them is cut off, so 0x00018003 gives
    // 0x8003.
    const int id = static_cast<int>(wParam & 0xFFFF);
    const CommandRoute route = RouteCommand(m_tabCtrl->GetCurSel(), id);
    if (route.dropped) {
        m_menuCommands->Refresh();
        return true;
    }
    // Done before Execute, so that a handler that works on the Timing page finds it in front.
    if (route.selectTimingTab)
        m_tabCtrl->SelectTab(kTimingPage);
    // The whole wParam is passed on, not just the id, so the page also gets the bits above it.
    if (route.page != CommandRoute::kNoPage)
        PostAppMessage(QtMessageTarget::Of(Page(route.page)), WM_COMMAND, wParam, lParam);
    // A command from PostMenuCommand arrives without a popup having opened, so the states that
    // aboutToShow would have renewed are renewed here.
    m_menuCommands->Refresh();
    m_menuCommands->Execute(id);
    return true;
}

// The message comes back through OnMessage to OnCommand, so a command given from code is routed
// like one chosen in the menu.
void CDlgMain::PostMenuCommand(int commandId)
{
    PostAppMessage(m_target, WM_COMMAND, MakeCommandParam(static_cast<std::uint32_t>(commandId)), 0);
}

void CDlgMain::OnFileClearUploadDirectory()
{
    // Zero means success; any other value is an error code that FileErrorText puts into words for
    // the operator.
    const int error = ClearUploadFolder(UploadXmlFolder());
    if (error != 0)
        ShowMessageBox(FileErrorText(error));
}

void CDlgMain::OnFileUploadResults()
{
    if (!m_pTiming)
        return;
    // The lambda is how the upload asks for the date and name of a new event. When the operator
    // cancels, it returns false and leaves both arguments untouched.
    RunUploadResults(
        m_uploadServer, m_session.CommandPage(), m_session.FileCommands(), m_session.Race(),
        [this](EventDate &date, std::string &name) {
            CDlgNewEvent dialog(this);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // A tm counts years from 1900 and months from 0: tm_year 100 with tm_mon 0 becomes
            // year 2000, month 1.
            date = {dialog.m_date.tm_year + 1900, dialog.m_date.tm_mon + 1, dialog.m_date.tm_mday};
            name = dialog.m_name;
            return true;
        },
        this);
}

void CDlgMain::OnFileUploadSettings()
{
    RunUploadSettings(this);
}

void CDlgMain::OnFileExit()
{
    // Posted instead of calling close() here, so that the menu command has returned before
    // OnMessage closes the window.
    PostAppMessage(m_target, WM_CLOSE, 0, 0);
}

// The grid font belongs to the Timing page, so the command quietly does nothing while that page is
// not there.
void CDlgMain::OnOptionsFont()
{
    if (m_pTiming)
        m_pTiming->ChooseGridFont();
}

void CDlgMain::OnOptionsResetFont()
{
    if (m_pTiming)
        m_pTiming->ResetGridFont();
}

void CDlgMain::OnOptionsResetTimingPage()
{
    if (m_pTiming)
        m_pTiming->ResetLayout();
}

void CDlgMain::OnExportXml()
{
    if (m_pTiming)
        m_pTiming->OnExportXml();
}

void CDlgMain::OnHelpAbout()
{
    CDlgAbout about(this);
    about.exec();
}

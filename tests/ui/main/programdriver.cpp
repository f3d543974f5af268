// The program as the operator runs it, for the tests that kill it and start it again: the
// program's own start-up (RunTavrick) with its main window, on the platform the environment
// names (offscreen in the tests), driven from standard input the way an operator drives it:
// the Timing page's buttons pressed, its message boxes answered, the Recovery dialog's RECOVER
// pressed. What it shows comes back as lines on standard output.
//
//   tavrick-driver --settings FILE [--answers yes,no,...]
//
// Commands, one per line, each answered by one line (dump by several, then END):
//   press NAME            a button of the session's commands by its shell name (prestart green
//                         caution cautionscore red finish stopped continue lineup
//                         refreshnetwork), when it is enabled: PRESSED name enabled
//   wait-enabled NAME MS  ENABLED name ok, once the button is enabled or the time is up
//   wait-units MS         UNITS ok, once the decoder has told the program who it is (a session
//                         can then begin), or the time is up
//   wait-log N MS         LOG n ok, once the log holds N crossings (markers not counted) and
//                         no read-back from the decoder runs, or the time is up
//   answer yes|no         the answer to the next question box
//   recover               File > Recover, its RECOVER pressed with the field blank: RECOVER
//   list NAME             the assignment list chosen on the Assign page: LIST name chosen
//   tab N                 the main window's tab N (0 Setup, 1 Assign, 2 Timing) clicked: TAB n
//   chooser PATH          the next file chooser is answered with PATH, from the data root
//                         (without one a chooser is cancelled); each chooser prints CHOOSER kind
//   menu NAME             the File menu's item clicked (open, save, saveas, exit): MENU name
//   saved                 SAVED written, once the file of the last save is on the disk
//   print all|grid PATH   the Timing page's ALL pressed, its print options answered OK with Grid
//                         Format cleared (all: Crossings - All) or ticked (grid), the printout
//                         to the PDF file PATH from the data root: PRINTING name, once the
//                         window is back (the pages are laid out and written apart)
//   dump                  FLAG state, RACE with the race parameters and the Assign page's list,
//                         a C line per logged crossing, a P line per racer, END
// The program ends at the end of its input.
// Every message box prints "BOX <text>" when it opens; a question takes the next answer given
// (--answers first), else its default; other boxes are acknowledged.

#include "core/resultsfilecommands.h"
#include "core/sessioncommandtable.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "platform/filechooser.h"
#include "platform/messagebox.h"
#include "platform/cformat.h"
#include "ui/assign/dlgassign.h"
#include "ui/main/dlgmain.h"
#include "ui/main/programstart.h"
#include "platform/qt/latin1input.h"
#include "grid/gridctrl.h"
#include "print/dlgprintnotes.h"
#include "print/pdfprinter.h"
#include "print/resultsprinter.h"
#include "widgets/colortabctrl.h"
#include "widgets/commandtable.h"
#include "ui/timing/dlgtiming.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QListWidget>
#include <QPrinter>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::mutex g_outputMutex;
std::mutex g_answerMutex;
std::deque<int> g_answers;
std::string g_chooserAnswer;

void Say(const std::string &line)
{
    std::lock_guard lock(g_outputMutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void QueueAnswer(const std::string &word)
{
    std::lock_guard lock(g_answerMutex);
    g_answers.push_back(word == "no" ? IDNO : IDYES);
}

int AnswerBox(const MessageBoxRequest &request)
{
    std::string text;
    for (const char c : request.text)
        text += c == '\n' ? std::string("\\n") : std::string(1, c);
    Say("BOX " + text);
    if (request.buttons != MB_YESNO && request.buttons != MB_YESNOCANCEL)
        return DefaultMessageBoxAnswer(request.buttons);
    std::lock_guard lock(g_answerMutex);
    if (g_answers.empty())
        return DefaultMessageBoxAnswer(request.buttons);
    const int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

FileChooserAnswer AnswerChooser(const FileChooserRequest &request)
{
    static const char *const kKinds[] = {"open", "save", "folder"};
    Say(std::string("CHOOSER kind=") + kKinds[static_cast<int>(request.kind)]);
    FileChooserAnswer answer;
    if (!g_chooserAnswer.empty()) {
        answer.chosen = true;
        answer.paths.push_back(g_WorkingDir + "/" + g_chooserAnswer);
        g_chooserAnswer.clear();
    }
    return answer;
}

// The File menu's items the driver clicks.
int FileMenuCommand(const std::string &name)
{
    if (name == "open")
        return ID_FILE_OPEN_RESULTS;
    if (name == "save")
        return ID_FILE_SAVE_RESULTS;
    if (name == "saveas")
        return ID_FILE_SAVE_RESULTS_AS;
    if (name == "exit")
        return ID_FILE_EXIT;
    return 0;
}

// Answers the print options dialog once it runs: Grid Format as asked, then OK.
void AnswerPrintOptions(bool gridFormat)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, gridFormat] {
        auto *options = dynamic_cast<CDlgPrintNotes *>(QApplication::activeModalWidget());
        if (!options)
            return;
        poll->deleteLater();
        poll->stop();
        if (options->m_gridFormat->isChecked() != gridFormat)
            options->m_gridFormat->click();
        options->accept();
    });
    poll->start(5);
}

const char *FlagName(FlagState state)
{
    switch (state) {
    case FlagState::Stopped: return "stopped";
    case FlagState::Finish: return "finish";
    case FlagState::PreStart: return "prestart";
    case FlagState::Caution: return "caution";
    case FlagState::CautionScore: return "cautionscore";
    case FlagState::RedFlag: return "red";
    case FlagState::Green: return "green";
    }
    return "?";
}

CDlgMain *MainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = dynamic_cast<CDlgMain *>(widget))
            return window;
    return nullptr;
}

// The session of the program's main window, which the driver's commands run on.
CRaceData &Race()
{
    return MainWindow()->OwnSession().Race();
}

CRaceEngine &Engine()
{
    return MainWindow()->OwnSession().Engine();
}

CDlgTiming *TimingPage()
{
    CDlgMain *window = MainWindow();
    return window ? window->TimingPage() : nullptr;
}

std::size_t LoggedCrossings()
{
    const CRaceData &race = Race();
    std::lock_guard lock(race.Mutex());
    std::size_t count = 0;
    for (const CrossingRecord &crossing : race.m_crossings)
        count += crossing.IsMarker() ? 0 : 1;
    return count;
}

void Dump()
{
    const CRaceData &race = Race();
    std::vector<std::string> lines{std::string("FLAG state=") + FlagName(race.GetFlagState())};
    const CDlgMain *window = MainWindow();
    lines.push_back(FormatC("RACE laps=%u length=%.3f duration=%.3f breakout=%.3f list=",
                            race.m_raceLaps.load(), static_cast<double>(race.m_trackLength.load()),
                            static_cast<double>(race.m_raceDuration.load()),
                            static_cast<double>(race.m_breakoutSec.load())) +
                    (window && window->AssignPage() ? window->AssignPage()->Model().Name() : std::string()));
    {
        std::lock_guard lock(race.Mutex());
        for (const CrossingRecord &c : race.m_crossings)
            lines.push_back("C tx=" + std::to_string(c.m_txId) + " time=" + std::to_string(c.m_time) +
                            " lap=" + std::to_string(c.m_lap) +
                            " counted=" + std::to_string(c.m_bCounted) +
                            " flags=" + DescribeCrossingFlags(c));
        for (const RacerRecord &r : race.m_racers)
            lines.push_back("P tx=" + std::to_string(r.m_txId) + " laps=" + std::to_string(r.m_laps) +
                            " counted=" + std::to_string(r.m_countedLaps) +
                            " total=" + std::to_string(r.m_totalTime) +
                            " best=" + std::to_string(r.m_bestLap));
    }
    for (const std::string &line : lines)
        Say(line);
    Say("END");
}

// Reads the commands and runs them one after the other; a waiting command holds the ones
// after it back until it has answered.
class Driver
{
public:
    Driver() : m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_input, &QSocketNotifier::activated, [this] { ReadInput(); });
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Step(); });
        m_poll.start();
    }

private:
    void ReadInput()
    {
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            std::_Exit(0); // the test is done with the program
        m_pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            m_lines.push_back(m_pending.substr(0, end));
            m_pending.erase(0, end + 1);
        }
        Step();
    }

    // The waiting command's test, or the next command.
    void Step()
    {
        if (m_waiting) {
            if (!m_waiting() && m_clock.elapsed() < m_timeoutMs)
                return;
            m_waiting = nullptr;
            m_done();
        }
        while (!m_waiting && !m_lines.empty() && TimingPage()) {
            const std::string line = m_lines.front();
            m_lines.pop_front();
            Run(line);
        }
    }

    void WaitFor(int timeoutMs, std::function<bool()> until, std::function<void()> done)
    {
        m_clock.start();
        m_timeoutMs = timeoutMs;
        m_waiting = std::move(until);
        m_done = std::move(done);
    }

    void Run(const std::string &line)
    {
        std::istringstream words(line);
        std::string command, name, path;
        int number = 0, timeoutMs = 0;
        words >> command;
        CDlgTiming *page = TimingPage();
        if (command == "press" && words >> name && FindSessionCommand(name)) {
            QAbstractButton *button = page->Button(FindSessionCommand(name)->id);
            const bool enabled = button->isEnabled();
            if (enabled)
                button->click();
            // A kill after the answer finds the key's rewrite of the recovery file done.
            page->ShownSession().Commands().WaitForRecoveryFile(std::chrono::seconds(60));
            Say("PRESSED name=" + name + " enabled=" + (enabled ? "1" : "0"));
        } else if (command == "wait-enabled" && words >> name >> timeoutMs && FindSessionCommand(name)) {
            QAbstractButton *button = page->Button(FindSessionCommand(name)->id);
            WaitFor(timeoutMs, [button] { return button->isEnabled(); }, [button, name] {
                Say("ENABLED name=" + name + " ok=" + (button->isEnabled() ? "1" : "0"));
            });
        } else if (command == "wait-units" && words >> timeoutMs) {
            const auto found = [] {
                const CRaceEngine &engine = Engine();
                return engine.m_interfaceSerial > 0 && engine.m_decoderSerial > 0;
            };
            WaitFor(timeoutMs, found, [found] { Say(std::string("UNITS ok=") + (found() ? "1" : "0")); });
        } else if (command == "wait-log" && words >> number >> timeoutMs) {
            const auto reached = [number] {
                return LoggedCrossings() >= static_cast<std::size_t>(number) &&
                       !Engine().m_bRecovering.load();
            };
            WaitFor(timeoutMs, reached, [reached] {
                Say("LOG n=" + std::to_string(LoggedCrossings()) + " ok=" + (reached() ? "1" : "0"));
            });
        } else if (command == "answer" && words >> name) {
            QueueAnswer(name);
        } else if (command == "recover") {
            // RECOVER with the field blank, once the dialog is up.
            QTimer::singleShot(100, [] {
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    if (auto *recover = dialog->findChild<QAbstractButton *>("id1"))
                        recover->click();
            });
            MainWindow()->MenuCommands().Row(ID_FILE_RECOVER)->run();
            Say("RECOVER");
        } else if (command == "list" && std::getline(words >> std::ws, name)) {
            // A click on the list's entry in the Assign page's list of lists.
            CDlgAssign *assign = MainWindow()->AssignPage();
            assign->RefreshAssignmentList();
            const QList<QListWidgetItem *> items =
                assign->AssignList()->findItems(QString::fromLatin1(name), Qt::MatchFixedString);
            if (!items.isEmpty())
                assign->AssignList()->setCurrentItem(items.front());
            const bool chosen = !items.isEmpty() && assign->Model().Name() == items.front()->text().toStdString();
            Say("LIST name=" + name + " chosen=" + (chosen ? "1" : "0"));
        } else if (command == "tab" && words >> number) {
            MainWindow()->Tabs()->TabBar()->setCurrentIndex(number);
            Say("TAB n=" + std::to_string(MainWindow()->Tabs()->GetCurSel()));
        } else if (command == "chooser" && std::getline(words >> std::ws, name)) {
            g_chooserAnswer = name;
        } else if (command == "menu" && words >> name && FileMenuCommand(name)) {
            Say("MENU name=" + name);
            QAction *item = MainWindow()->MenuCommands().Action(FileMenuCommand(name));
            item->trigger();
        } else if (command == "print" && words >> name && (name == "all" || name == "grid") &&
                   std::getline(words >> std::ws, path)) {
            const std::string pdf = g_WorkingDir + "/" + path;
            const auto toPdf = [pdf](QPrinter &printer) {
                SetUpPdfPrinter(printer, pdf);
                return true;
            };
            const auto results = CResultsPrinter::SetPrintSetupHook(toPdf);
            const auto grid = CGridCtrl::SetPrintSetupHook(toPdf);
            AnswerPrintOptions(name == "grid");
            page->Button(CDlgTiming::kPrintAllId)->click();
            CGridCtrl::SetPrintSetupHook(grid);
            CResultsPrinter::SetPrintSetupHook(results);
            Say("PRINTING name=" + name);
        } else if (command == "saved") {
            const bool written = page->ResultsCommands().FinishSave();
            Say(std::string("SAVED written=") + (written ? "1" : "0"));
        } else if (command == "dump") {
            Dump();
        } else if (command == "quit") {
            std::_Exit(0);
        } else {
            Say("ERROR line=" + line);
        }
    }

    QSocketNotifier m_input;
    QTimer m_poll;
    std::string m_pending;
    std::deque<std::string> m_lines;
    std::function<bool()> m_waiting;
    std::function<void()> m_done;
    QElapsedTimer m_clock;
    int m_timeoutMs = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    std::string settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--settings") {
            settings = argv[i + 1];
        } else if (option == "--answers") {
            std::istringstream answers(argv[i + 1]);
            for (std::string word; std::getline(answers, word, ',');)
                QueueAnswer(word);
        }
    }
    SetMessageBoxHook(AnswerBox);
    SetFileChooserHook(AnswerChooser);
    Latin1InputGuard::Install(application);
    Driver driver;
    return RunTavrick(settings);
}

#include "core/resultsfilecommands.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/racedata.h"
#include "engine/resultsfileparse.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"
#include "engine/settingsstore.h"
#include "engine/texthelpers.h"
#include "links/decoderlink.h"
#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/filechooser.h"
#include "platform/messagebox.h"
#include "platform/files.h"
#include "platform/patchedfile.h"
#include "options/optiontable.h"
#include "core/resultscommandpage.h"
#include "core/sessionview.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <strings.h>

namespace {

const char *const kResultsFilter = "Results Files (*.csv)|*.csv||";
const char *const kProgramTitle = "Tavrick";

bool IsFolder(const std::string &path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// A folder of the data root, made when it is missing. A folder that cannot be made is left to
// the chooser or the write, which report it.
std::string DataFolder(const char *name)
{
    const std::string folder = FindFileNoCase(g_WorkingDir, name);
    if (!IsFolder(folder))
        MakeFolder(folder);
    return folder;
}

// The remembered folder when it is still there, else "Results".
std::string StartFolder(const std::string &remembered)
{
    return IsFolder(remembered) ? remembered : DataFolder("Results");
}

// The name up to its first dot, as the title shows it.
std::string TitleOf(const std::string &fileName)
{
    return fileName.substr(0, fileName.find('.'));
}

std::string WindowTitle(const std::string &path)
{
    return FormatC("%s - %s", kProgramTitle, path.c_str());
}

FileChooserAnswer ChooseFile(ChooserKind kind, const std::string &folder,
                             const std::string &initialName, std::uint32_t flags,
                             const void *owner)
{
    FileChooserRequest request;
    request.kind = kind;
    request.initialPath = initialName.empty() ? folder : JoinPath(folder, initialName);
    request.defaultExt = "csv";
    request.filter = kResultsFilter;
    request.flags = flags | FC_HIDEREADONLY;
    request.owner = owner;
    return ShowFileChooser(request);
}

// Nothing replaces or drops a session while it is timed: the decoder's next crossings would
// be scored into whatever took its place. The operator is told why the command did nothing.
bool RefusedWhileTimed(const CRaceData &race, const char *command)
{
    if (!race.m_bTiming)
        return false;
    ShowMessageBox(FormatC("A session is being timed.  %s can be used after STOP.", command),
                   kProgramTitle, MB_OK, MB_ICONINFORMATION);
    return true;
}

std::string ElapsedText(double seconds)
{
    return seconds > 0 ? FormatElapsedHms(seconds, 0) : std::string("---");
}

// A file of the data root is named from there ("AutoSave/..."), any other by its whole path.
std::string NameInBox(const std::string &path)
{
    const std::string root = g_WorkingDir + "/";
    return !g_WorkingDir.empty() && path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

// What became of a copy for the upload: 0 when none was asked for, or it was written.
int OutcomeOf(const std::shared_future<int> &copy)
{
    if (!copy.valid())
        return 0;
    try {
        return copy.get();
    } catch (const std::future_error &) {
        return ECANCELED;
    }
}

// A file a save is to replace, and whether one stood at its name before: a box says that one
// is as it was only where there was one.
struct SavedFile
{
    std::string path;
    bool wasThere = false;
};

SavedFile FileToSave(const std::string &path)
{
    return {path, FileExists(path)};
}

// One box for what one save could not write: the cause as the file error texts give it (the
// copy's after "ExportXML - "), which file it was, and that the one there before, if any, is
// as it was.
std::string SaveFailureText(const SavedFile &file, int fileError, const SavedFile &copy, int copyError)
{
    const std::string xmlCause = "ExportXML - " + FileErrorText(copyError);
    if (fileError == 0)
        return xmlCause + "\nThe copy for the upload \"" + NameInBox(copy.path) + "\" was not written" +
               (copy.wasThere ? ": the file there before is as it was." : ".") + "  \"" + NameInBox(file.path) +
               "\" was written.";
    std::string text = FileErrorText(fileError) + "\n\"" + NameInBox(file.path) + "\" was not written";
    if (copyError == 0)
        return text + (file.wasThere ? ": the file there before is as it was." : ".");
    text += ", nor its copy for the upload \"" + NameInBox(copy.path) + "\" (" + xmlCause + ")";
    if (file.wasThere && copy.wasThere)
        return text + ": the files there before are as they were.";
    if (file.wasThere || copy.wasThere)
        return text + ": the " + (file.wasThere ? "results file" : "copy") + " there before is as it was.";
    return text + ".";
}

// Tells a save's failure in one box as soon as both its file and its copy are written or have
// failed, on the file's writing thread (the window has gone on meanwhile), then what follows.
// The copy is asked for while the file's part of the race is taken, before the file's thread
// starts: `copy` holds what becomes of it by then (nothing for none).
PendingResultsFile::Outcome TellSaveOutcome(SavedFile file, SavedFile copyFile,
                                           std::shared_ptr<const std::shared_future<int>> copy,
                                           std::function<void()> afterWritten = {})
{
    return [file = std::move(file), copyFile = std::move(copyFile), copy = std::move(copy),
            afterWritten = std::move(afterWritten)](int error) {
        const int copyError = copy ? OutcomeOf(*copy) : 0;
        if (error != 0 || copyError != 0)
            PostMessageBox(SaveFailureText(file, error, copyFile, copyError));
        if (error == 0 && afterWritten)
            afterWritten();
    };
}

} // namespace

CResultsFileCommands::CResultsFileCommands(CResultsCommandPage &page, CRaceData &race,
                                           Clock clock)
    : m_page(page), m_race(race), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return std::time(nullptr); };
}

CResultsFileCommands::~CResultsFileCommands() = default;

bool CResultsFileCommands::OnOpenResults()
{
    return OpenOrMerge(false);
}

bool CResultsFileCommands::OnMergeResults()
{
    return OpenOrMerge(true);
}

bool CResultsFileCommands::OpenOrMerge(bool merge)
{
    if (RefusedWhileTimed(m_race, merge ? "Merge Results" : "Open Results"))
        return false;
    for (int label : {CResultsCommandPage::kElapsedTotalLabel,
                      CResultsCommandPage::kElapsedGreenLabel,
                      CResultsCommandPage::kTimeRemainingLabel})
        m_page.View().SetLabelText(label, "---");

    const FileChooserAnswer answer =
        ChooseFile(ChooserKind::OpenFile, StartFolder(g_OpenPath), "", FC_FILEMUSTEXIST,
                   m_page.View().ChooserOwner());
    if (!answer.chosen)
        return false;
    const std::string &path = answer.paths.front();
    m_page.ResultsFiles().m_strResultsPath = path;
    m_strResultsFile = PathFileName(path);
    Option::OpenPath.Set(PathFolder(path));
    // A file saved before has its copy for the upload: saving it again keeps that current.
    m_xmlCopyOf = FileExists(XmlCopyPath()) ? path : std::string();

    const bool read = ReadResultsFile(merge);
    // A merge holds more than its file.
    m_lastFile.reset();
    if (read && !merge) {
        m_lastFile = SessionFile{path, m_page.ResultsFiles().StampSession(), nullptr, {}};
        GetFileStamp(ResolvePathNoCase(path), m_lastFile->onDisk);
    }
    m_page.View().EnablePaneTab(CResultsCommandPage::kResultsTab, true);
    if (merge)
        m_page.View().SetupResultsPane();
    else
        m_page.View().ResizeResultsRows();
    return read;
}

bool CResultsFileCommands::ReadResultsFile(bool merge)
{
    FinishSave();
    CResultsFiles &files = m_page.ResultsFiles();
    if (!files.ReadResultsFile(merge))
        return false;
    m_page.View().ResizePlaceGridRows();
    m_page.UpdateLapsToGo();
    ShowFileName();
    m_page.View().SetMainWindowTitle(WindowTitle(files.m_strResultsPath));
    m_page.View().SetLabelText(CResultsCommandPage::kElapsedTotalLabel,
                               ElapsedText(m_race.m_elapsed));
    const double finish = m_race.m_finishTime;
    m_page.View().SetLabelText(CResultsCommandPage::kElapsedGreenLabel,
                               finish > 0 ? FormatElapsedHms(finish - m_race.m_startTime, 0)
                                          : std::string("---"));
    return true;
}

void CResultsFileCommands::ShowFileName()
{
    const std::string title = TitleOf(m_strResultsFile);
    m_page.View().SetTitleEdit(title);
    m_strSessionTitle = title;
    m_page.View().SetLabelText(CResultsCommandPage::kSessionNameLabel, SessionName());
}

std::string CResultsFileCommands::SessionName() const
{
    if (!m_strResultsFile.empty())
        return TitleOf(m_strResultsFile);
    std::lock_guard lock(m_race.Mutex());
    return m_race.m_strClass.empty() ? m_race.m_strSavedClass : m_race.m_strClass;
}

void CResultsFileCommands::OnCloseResults()
{
    if (RefusedWhileTimed(m_race, "Close"))
        return;
    ClearSession();
}

void CResultsFileCommands::ClearSession()
{
    m_page.View().SetMainWindowTitle(kProgramTitle);
    m_race.Reset();
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.RestoreAssignments();
    }
    m_page.View().ClearPlaceGrid();
    m_page.View().SetupCrossingPanes();
    m_page.View().SetupResultsPane();
    m_page.View().SetLabelText(CResultsCommandPage::kLapsLabel, "0");
    m_strResultsFile.clear();
    m_strSessionTitle.clear();
    m_page.View().EnablePaneTab(CResultsCommandPage::kResultsTab, false);
    m_page.View().SelectPaneTab(CResultsCommandPage::kAllCrossingsTab);
    m_page.View().SetLabelText(CResultsCommandPage::kSessionNameLabel, "");
}

// The file in hand is let go before the chooser opens: cancelled, Save Results then asks for a
// name again rather than rewriting the earlier file unasked.
bool CResultsFileCommands::OnSaveResultsAs()
{
    m_strResultsFile.clear();
    return WriteResultsFile(true);
}

bool CResultsFileCommands::WriteResultsFile(bool askForName)
{
    CResultsFiles &files = m_page.ResultsFiles();
    const bool chosenTitle = m_strResultsFile.empty() || askForName;
    if (chosenTitle) {
        // The save chooser has no owner window.
        const FileChooserAnswer answer =
            ChooseFile(ChooserKind::SaveFile, StartFolder(g_SavePath), m_strSessionTitle,
                       FC_OVERWRITEPROMPT, nullptr);
        if (!answer.chosen)
            return false;
        const std::string &path = answer.paths.front();
        files.m_strResultsPath = path;
        m_strResultsFile = PathFileName(path);
        g_OpenPath = PathFolder(path);
        Option::SavePath.Set(g_OpenPath);
        ShowFileName();
        m_xmlCopyOf = path;
    }
    // The autosave copy of a STOP is told before the file named after it is written, and two
    // saves replace a file in their order.
    FinishAutoSave();
    FinishSave();
    // The window's title names a file chosen once it holds the session (a save that failed
    // leaves that to the next), whenever the save is finished: by the next command that waits
    // for it, or by the session as soon as the file is on the disk.
    if (chosenTitle)
        m_titleOnceWritten = files.m_strResultsPath;
    std::function<void()> afterWritten;
    const unsigned save = ++m_savesStarted;
    if (m_titleOnceWritten == files.m_strResultsPath)
        afterWritten = [this, save] {
            // Not for a later save still on its way: the loop does not wait for one.
            m_page.QueueOnSessionThread([this, save] {
                if (save == m_savesStarted)
                    FinishSave();
            });
        };
    m_save = StartSave(std::move(afterWritten));
    KeepAsLastFile(files.m_strResultsPath, m_save);
    return true;
}

void CResultsFileCommands::KeepAsLastFile(const std::string &path, std::shared_ptr<PendingResultsFile> save)
{
    m_lastFile = SessionFile{path, save->Stamp(), std::move(save), {}};
}

// Its save (if it was one) reached the disk, the file is still there as it was left (no other
// program replaced or changed it since), and the session is as the file took it.
bool CResultsFileCommands::LastFileHoldsSession()
{
    if (!m_lastFile)
        return false;
    SessionFile &file = *m_lastFile;
    if (file.save) {
        if (!file.save->Finish())
            return false;
        file.onDisk = file.save->Written();
    }
    FileStamp now;
    return GetFileStamp(ResolvePathNoCase(file.path), now) && now == file.onDisk &&
           m_page.ResultsFiles().SessionIsAsStamped(file.stamp);
}

std::unique_ptr<PendingResultsFile> CResultsFileCommands::StartSave(std::function<void()> afterWritten)
{
    CResultsFiles &files = m_page.ResultsFiles();
    const CResultsCommandPage::XmlCopyTaker takeCopy = PrepareXmlCopy();
    auto copy = std::make_shared<std::shared_future<int>>();
    return files.StartResultsFile(files.m_strResultsPath,
                                  TellSaveOutcome(FileToSave(files.m_strResultsPath), FileToSave(XmlCopyPath()), copy,
                                                  std::move(afterWritten)),
                                  [&takeCopy, &copy](const std::shared_ptr<const SavedCrossings> &log) {
                                      if (takeCopy)
                                          *copy = takeCopy(log);
                                  });
}

bool CResultsFileCommands::FinishSave()
{
    const bool written = m_save && m_save->Finish();
    const std::string &inHand = m_page.ResultsFiles().m_strResultsPath;
    if (written && !m_titleOnceWritten.empty() && m_titleOnceWritten == inHand) {
        m_page.View().SetMainWindowTitle(WindowTitle(inHand));
        m_titleOnceWritten.clear();
    }
    return written;
}

// The copy the upload sends is made with its file, and made again whenever its file is
// written, so that a correction saved after STOP reaches the upload too. The autosave copies
// have none.
CResultsCommandPage::XmlCopyTaker CResultsFileCommands::PrepareXmlCopy()
{
    CResultsFiles &files = m_page.ResultsFiles();
    if (m_xmlCopyOf.empty() || files.m_strResultsPath != m_xmlCopyOf)
        return {};
    files.m_bResultsQualify = m_race.m_bQualify;
    return m_page.PrepareXmlCopy(XmlCopyPath());
}

void CResultsFileCommands::FinishAutoSave()
{
    if (m_autoSave) {
        m_autoSave->Finish();
        m_autoSave.reset();
    }
}

std::string CResultsFileCommands::XmlCopyPath() const
{
    const std::string xmlName = m_strResultsFile.substr(0, m_strResultsFile.find(".csv")) + ".xml";
    return FindFileNoCase(FindFileNoCase(g_WorkingDir, "UploadXML"), xmlName);
}

bool CResultsFileCommands::ReloadRecoveryFile()
{
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.RestoreAssignments();
    }
    m_page.ResultsFiles().m_strResultsPath = RecoveryFilePath();
    if (!ReadResultsFile(false))
        return false;
    // The file names the racers it has seen, without their backup transponders: when the list
    // in hand is the session's own, it stays the working list, joined by the racers of the
    // file it does not name, and the crossings are scored again under it.
    {
        std::lock_guard lock(m_race.Mutex());
        if (m_race.m_savedAssignments.empty() ||
            strcasecmp(m_race.m_strSavedClass.c_str(), m_race.m_strClass.c_str()) != 0)
            return true;
        AssignmentList working = m_race.m_savedAssignments;
        for (const TxAssignment &read : m_race.m_assignments) {
            const auto names = [&read](const TxAssignment &entry) {
                return entry.m_txId == read.m_txId ||
                       (entry.m_backupTxId != 0 && entry.m_backupTxId == read.m_txId);
            };
            if (std::none_of(working.begin(), working.end(), names))
                working.push_back(read);
        }
        m_race.m_assignments = std::move(working);
    }
    m_race.Rescore(false);
    return true;
}

std::string CResultsFileCommands::KeepRecoveryCopy(const std::string &className)
{
    std::string text;
    if (ReadPatchedFile(RecoveryFilePath(), text) != 0)
        return {};
    const std::string folder = DataFolder("AutoSave");
    const std::string name = AutoSaveName(folder, className);
    if (WriteFileAtomically(JoinPath(folder, name), text) != 0)
        return {};
    return PathFileName(folder) + "/" + name;
}

std::optional<std::string> CResultsFileCommands::KeepRefusedRecoveryFile()
{
    const std::string path = RecoveryFilePath();
    std::string text;
    if (ReadPatchedFile(path, text) != kJournalDoesNotFit)
        return std::nullopt;
    std::string journal;
    if (ReadWholeFile(path, text) != 0 || ReadWholeFile(PatchJournalPath(path), journal) != 0)
        return std::string();
    ParsedResultsFile head;
    const std::string className =
        ParseResultsHead(text, head) && head.classLine ? head.classLine->name : std::string();
    const std::string folder = DataFolder("AutoSave");
    const std::string name = AutoSaveName(folder, className);
    const std::string copy = JoinPath(folder, name);
    // The journal first: the copy never stands without it.
    if (WriteFileAtomically(PatchJournalPath(copy), journal) != 0)
        return std::string();
    if (WriteFileAtomically(copy, text) != 0) {
        std::error_code error;
        std::filesystem::remove(PatchJournalPath(copy), error);
        return std::string();
    }
    return PathFileName(folder) + "/" + name;
}

CResultsFileCommands::RecoverChoice CResultsFileCommands::OnFileRecover(CDecoderLink &link)
{
    if (g_DemoMode != 0 || RefusedWhileTimed(m_race, "Recover"))
        return RecoverChoice::None;
    const int recover = m_page.View().RunRecoveryDialog();
    if (recover == CResultsCommandPage::kRecoveryCancelled)
        return RecoverChoice::None;
    if (recover != 1 || link.m_decoderType != DecoderZarn) {
        link.Engine().m_bRecoveryPromptPending = 1;
        return RecoverChoice::FromFile;
    }
    m_page.View().ShowTransponderCheck(true);
    m_race.m_recoverToSeq = 0;
    link.StartRecovery();
    m_page.View().UpdateFtpControls();
    return RecoverChoice::FromDecoder;
}

// "<class> <local time>.csv"; two stops within one second get names of their own.
std::string CResultsFileCommands::AutoSaveName(const std::string &folder,
                                               const std::string &className) const
{
    const std::time_t now = m_clock();
    struct tm local {};
    localtime_r(&now, &local);
    // Without a class the name would start with a blank.
    std::string stem = FormatC("%s %s", FileNamePart(className).c_str(),
                               FormatTimeC("%m-%d-%y %I%M%S%p", local).c_str());
    stem.erase(0, stem.find_first_not_of(' '));
    stem.erase(stem.find_last_not_of(' ') + 1);
    std::string name = stem + ".csv";
    for (int copy = 2; FileExists(FindFileNoCase(folder, name)); ++copy)
        name = FormatC("%s (%d).csv", stem.c_str(), copy);
    return name;
}

void CResultsFileCommands::SaveAtStop(std::function<void()> onAutoSaved)
{
    std::string className;
    {
        std::lock_guard lock(m_race.Mutex());
        className = m_race.m_strClass;
    }
    const std::string folder = DataFolder("AutoSave");
    m_strResultsFile = AutoSaveName(folder, className);
    CResultsFiles &files = m_page.ResultsFiles();
    files.m_strResultsPath = JoinPath(folder, m_strResultsFile);
    // The autosave copy goes to the disk while the chooser below is open: STOP waits only for
    // its text. A failure of it is told as it comes, over the chooser, and the save named
    // there goes on only once the copy's outcome is known.
    m_autoSave = StartSave(std::move(onAutoSaved));
    KeepAsLastFile(files.m_strResultsPath, m_autoSave);
    // The room that copy of the log was made in goes back to the system once its rows are
    // made, not once a name is chosen: the chooser stays open as long as the operator likes,
    // and the save named there takes its copy into memory of its own.
    ReleaseRoomForResultsCopy();

    m_strResultsFile.clear();
    {
        std::lock_guard lock(m_race.Mutex());
        m_strSessionTitle = m_race.m_strSavedClass;
    }
    // Once the chooser is closed, STOP ends with its files on the disk (or their failures told).
    WriteResultsFile(false);
    FinishSave();
    FinishAutoSave();
}

void CResultsFileCommands::KeepUnsavedSession()
{
    // The last save tells whether it holds the session once it is on the disk.
    FinishAutoSave();
    FinishSave();
    std::string className;
    {
        std::lock_guard lock(m_race.Mutex());
        if (m_race.m_crossings.empty())
            return;
        className = m_race.m_strClass;
    }
    if (LastFileHoldsSession())
        return;
    const std::string folder = DataFolder("AutoSave");
    const std::string path = JoinPath(folder, AutoSaveName(folder, className));
    std::shared_ptr<PendingResultsFile> copy =
        m_page.ResultsFiles().StartResultsFile(path, TellSaveOutcome(FileToSave(path), {}, nullptr));
    KeepAsLastFile(path, copy);
    // On the disk before the new session begins: the copy is then the session's only home.
    copy->Finish();
}

#pragma once

#include "core/resultscommandpage.h"
#include "engine/resultsfiles.h"
#include "platform/files.h"

#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

class CDecoderLink;
class CRaceData;

// Commands of the "&File" menu on results files.
inline constexpr int ID_FILE_OPEN_RESULTS = 57601;
inline constexpr int ID_FILE_MERGE_RESULTS = 32838;
inline constexpr int ID_FILE_CLOSE_RESULTS = 57602;
inline constexpr int ID_FILE_SAVE_RESULTS = 57603;
inline constexpr int ID_FILE_SAVE_RESULTS_AS = 32786;
inline constexpr int ID_FILE_RECOVER = 32826;

// The operator's commands on results files, which the Timing page forwards here: open, merge,
// close, save and save as, the reload of the recovery file, and the two saves at STOP. They
// choose the file, keep track of the file in hand (its path is the results files' own) and
// refresh the page around the reader and the writer.
//
// Open, merge, close and recover do nothing while a session is timed but say so in a box: the
// session being timed is never replaced. The choosers start in the folder last used when it
// still exists, else in "Results" of the data root.
class CResultsFileCommands
{
public:
    using Clock = std::function<std::time_t()>;

    // The clock names the autosave copies; the computer's clock by default.
    CResultsFileCommands(CResultsCommandPage &page, CRaceData &race, Clock clock = {});
    ~CResultsFileCommands();

    // True when a file was chosen and read whole.
    bool OnOpenResults();
    bool OnMergeResults();
    void OnCloseResults();
    // Save: asks for a name only when no file is in hand.
    bool OnSaveResults() { return WriteResultsFile(false); }
    // Save As from the menu: always asks, offering the session title, with no file in hand
    // any more.
    bool OnSaveResultsAs();
    // With ask-for-name, or with no file in hand, the save chooser settles the path first and
    // the page takes the new name; then the session is written, after its XML copy for the
    // upload in "UploadXML" when the file has one (one is made for every name chosen, and a
    // file opened keeps the copy standing under its name). False when cancelled. The command
    // waits only while what the files take of the session is copied: they are made and go to
    // the disk on threads of their own, and what the file and its copy could not write is told
    // in one box that names them, as it comes (FinishSave tells the outcome).
    bool WriteResultsFile(bool askForName);
    // Until the file of the last save is on the disk: true when it was written, false when it
    // was not or no save was made. A file chosen in the save chooser is named in the window's
    // title here, once a save has written it.
    bool FinishSave();
    // Reads the file in hand (merge: adds it to the session), then refreshes the page, once a
    // save still on its way to the disk is there. False when the file could not be read whole.
    bool ReadResultsFile(bool merge);
    // The session as the recovery file holds it, with the saved assignments restored; when
    // they are the session's list (the class the same) they stay the working list, with the
    // file's racers they do not name. The decoder's read-back starts after it.
    bool ReloadRecoveryFile();
    // An empty session with the saved assignments restored, and the page with it.
    void ClearSession();
    // A copy of the recovery file in "AutoSave", named as the autosave copies are with the
    // class name given: the copy's path under the data root ("AutoSave/..."), or empty when
    // there is no recovery file or the copy could not be written.
    std::string KeepRecoveryCopy(const std::string &className);
    // When the recovery file is refused because the journal beside it does not fit it: the file
    // as it stands kept in "AutoSave" as KeepRecoveryCopy names it (after the class its lines
    // name), with the journal beside the copy under the journal's name, so that the copy is
    // refused as the file is and nothing reads it as the mix it may be. Nothing when the file
    // is not refused (or is not there); the copy's path, empty when it could not be written.
    std::optional<std::string> KeepRefusedRecoveryFile();

    // What Recover's dialog left to do.
    enum class RecoverChoice { None, FromDecoder, FromFile };
    // Recover: nothing in demo mode, nor while a session is timed. Otherwise the Recovery
    // dialog; after RECOVER with a number and the ZARN decoder the decoder's stored crossings
    // are fetched at once (FromDecoder); with none the session is to be rebuilt from the
    // recovery file (FromFile), which the session's commands do.
    RecoverChoice OnFileRecover(CDecoderLink &link);
    // After STOP: an autosave copy in "AutoSave", then the save chooser offering the class name
    // of the saved assignments. Cancelling the chooser keeps the autosave copy. The copy is
    // flushed to the disk while the chooser is open; a failure of it is told as it comes (a
    // posted box), and at the latest before the file named in the chooser is written; once it
    // is on the disk, onAutoSaved runs (on the thread that wrote it). Returns once both are on
    // the disk.
    void SaveAtStop(std::function<void()> onAutoSaved = {});

    // Before a new session replaces the one in memory: when the session holds what neither
    // its last save nor the file it was read from holds (a penalty given after STOP), it is
    // kept in an autosave copy in "AutoSave", as STOP makes one. Nothing for a session without
    // crossings. Whether it does is known without the file being read or written again: the
    // session's stamp taken with the file tells (ResultsFileStamp).
    void KeepUnsavedSession();

    // What the "Session Name" label shows: the file in hand up to its first ".", or without one
    // the class of the session in memory (the one timed, or brought back by a recovery), and
    // with no class there the one the Assign page's list gives the next session.
    std::string SessionName() const;

    // The file in hand, with its extension; empty when there is none, which makes Save ask.
    std::string m_strResultsFile;
    // The "Title:" edit's text: the name the save chooser offers.
    std::string m_strSessionTitle;

private:
    bool OpenOrMerge(bool merge);
    void ShowFileName();
    // The XML copy in "UploadXML" of the file in hand: its name up to ".csv", then ".xml".
    std::string XmlCopyPath() const;
    std::string AutoSaveName(const std::string &folder, const std::string &className) const;
    // What takes the copy of the race; none when the file has none.
    CResultsCommandPage::XmlCopyTaker PrepareXmlCopy();
    // The file in hand and its copy, taken of one moment of the race and written on threads of
    // their own; a failure of either is told in one box, else what follows is run.
    std::unique_ptr<PendingResultsFile> StartSave(std::function<void()> afterWritten);
    // Waits for the autosave copy of the last STOP, if it is still on its way to the disk.
    void FinishAutoSave();

    CResultsCommandPage &m_page;
    CRaceData &m_race;
    Clock m_clock;
    // The results file whose XML copy the upload sends, empty for none.
    std::string m_xmlCopyOf;
    // The file the session was last saved to or read from: its path, the session as it took it,
    // and its save, whose outcome tells whether the file holds it and how the disk had it
    // (none for a file read, whose state on the disk is taken as it is read).
    struct SessionFile
    {
        std::string path;
        ResultsFileStamp stamp;
        std::shared_ptr<PendingResultsFile> save;
        FileStamp onDisk;
    };
    // The file a save writes as the session's last one.
    void KeepAsLastFile(const std::string &path, std::shared_ptr<PendingResultsFile> save);
    // The last file holds the session as it is now.
    bool LastFileHoldsSession();

    std::optional<SessionFile> m_lastFile;
    std::shared_ptr<PendingResultsFile> m_autoSave;
    std::shared_ptr<PendingResultsFile> m_save;
    // The file chosen in the save chooser, until a save has written it and the title names it.
    std::string m_titleOnceWritten;
    // Counts the saves: a save that names the title once written finishes on its own only
    // while it is the last one.
    unsigned m_savesStarted = 0;
};

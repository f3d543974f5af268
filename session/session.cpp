/*
 * Wires the parts of a session together and takes them apart again. The constructor gives the
 * engine, the link and the sign writer targets on the loop, through which crossings reach
 * OnLastCrossing and notices reach OnNotice. Close finishes pending writes before it empties the
 * race data; the destructor does not call it, but only closes the link and unhooks what the
 * constructor hooked up. The view pointer falls back on m_noView, so it is used without a null
 * test.
 */
#include "session/session.h"

#include "options/optiontargets.h"
#include "platform/tonesink.h"

namespace {

// How long the program's end waits for the copies for the upload still to be written.
constexpr std::chrono::minutes kLastWritesWait{1};
// New crossings are followed, and decoder errors shown, at most 25 times a second.
constexpr std::chrono::milliseconds kCrossingsFollowedEvery{40};

} // namespace

Session::Session(MessageLoop &loop, std::unique_ptr<ToneSink> tones)
    : m_link(m_engine, std::move(tones)),
      m_outputs(m_race, m_engine),
      m_crossingOutputs(m_race, m_engine, m_outputs.Viewers(), m_outputs.RMonitorFeed(), m_lapReceiver),
      m_crossingTarget(loop, [this](std::uint32_t, WPARAM number, LPARAM) { return OnLastCrossing(number); }),
      m_noticeTarget(loop, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnNotice(message, wParam, lParam);
      }),
      m_followCrossings(loop, kCrossingsFollowedEvery,
                        [this] {
                            // The commands are declared after this pacer and so are built later;
                            // the call must not run before the constructor is done.
                            m_noticeView->ShowNewPassings();
                            m_commands.OnPassingsChanged();
                        }),
      m_errorsShown(loop, kCrossingsFollowedEvery, [this] { m_noticeView->ShowDecoderErrors(); }),
      m_loop(loop),
      m_files(*this, m_race),
      m_fileCommands(*this, m_race),
      m_commands(m_race, m_engine, m_link, m_sign, m_outputs, m_noView)
{
    m_commands.SetResultsFiles(&m_files, &m_fileCommands);
    m_commands.SetLoop(&loop);
    m_engine.SetCrossingTarget(&m_crossingTarget);
    m_link.SetNoticeTarget(&m_noticeTarget);
    m_sign.SetNoticeTarget(&m_noticeTarget);
    m_engine.SetRMonitorSerialOutput(&m_rmonSerial);
    BindOptionTargets({&m_race, &m_link, &m_sign});
}

Session::~Session()
{
    // The binding is undone only if it is still this session's, so that one made since for other
    // race data stays.
    if (BoundOptionTargets().race == &m_race)
        BindOptionTargets({});
    // Nothing is scored or sent once the session begins to go.
    m_link.Close();
    m_engine.StopRMonitorSerial();
    // The targets are declared after the engine, link and sign writer and so are destroyed first;
    // clearing the pointers keeps those parts from posting to a target that is gone.
    m_engine.SetCrossingTarget(nullptr);
    m_link.SetNoticeTarget(nullptr);
    m_sign.SetNoticeTarget(nullptr);
}

void Session::Close()
{
    // The save is finished first, since it can still ask for an XML copy, which the wait then
    // covers. The result of the wait is ignored: after a minute the closing goes on regardless.
    m_fileCommands.FinishSave();
    m_xmlCopies.WaitUntilWritten(kLastWritesWait);
    // A rewrite of the recovery file under way must not find the race data emptied.
    m_commands.FinishRecoveryWrites();
    m_race.Reset();
    m_lapReceiver.Close();
    m_engine.StopRMonitorSerial();
    m_link.Close();
}

void Session::SetView(SessionView *view)
{
    m_view = view ? view : &m_noView;
    // The commands are given the view separately, so both must be switched together.
    m_commands.SetView(*m_view);
}

LRESULT Session::OnLastCrossing(WPARAM number)
{
    m_view->ShowPublishedCrossing();
    return m_crossingOutputs.OnLastCrossing(number);
}

int Session::DecoderType() const
{
    return m_link.m_decoderType.load();
}

std::uint32_t Session::DecoderSequence() const
{
    return m_link.LoggedSequence();
}

std::uint32_t Session::SessionFirstSequence() const
{
    return m_link.SessionFirstSequence();
}

void Session::RebuildQualifyingOrder()
{
    m_race.RebuildQualifyingOrder();
}

void Session::UpdateLapsToGo()
{
    m_commands.UpdateLapsToGo();
}

void Session::QueueOnSessionThread(std::function<void()> work)
{
    // The weak pointer no longer locks once m_alive is destroyed, so work still queued by then is
    // dropped instead of reaching a dead session.
    m_loop.Queue([alive = std::weak_ptr<bool>(m_alive), work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

CResultsCommandPage::XmlCopyTaker Session::PrepareXmlCopy(const std::string &path)
{
    // The mode is evaluated at this call, so switching between results and qualifying later does
    // not change a copy already prepared.
    return m_xmlCopies.Prepare(path, m_files.m_bResultsQualify != 0, m_race);
}



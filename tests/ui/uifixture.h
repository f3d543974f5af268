#pragma once

#include "platform/qt/qtmessageloop.h"
#include "session/session.h"
#include "tests/support/storefixture.h"

#include <memory>

// The store fixture with the session the test drives: that of the main window the test opened
// (Watch), else one of the fixture's own, made on the window thread's loop when first asked
// for (before the options are loaded, so that they feed it).
class UiFixture : public StoreFixture
{
protected:
    ~UiFixture() override { m_ownSession.reset(); }

    // The main window's session from now on: the one the test drives. A fixture that drives
    // the main window's says so first, so that no test sets up a session of the fixture's own
    // before the window is open.
    void Watch(Session &session) { m_watched = &session; }
    void DrivesTheWindowsSession() { m_windowed = true; }
    Session &TestSession()
    {
        if (m_watched)
            return *m_watched;
        if (m_windowed)
            ADD_FAILURE() << "the session is the main window's: open the window first";
        if (!m_ownSession)
            m_ownSession = std::make_unique<Session>(m_loop);
        return *m_ownSession;
    }
    CRaceData &Race() { return TestSession().Race(); }
    CRaceEngine &Engine() { return TestSession().Engine(); }
    CDecoderLink &Link() { return TestSession().Link(); }
    CSignWriter &Sign() { return TestSession().Sign(); }
    CLapReceiverPort &LapReceiver() { return TestSession().LapReceiver(); }

private:
    QtMessageLoop m_loop;
    std::unique_ptr<Session> m_ownSession;
    Session *m_watched = nullptr;
    bool m_windowed = false;
};

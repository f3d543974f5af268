#pragma once

#include "platform/qt/qtmessageloop.h"
#include "session/session.h"
#include "tests/support/storefixture.h"

#include <functional>
#include <memory>

// The store fixture with the session the test drives: that of the main window the test holds,
// else one of the fixture's own, made on the window thread's loop when first asked for (before
// the options are loaded, so that they feed it).
class UiFixture : public StoreFixture
{
protected:
    ~UiFixture() override { m_ownSession.reset(); }

    // The session the test drives is that of the main window it holds (none while it holds
    // none: a test sets up the window's session only once the window is made).
    template <class Window>
    void DriveTheSessionOf(const std::unique_ptr<Window> &window)
    {
        m_windowSession = [&window]() -> Session * { return window ? &window->OwnSession() : nullptr; };
    }
    Session &TestSession()
    {
        if (m_windowSession) {
            if (Session *session = m_windowSession())
                return *session;
            ADD_FAILURE() << "the session is the main window's: make the window first";
        }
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
    std::function<Session *()> m_windowSession;
};

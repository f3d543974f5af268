#pragma once

#include "engine/settingsstore.h"
#include "tests/backoffice/assignfixture.h"

#include <QCoreApplication>

#include <memory>

// The assignment fixture with a settings store of its own, for the dialogs that keep their
// place in it.
class DialogsFixture : public AssignFixture
{
protected:
    void SetUp() override
    {
        AssignFixture::SetUp();
        m_store = std::make_unique<CSettingsStore>(root.File("tavrick.QSX"));
        SetSettingsStore(m_store.get());
    }
    void TearDown() override
    {
        SetSettingsStore(nullptr);
        m_store.reset();
        AssignFixture::TearDown();
    }

    static void Pump() { QCoreApplication::processEvents(); }

    // A racer of the standings with his names, as scoring leaves him.
    void Standing(std::int32_t tx, const std::string &carNo, const std::string &first, const std::string &last)
    {
        RacerRecord racer;
        racer.m_txId = tx;
        racer.m_carNo = carNo;
        racer.m_firstName = first;
        racer.m_lastName = last;
        racer.m_fullName = first + " " + last;
        race.m_racers.AddTail(racer);
        race.m_sortedRacers.Add(racer);
        race.m_officialList.AddTail(racer);
    }

private:
    std::unique_ptr<CSettingsStore> m_store;
};

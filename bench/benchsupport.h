#pragma once

// What several benchmarks stand on: a main window that answers every crossing at once, a
// folder of their own for the files they write, and a decoder reader that measures its waits
// for the race data.

#include "engine/racedata.h"
#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "platform/laterremovals.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

// The session's side that takes the crossings of the engines given to it, answering every
// message at once.
class ImmediateWindow : public MessageTarget
{
public:
    ImmediateWindow() { RegisterMessageTarget(this); }
    ~ImmediateWindow() override
    {
        UnregisterMessageTarget(this);
    }
    // The engine publishes its crossings here (once this window is gone, to nobody).
    void Takes(CRaceEngine &engine) { engine.SetCrossingTarget(this); }
    void Deliver(AppMessage message) override { message.Reply(0); }
};

// A folder of its own under the system's temporary folder, gone with the object.
class BenchFolder
{
public:
    BenchFolder() : BenchFolder(std::filesystem::temp_directory_path()) {}
    // Under the folder given (/dev/shm for a floor without a disk).
    explicit BenchFolder(const std::filesystem::path &parent) : m_path((parent / "tavrick-bench-XXXXXX").string())
    {
        if (!mkdtemp(m_path.data()))
            m_path.clear();
    }
    ~BenchFolder()
    {
        if (m_path.empty())
            return;
        // A file replaced in the folder may still be on its way out on the thread of the later
        // removals, under its temporary name: gone once they are done.
        std::error_code failed;
        std::filesystem::remove_all(m_path, failed);
        if (failed) {
            WaitForLaterRemovals();
            std::filesystem::remove_all(m_path);
        }
    }
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
};

// The decoder reader's waits for the race-data mutex while something else holds it: a thread
// takes it every 200 us, as a reader scoring crossings would, and keeps the longest wait.
class ReaderWaits
{
public:
    explicit ReaderWaits(CRaceData &race)
        : m_thread([this, &race] {
              while (!m_done) {
                  const auto asked = std::chrono::steady_clock::now();
                  double waited = 0.0;
                  {
                      std::lock_guard lock(race.Mutex());
                      waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                                   .count();
                  }
                  m_longestMs = std::max(m_longestMs.load(), waited);
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {
    }
    ~ReaderWaits()
    {
        m_done = true;
        m_thread.join();
    }
    ReaderWaits(const ReaderWaits &) = delete;
    ReaderWaits &operator=(const ReaderWaits &) = delete;
    double LongestMs() const { return m_longestMs; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<double> m_longestMs{0.0};
    std::thread m_thread;
};

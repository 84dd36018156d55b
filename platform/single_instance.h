// One running copy of the program per user. The first copy holds a lock file
// (flock) and listens on a local socket beside it; a later copy finds the
// lock taken, asks the first one through the socket to raise its window, and
// learns that another instance answered. The first copy's main loop calls
// PollRaiseRequest to learn of such requests.
#pragma once

#include <string>

namespace platform
{

class SingleInstance
{
  public:
    enum class Result {
        kFirst,           // this copy holds the lock; no other copy runs
        kAnotherAnswered, // another copy runs and took the request to raise its window
        kAnotherRunning,  // another copy holds the lock but could not be reached
        kFailed,          // the lock file could not be made; nothing is known
    };

    // name: a file-name-safe word that identifies the program.
    explicit SingleInstance(std::string name);
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // Releases the lock and removes the socket when this copy was the first.
    ~SingleInstance();

    // Takes the lock or, when it is taken, asks the holder to raise its window.
    // The folder is $XDG_RUNTIME_DIR, or else a folder /tmp/<name>-<uid> of
    // this user's own that only this user may enter.
    Result Acquire();

    // For the first copy: true when one or more later copies asked, since the
    // last call, for the window to be raised. Never waits.
    bool PollRaiseRequest();

    // Gives up the lock (also done by the destructor).
    void Release();

    bool IsFirst() const { return m_lockFd >= 0; }

  private:
    bool OpenFolder();

    std::string m_name;
    std::string m_folder;
    std::string m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
};

} // namespace platform

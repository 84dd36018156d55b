#include "platform/single_instance.h"

#include "platform/app_paths.h"
#include "platform/clock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{

namespace
{

constexpr char kRaiseRequest[] = "raise\n";

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Sends the raise request to the first copy. The request sits in the
// socket's queue until the first copy's main loop polls, so a successful send
// is the answer; nothing waits for the first copy to act.
bool SendRaiseRequest(const std::string& socketPath)
{
    sockaddr_un address;
    if (!MakeAddress(socketPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const size_t length = sizeof kRaiseRequest - 1;
        sent = send(fd, kRaiseRequest, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    }
    close(fd);
    return sent;
}

} // namespace

SingleInstance::SingleInstance(std::string name) : m_name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    Release();
}

bool SingleInstance::OpenFolder()
{
    m_folder = UserRuntimeFolder();
    if (!m_folder.empty())
        return true;
    // No usable runtime folder: a private folder in /tmp. It must be a real
    // folder of ours that nobody else can enter, or another user could plant
    // the lock file or the socket.
    const std::string folder = "/tmp/" + m_name + "-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {
    };
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return false;
    m_folder = folder;
    return true;
}

SingleInstance::Result SingleInstance::Acquire()
{
    if (m_lockFd >= 0)
        return Result::kFirst;
    if (!OpenFolder())
        return Result::kFailed;
    const std::string lockPath = m_folder + "/" + m_name + ".lock";
    m_socketPath = m_folder + "/" + m_name + ".socket";

    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::kFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error != EWOULDBLOCK)
            return Result::kFailed;
        // The holder binds its socket just after taking the lock; give a copy
        // that started at the same moment a little time to get there.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (SendRaiseRequest(m_socketPath))
                return Result::kAnotherAnswered;
            SleepMs(20);
        }
        return Result::kAnotherRunning;
    }
    m_lockFd = fd;

    // A socket file left by a copy that crashed is stale: the lock proves no
    // one listens on it any more.
    unlink(m_socketPath.c_str());
    sockaddr_un address;
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener >= 0 && MakeAddress(m_socketPath, address) &&
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener, 8) == 0) {
        m_listenFd = listener;
    } else if (listener >= 0) {
        // Without the socket this copy still is the only one; later copies
        // then learn only that it runs.
        close(listener);
    }
    return Result::kFirst;
}

bool SingleInstance::PollRaiseRequest()
{
    if (m_listenFd < 0)
        return false;
    bool requested = false;
    for (;;) {
        const int peer = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            break; // EAGAIN: nobody else is waiting
        // The sender writes its request before it closes, so a short wait
        // suffices; a peer that sends nothing is dropped.
        pollfd ready{peer, POLLIN, 0};
        char buffer[sizeof kRaiseRequest] = {};
        if (poll(&ready, 1, 100) > 0) {
            const ssize_t got = recv(peer, buffer, sizeof buffer - 1, MSG_DONTWAIT);
            if (got == static_cast<ssize_t>(sizeof kRaiseRequest - 1) &&
                std::memcmp(buffer, kRaiseRequest, sizeof kRaiseRequest - 1) == 0)
                requested = true;
        }
        close(peer);
    }
    return requested;
}

void SingleInstance::Release()
{
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
        unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0) {
        // The lock file stays: removing it would race with a copy that has it
        // open and is about to lock it.
        close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace platform

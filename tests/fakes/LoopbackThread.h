#pragma once

#include <QThread>

#include <functional>

class QObject;
class QTcpServer;
class QTcpSocket;

namespace fakes {

// The thread a fake server lives on: its listener and connections are made, served and
// ended there, so the code under test may block the test thread on a request.
class LoopbackThread {
public:
    LoopbackThread();
    ~LoopbackThread();
    LoopbackThread(const LoopbackThread &) = delete;
    LoopbackThread &operator=(const LoopbackThread &) = delete;

    // Runs `work` on the thread and returns once it has run.
    void run(const std::function<void()> &work);
    // Ends the thread; the fake's objects on it must be gone by then. The owner calls it
    // from its destructor, because lambdas on the thread may keep the state holding this
    // object alive past it.
    void stop();

    // On the thread: listens on 127.0.0.1 at a free port and hands every connection the
    // server lets out to `accepted` (a TLS connection once its handshake has completed).
    // Returns the port.
    static quint16 listen(QTcpServer *server, std::function<void(QTcpSocket *)> accepted);
    // On the thread: drops every connection the server accepted, then deletes it.
    static void close(QTcpServer *server);

private:
    QThread thread_;
    QObject *context_ = nullptr; // lives on `thread_`
};

} // namespace fakes

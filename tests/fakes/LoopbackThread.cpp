/*
 * Gives a fake server a QThread with a context object on it, so run can execute work there
 * synchronously, and provides helpers that open and tear down a listener on that thread.
 */
#include "fakes/LoopbackThread.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace fakes {

LoopbackThread::LoopbackThread() : context_(new QObject) {
    context_->moveToThread(&thread_);
    thread_.start();
}

LoopbackThread::~LoopbackThread() {
    stop();
}

void LoopbackThread::run(const std::function<void()> &work) {
    // BlockingQueuedConnection makes the caller wait, so calling run from the loopback thread
    // itself would deadlock.
    QMetaObject::invokeMethod(context_, work, Qt::BlockingQueuedConnection);
}

void LoopbackThread::stop() {
    if (!context_)
        return;
    thread_.quit();
    thread_.wait();
    delete context_;
    context_ = nullptr;
}

quint16 LoopbackThread::listen(QTcpServer *server, std::function<void(QTcpSocket *)> accepted) {
    // Port 0 lets the system pick a free port, which serverPort then reports.
    server->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [server, accepted] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            accepted(socket);
    });
    return server->serverPort();
}

void LoopbackThread::close(QTcpServer *server) {
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
        socket->abort();
    delete server;
}

} // namespace fakes

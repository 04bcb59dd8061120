#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP (the terminal that started the program closed; left ignored
// when the program was started with it ignored, as nohup does) into a Qt signal on the
// thread that made this object. The handler only writes one byte into a pipe; the work happens in the event
// loop, where it is safe. One instance at a time; the previous handlers come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    int pipe_[2] = {-1, -1};
    QSocketNotifier *notifier_ = nullptr;
    struct sigaction previousTerminate_ = {};
    struct sigaction previousInterrupt_ = {};
    struct sigaction previousHangUp_ = {};
};

} // namespace platform

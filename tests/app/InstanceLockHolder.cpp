// A second program for the single-instance tests.
//   hold <lock file> <socket>   takes the lock, listens for activation requests, reports
//                               each one on standard output and runs until killed
//   activate <socket>           sends one activation request; exit status 0 when answered
#include "app/LXInstanceActivationServer.h"
#include "app/LXInstanceLock.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void say(const char *line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("activate"))
        return LXInstanceActivationServer::requestActivation(args[2]) ? 0 : 1;
    if (args.size() != 4 || args[1] != QLatin1String("hold"))
        return 64;

    LXInstanceLock lock(args[2]);
    platform::Error error;
    if (!lock.tryAcquire(&error)) {
        std::printf("refused %lld\n", static_cast<long long>(error.code));
        return 3;
    }
    LXInstanceActivationServer server;
    QObject::connect(&server, &LXInstanceActivationServer::activationRequested, [] { say("activated"); });
    if (!server.listen(args[3], &error)) {
        std::printf("no listener: %s\n", qPrintable(error.message));
        return 4;
    }
    say("listening");
    return app.exec();
}

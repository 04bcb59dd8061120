// A stand-in for the local engines' helper programs. It writes its arguments and
// environment to $FAKE_ENGINE_RECORD, adds a line to $FAKE_ENGINE_LAUNCHES, then behaves as $FAKE_ENGINE_MODE
// says:
//   serve        answer GET /health ("ok") and POST /inference ({"text": $FAKE_ENGINE_TEXT})
//                on 127.0.0.1 at the "--port" argument or $LX_ENGINE_A_PORT; /inference
//                answers with status $FAKE_ENGINE_INFERENCE_STATUS when set
//   exit         end at once with status 3
//   hang         sleep until killed, ignoring SIGTERM
//   linger       on SIGTERM, take 150 ms to end, then exit with status 0
// Once "hang" and "linger" have set up their handling of SIGTERM they print "ready" on
// standard output: a test signals them only after that.
//   cli          write $FAKE_ENGINE_TEXT to "<-of argument>.txt" and end with status 0
//   cli-fail     print "$FAKE_ENGINE_TEXT" on standard error and end with status 3
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string argumentAfter(int argc, char **argv, const std::string &name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return "";
}

void record(int argc, char **argv) {
    const std::string path = env("FAKE_ENGINE_RECORD");
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::trunc);
    for (int i = 0; i < argc; ++i)
        out << argv[i] << '\n';
    out << "--environment--\n";
    for (char **entry = environ; *entry; ++entry)
        out << *entry << '\n';
    out << "FAKE_PID=" << getpid() << '\n';
    char folder[4096] = {};
    if (getcwd(folder, sizeof folder))
        out << "--folder--\n" << folder << '\n';
}

void reply(int client, const std::string &status, const std::string &body) {
    const std::string response =
        "HTTP/1.1 " + status +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    (void)!write(client, response.data(), response.size());
}

int serve(int port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0)
        return 4;
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string request;
        char buffer[65536];
        // Read the head, then as much body as it announces.
        for (;;) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
            const size_t end = request.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            size_t length = 0;
            const size_t header = request.find("Content-Length: ");
            if (header != std::string::npos && header < end)
                length = std::stoul(request.substr(header + 16));
            if (request.size() >= end + 4 + length)
                break;
        }
        if (request.rfind("GET /health", 0) == 0)
            reply(client, "200 OK", "ok");
        else if (request.rfind("POST /inference", 0) == 0)
            reply(client,
                  env("FAKE_ENGINE_INFERENCE_STATUS").empty() ? "200 OK"
                                                              : env("FAKE_ENGINE_INFERENCE_STATUS"),
                  "{\"text\":\"" + env("FAKE_ENGINE_TEXT") + "\"}");
        else
            reply(client, "404 Not Found", "");
        close(client);
    }
}

void announceReady() {
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    record(argc, argv);
    if (!env("FAKE_ENGINE_LAUNCHES").empty())
        std::ofstream(env("FAKE_ENGINE_LAUNCHES"), std::ios::app) << argv[0] << '\n';
    const std::string mode = env("FAKE_ENGINE_MODE");
    if (mode == "serve") {
        std::string port = argumentAfter(argc, argv, "--port");
        if (port.empty())
            port = env("LX_ENGINE_A_PORT");
        return serve(std::atoi(port.c_str()));
    }
    if (mode == "hang") {
        std::signal(SIGTERM, SIG_IGN);
        announceReady();
        for (;;)
            pause();
    }
    if (mode == "linger") {
        static volatile std::sig_atomic_t asked = 0;
        // SIGTERM stays blocked but while waiting for it, so one sent right after "ready"
        // cannot slip in between the check and the wait.
        sigset_t terminate, waiting;
        sigemptyset(&terminate);
        sigaddset(&terminate, SIGTERM);
        sigprocmask(SIG_BLOCK, &terminate, &waiting);
        std::signal(SIGTERM, [](int) { asked = 1; });
        announceReady();
        sigdelset(&waiting, SIGTERM);
        while (!asked)
            sigsuspend(&waiting);
        usleep(150000);
        return 0;
    }
    if (mode == "cli") {
        std::ofstream(argumentAfter(argc, argv, "-of") + ".txt") << env("FAKE_ENGINE_TEXT");
        return 0;
    }
    if (mode == "cli-fail") {
        std::fprintf(stderr, "%s", env("FAKE_ENGINE_TEXT").c_str());
        return 3;
    }
    return 3;
}

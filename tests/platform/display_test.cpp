// Whether a run has a display is decided before Qt starts: a wrong answer either aborts the program
// (Qt cannot open the display it is given) or opens a window that nobody sees. The environment names
// a display; the display counts only when its server takes this program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Display.h"
#include "support/PlatformTesting.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using platformtest::ScopedEnv;

// The environment of one case: each variable set, or unset where it is null.
class Environment {
  public:
    Environment(const char* platform, const char* display, const char* wayland) {
        set("QT_QPA_PLATFORM", platform);
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", wayland);
    }

  private:
    void set(const char* name, const char* value) {
        scoped_.push_back(std::make_unique<ScopedEnv>(name, QByteArray(value ? value : "")));
        if (!value) qunsetenv(name);
    }
    std::vector<std::unique_ptr<ScopedEnv>> scoped_;
};

TEST(Display, IsNamedOnlyWhereAPlatformThatShowsWindowsHasItsDisplayNamed) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool named;
    };
    const Case cases[] = {
        {"", "", "", false},
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"", "  ", " ", false},
        {"offscreen", ":0", "", false},
        {"minimal", ":0", "", false},
        {"offscreen:fontengine=freetype", "", "", false},
        {"xcb", "", "", false},
        {"xcb", ":1", "", true},
        // Qt's X11 platform does not start on a Wayland display alone, nor Qt's Wayland on an X one.
        {"xcb", "", "wayland-0", false},
        {"wayland", ":0", "", false},
        {"wayland-egl", "", "wayland-0", true},
        {"linuxfb", "", "", true},
        // A list is tried in its order until one platform starts.
        {"wayland;xcb", ":0", "", true},
        {"xcb;offscreen", "", "", false},
        {"offscreen;xcb", ":0", "", false},
        {"xcb;linuxfb", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + c.platform + " DISPLAY=" + c.display +
                     " WAYLAND_DISPLAY=" + c.wayland);
        const Environment environment(c.platform, c.display, c.wayland);
        EXPECT_EQ(platform::displayNamed(), c.named);
    }
    const Environment none(nullptr, nullptr, nullptr);
    EXPECT_FALSE(platform::displayNamed()) << "nothing set";
    platform::chooseOffscreen();
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "offscreen");
    EXPECT_FALSE(platform::displayAvailable()) << "once chosen, the run is one without a display";
}

// A display number that no X server holds: neither its socket nor its lock file exists.
QString unusedDisplay() {
    for (int number = 59;; ++number)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
}

// Runs a program to its end; true when it ended with status 0.
bool ran(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Whether an X server starts anew each time its last client leaves, as xvfb-run's does: a client that
// connects meanwhile is dropped.
enum class Resets { No, WhenItsLastClientLeaves };

// An X server of the test's own that takes only clients showing its key, as a desktop's does: Xvfb on
// a free display number, which it tells on its standard output, with the key in its authority file.
class KeyedXServer {
  public:
    explicit KeyedXServer(Resets resets) {
        if (!ran("xauth", {"-q", "-f", serverKeys(), "add", ":0", ".", kKey})) return;
        QStringList arguments{"-displayfd", "1",       "-nolisten", "tcp",     "-auth",
                              serverKeys(), "-screen", "0",         "64x64x24"};
        if (resets == Resets::No) arguments << "-noreset";
        xvfb_.start("Xvfb", arguments);
        if (!xvfb_.waitForStarted(30000)) return;
        while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(30000)) {
        }
        const QByteArray number = xvfb_.readLine().trimmed();
        if (number.isEmpty()) return;
        name_ = ":" + QString::fromLatin1(number);
        if (!ran("xauth", {"-q", "-f", clientKeys(), "add", name_, ".", kKey})) name_.clear();
    }
    ~KeyedXServer() {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(30000)) xvfb_.kill();
    }
    const QString& name() const { return name_; }
    // An authority file that holds the server's key for its display.
    QString clientKeys() const { return folder_.filePath("client"); }

  private:
    static constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
    QString serverKeys() const { return folder_.filePath("server"); }
    QTemporaryDir folder_;
    QProcess xvfb_;
    QString name_;
};

// Xvfb and xauth, or why the test cannot have an X server.
QString noXServerBecause() {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xauth").isEmpty())
        return "Xvfb or xauth is not installed (scripts/setup installs them): no X server to ask";
    return QString();
}

TEST(Display, AnXServerCountsOnlyWhenItTakesThisProgram) {
    if (const QString why = noXServerBecause(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const KeyedXServer server(Resets::No);
    ASSERT_FALSE(server.name().isEmpty()) << "Xvfb gave no display";
    const QTemporaryDir folder;
    const QString noKeys = folder.filePath("none");
    ASSERT_TRUE(QFile(noKeys).open(QIODevice::WriteOnly));
    struct Case {
        const char* what;
        QString platform;
        QString display;
        QString keys;
        bool available;
    };
    const Case cases[] = {
        {"the server takes the key", "", server.name(), server.clientKeys(), true},
        {"the server takes the key on Qt's X11 platform", "xcb", server.name(), server.clientKeys(), true},
        {"the server refuses a client without its key", "", server.name(), noKeys, false},
        {"no server answers on that number", "", unusedDisplay(), server.clientKeys(), false},
        {"no server answers on Qt's X11 platform", "xcb", unusedDisplay(), server.clientKeys(), false},
        {"Qt is told to show nothing", "offscreen", server.name(), server.clientKeys(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform.toUtf8());
        const ScopedEnv display("DISPLAY", c.display.toUtf8());
        const ScopedEnv keys("XAUTHORITY", QFile::encodeName(c.keys));
        const ScopedEnv wayland("WAYLAND_DISPLAY", "");
        EXPECT_EQ(platform::displayAvailable(), c.available);
    }
}

// The editor's connection to the display stays open until Qt has made its own. Closed at once, it
// would leave the server without a client, and a server that starts anew then drops the client that
// comes next: Qt's, which then aborts the program. While one is held, the next clients get in.
TEST(Display, AHeldConnectionKeepsTheDisplayOpenForTheClientsThatComeNext) {
    if (const QString why = noXServerBecause(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const KeyedXServer server(Resets::WhenItsLastClientLeaves);
    ASSERT_FALSE(server.name().isEmpty()) << "Xvfb gave no display";
    const ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    const ScopedEnv display("DISPLAY", server.name().toUtf8());
    const ScopedEnv keys("XAUTHORITY", QFile::encodeName(server.clientKeys()));
    const std::unique_ptr<platform::DisplayConnection> held = platform::openDisplay();
    ASSERT_TRUE(held);
    for (int client = 1; client <= 20; ++client)
        ASSERT_TRUE(platform::displayAvailable()) << "client " << client;
}

// A socket that takes connections, as a Wayland compositor's does, at a path of the test's own.
class ListeningSocket {
  public:
    explicit ListeningSocket(const QString& path) {
        const QByteArray encoded = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening_ = fd_ >= 0 &&
                     ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 4) == 0;
    }
    ~ListeningSocket() { close(); }
    bool listening() const { return listening_; }
    // The socket's file stays, as a compositor that crashed leaves it.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool listening_ = false;
};

TEST(Display, AWaylandDisplayCountsOnlyWhenItsCompositorsSocketTakesAConnection) {
    const QTemporaryDir runtime;
    ListeningSocket compositor(runtime.filePath("wayland-7"));
    ASSERT_TRUE(compositor.listening()) << std::strerror(errno);
    ListeningSocket crashed(runtime.filePath("wayland-8"));
    ASSERT_TRUE(crashed.listening()) << std::strerror(errno);
    crashed.close();
    const QString noServer = unusedDisplay();
    struct Case {
        const char* what;
        const char* platform;
        QString runtimeFolder;
        QString wayland;
        QString display;
        bool available;
    };
    const Case cases[] = {
        {"its name in the runtime folder", "", runtime.path(), "wayland-7", "", true},
        {"its path", "wayland", "", runtime.filePath("wayland-7"), "", true},
        {"beside an X display that no server answers", "", runtime.path(), "wayland-7", noServer, true},
        {"on Qt's X11 platform, which needs an X server", "xcb", runtime.path(), "wayland-7", noServer,
         false},
        {"a name that no compositor holds", "", runtime.path(), "wayland-9", "", false},
        {"a compositor that ended, its socket left", "", runtime.path(), "wayland-8", "", false},
        {"a name without a runtime folder", "", "", "wayland-7", "", false},
        {"a path too long for a socket", "", runtime.path(), "/" + QString(200, 'w'), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv folder("XDG_RUNTIME_DIR", QFile::encodeName(c.runtimeFolder));
        const ScopedEnv wayland("WAYLAND_DISPLAY", QFile::encodeName(c.wayland));
        const ScopedEnv display("DISPLAY", c.display.toUtf8());
        EXPECT_EQ(platform::displayAvailable(), c.available);
    }
}

}  // namespace

// The runtime folder both programs name when the session gives none: private to the user, or not used.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/RuntimeFolder.h"
#include "support/PlatformTesting.h"

namespace {

using platformtest::ScopedEnv;

// The name the test expects: the temporary folder plus the effective user id, so user 1000 gets
// calvoro-runtime-1000.
QString ownFolder(const QTemporaryDir& temp) {
    return temp.filePath(QStringLiteral("calvoro-runtime-") + QString::number(geteuid()));
}

// Permission bits of the entry itself, as lstat does not follow a link; -1 when nothing can be
// looked at there.
int modeOf(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

TEST(RuntimeFolder, IsNamedOnlyWhenNoneIsAndOnlyWhenPrivate) {
    struct Case {
        const char* name;
        const char* named;  // XDG_RUNTIME_DIR as the run finds it
        std::function<void(const QString& folder)> prepare;
        bool ours;  // the variable names our folder afterwards
    };
    const Case cases[] = {
        {"unset: made", nullptr, [](const QString&) {}, true},
        {"empty: made", "", [](const QString&) {}, true},
        {"kept from an earlier run", nullptr,
         [](const QString& f) { QDir().mkdir(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); },
         true},
        {"open to others: not used", nullptr,
         [](const QString& f) {
             // What mkdir grants depends on the umask, so the mode is then set outright: 0705,
             // which lets others read and enter.
             QDir().mkdir(f);
             QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ExeOther | QFile::ReadOther);
         },
         false},
        {"a link: not used", nullptr, [](const QString& f) { QFile::link(QDir::homePath(), f); }, false},
        {"a file: not used", nullptr,
         [](const QString& f) {
             QFile file(f);
             file.open(QIODevice::WriteOnly);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        // Points the temporary folder at this case's own directory, so that no case meets a folder
        // left by another or by a real session.
        const ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.named ? QByteArray(c.named) : QByteArray());
        // Removes the variable altogether, so that a missing XDG_RUNTIME_DIR and an empty one are
        // tested as separate cases.
        if (!c.named) qunsetenv("XDG_RUNTIME_DIR");
        const QString folder = ownFolder(temp);
        c.prepare(folder);
        const QString named = platform::ensurePrivateRuntimeFolder();
        EXPECT_EQ(named, c.ours ? folder : QString());
        // A refused folder must give an empty result and leave the variable without a value. An
        // unset variable also reads as an empty string here, so this holds for both.
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), named);
        if (c.ours) {
            EXPECT_EQ(modeOf(folder), 0700);
        }
    }
    // A folder the session names is left as it is.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4711");
    // A value already present comes back unchanged and is not replaced by a folder of ours.
    EXPECT_EQ(platform::ensurePrivateRuntimeFolder(), "/run/user/4711");
}

}  // namespace

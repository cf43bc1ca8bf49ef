#pragma once
// Runs a piece of a test in a forked child, where it may change what a test process must keep (its
// user, its CPUs, its cgroup, its heap's settings), and gives back the text the child answered.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdlib>
#include <functional>

namespace forked {

// The unprivileged user that mode bits bind (the tests run as root).
constexpr uid_t kNobody = 65534;

// The child's answer, or "<...>" saying why there is none. asNobody: the child drops to nobody first.
inline QByteArray answerOf(const std::function<QByteArray()>& body, bool asNobody = false) {
    int ends[2];
    if (::pipe(ends) != 0) return "<no pipe>";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        const bool dropped =
            !asNobody || (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
        const QByteArray answer = dropped ? body() : QByteArray("<cannot become nobody>");
        const bool written = ::write(ends[1], answer.constData(), size_t(answer.size())) == answer.size();
        std::_Exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    QByteArray answer;
    char chunk[512];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, n);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child ended " + QByteArray::number(status) + ">";
    return answer;
}

}  // namespace forked

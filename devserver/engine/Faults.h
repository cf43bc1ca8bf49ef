#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

// What an injected fault does to the call that it falls on.
enum class FaultKind {
    Error,        // the call fails with the server error number in value; no handler runs
    ReturnValue,  // the call answers value as its ReturnValue and echoes its arguments; no handler runs
    ReturnCall,   // the handler runs, then value replaces the returned call text verbatim
    Drop,         // the server closes the connection and ends without answering
    Crash,        // the server process aborts without answering
    Delay,        // the call runs as usual after value milliseconds (1 to kMaxFaultDelayMs): a slow server
    Garble,       // the handler runs, then the server answers with a frame that is no reply, and goes on
    CrashAfter,   // the handler runs, then the server process aborts without answering: what the call
                  // did stands, and its client cannot know it
};

constexpr qint32 kMaxFaultDelayMs = 60000;

// The names of the kinds in the control library: "error", "return", "returncall", "drop", "crash",
// "delay", "garble", "crashafter".
std::optional<FaultKind> faultKindFromName(const QString& name);
QString faultKindName(FaultKind kind);
// Every kind's name, in the order above, joined by ", ": for a refusal that names the kinds there are.
QString faultKindNames();

struct Fault {
    QString function;       // the called function's name, as in the call text
    qint32 occurrence = 1;  // falls on the n-th call of function counted from when it was added
    FaultKind kind = FaultKind::Error;
    QString value;
};

class FaultTable {
  public:
    void add(const Fault& fault) { mRules.append(Rule{fault, 0}); }
    void clear() { mRules.clear(); }
    bool isEmpty() const { return mRules.isEmpty(); }

    // Counts one call of function against every fault of that function. The faults that fall due on
    // it are spent; the first of them (in the order they were added) is returned.
    std::optional<Fault> take(const QString& function);

  private:
    struct Rule {
        Fault fault;
        qint32 callsSeen = 0;
    };
    QList<Rule> mRules;
};

}  // namespace devserver

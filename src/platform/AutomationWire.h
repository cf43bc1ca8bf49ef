#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The transport between the editor's automation layer and the stand-in server: frames on the
// child's stdin/stdout, each a 4-byte big-endian length and that many bytes of body. A body is a
// kind byte and the fields of that kind, in order, each of a fixed form:
//   number  4 bytes, big-endian two's complement
//   flag    1 byte, 0 or 1
//   text    a number of bytes (not negative) and that many bytes of UTF-8
//
// Requests (editor -> server) and their replies:
//   1 execute: text library, text call  ->  3 executed: number result, number zarnError,
//                                           text returnValue, flag changed [, text returnCall]
//   2 set: number setting, number value ->  1 accepted
//   3 quit                              ->  1 accepted, then the server ends
// A request the server cannot carry out (another kind of request, a setting it does not have)
// answers 2 refused: number error, text description. The executed reply carries the returned call
// only when it differs from the call text the request sent ("changed" set); otherwise the call came
// back unchanged and the client takes the text it sent.
//
// Decoding is strict: a body that ends inside a field, holds bytes after its last field, a flag
// other than 0 or 1, a negative or overlong length, or text that is not UTF-8 is a malformed frame.
// The editor treats that, a refusal, a broken pipe and a dead server as automation errors.
namespace wire {

constexpr qint32 kMaxFrame = 64 * 1024 * 1024;

struct Request {
    enum Op : quint8 { Execute = 1, Set = 2, Quit = 3 };
    // An operation byte the decoder does not know is kept, without fields, for the server to refuse.
    quint8 op = Quit;
    QString library;     // Execute
    QString call;        // Execute
    qint32 setting = 0;  // Set: 1 or 2
    qint32 value = 0;    // Set

    static Request execute(const QString& library, const QString& call) {
        Request r;
        r.op = Execute;
        r.library = library;
        r.call = call;
        return r;
    }
    static Request set(qint32 setting, qint32 value) {
        Request r;
        r.op = Set;
        r.setting = setting;
        r.value = value;
        return r;
    }
    static Request quit() { return {}; }
    // An operation the server may not know, without fields.
    static Request other(quint8 op) {
        Request r;
        r.op = op;
        return r;
    }
    bool operator==(const Request&) const = default;
};

struct Reply {
    enum Kind : quint8 { Accepted = 1, Refused = 2, Executed = 3 };
    quint8 kind = Accepted;
    qint32 error = 0;     // Refused
    QString description;  // Refused
    qint32 result = 0;    // Executed
    qint32 zarnError = 0;
    QString returnValue;
    std::optional<QString> returnCall;  // Executed: none when the call came back unchanged

    static Reply accepted() { return {}; }
    static Reply refused(qint32 error, const QString& description) {
        Reply r;
        r.kind = Refused;
        r.error = error;
        r.description = description;
        return r;
    }
    static Reply executed(qint32 result, qint32 zarnError, const QString& returnValue,
                          std::optional<QString> returnCall) {
        Reply r;
        r.kind = Executed;
        r.result = result;
        r.zarnError = zarnError;
        r.returnValue = returnValue;
        r.returnCall = std::move(returnCall);
        return r;
    }
    bool operator==(const Reply&) const = default;
};

QByteArray encodeRequest(const Request& request);
QByteArray encodeReply(const Reply& reply);

// Takes one whole frame off the front of buffer. nullopt while the frame is incomplete; throws
// std::runtime_error for a frame that is too long or malformed.
std::optional<Request> takeRequest(QByteArray& buffer);
std::optional<Reply> takeReply(QByteArray& buffer);

// The size of the whole frame at the front of buffer (length bytes included) once its length is
// in, so that a reader can make room for it at once; 0 before that. Throws for a frame too long.
qsizetype pendingFrameSize(const QByteArray& buffer);

}  // namespace wire

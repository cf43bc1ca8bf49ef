#pragma once
#include <QtGlobal>
#include <array>
#include <cstddef>

// The server error numbers (ZarnError) that the stand-in server answers, in one place below both
// programs. The editor acts on some of them and tells the user the cause a number stands for, so a
// number that two causes shared, or a copy of it that drifted, would have it tell the wrong one.
//
// Each number is declared once, in its row here: the check below reads the same rows, so a row added
// is checked with the others and no list is kept by hand.
//
//   kCallSyntax                  the call text is not name(arg,...)
//   kUnknownLibrary              no such server library
//   kUnknownFunction             the library has no such function (the editor: a server that keeps no
//                                form stamps has no get.form.stamp)
//   kArgumentCount               the function takes another number of arguments
//   kArgumentKind                a text where a number belongs, or the reverse
//   kControlRefused              the control library outside a test run
//   kControlArgument             a control call with a value it cannot use
//   kStoreMissingTableOrColumn   the database lacks a table or column that a handler uses; the failed
//                                call returns its name
//   kInternal                    a handler failed in a way it did not foresee
//   kStoreReadOnlyFile           the database file cannot be written
//   kStoreReadOnlyFolder         its folder cannot be written (the journal)
//   kStoreNoSpace                the disk or the database is full
//   kStoreLocked                 another program held the database locked too long
//   kStoreValueRefused           a check of a table refused a value
//   kStoreFailed                 another failure of the database, told on the server's standard error
//   kSetRequest                  a set request that is not a whole number of records
//   kSessionTable                a session on a table or column the server does not know
//   kSessionAnswer               a scripted answer the session cannot carry out
//   kFormNotHeld                 a form the server's table of forms (qxlmd300) does not hold, in the
//                                language, version, release and customization of the call: a call that
//                                needs the form itself, not only its design, is refused with it, and what
//                                it returns names that table
//   kUnknownObjectSet            an object set that is not open
//   kObjectSetsFull              every object set number is in use
//   kUnknownTable                am_open_object_set of a table the server does not have
#define CALVORO_SERVER_ERROR_NUMBERS(X) \
    X(kCallSyntax, 9001)                \
    X(kUnknownLibrary, 9002)            \
    X(kUnknownFunction, 9003)           \
    X(kArgumentCount, 9004)             \
    X(kArgumentKind, 9005)              \
    X(kControlRefused, 9006)            \
    X(kControlArgument, 9007)           \
    X(kStoreMissingTableOrColumn, 9010) \
    X(kInternal, 9011)                  \
    X(kStoreReadOnlyFile, 9012)         \
    X(kStoreReadOnlyFolder, 9013)       \
    X(kStoreNoSpace, 9014)              \
    X(kStoreLocked, 9015)               \
    X(kStoreValueRefused, 9016)         \
    X(kStoreFailed, 9017)               \
    X(kSetRequest, 9020)                \
    X(kSessionTable, 9021)              \
    X(kSessionAnswer, 9022)             \
    X(kFormNotHeld, 9030)               \
    X(kUnknownObjectSet, 9031)          \
    X(kObjectSetsFull, 9032)            \
    X(kUnknownTable, 9033)

namespace platform::server_error {

#define CALVORO_SERVER_ERROR_NUMBER(name, number) inline constexpr qint32 name = number;
CALVORO_SERVER_ERROR_NUMBERS(CALVORO_SERVER_ERROR_NUMBER)
#undef CALVORO_SERVER_ERROR_NUMBER

// Every number declared above.
inline constexpr std::array kAll{
#define CALVORO_SERVER_ERROR_NUMBER(name, number) name,
    CALVORO_SERVER_ERROR_NUMBERS(CALVORO_SERVER_ERROR_NUMBER)
#undef CALVORO_SERVER_ERROR_NUMBER
};

constexpr bool isDeclared(qint32 number) {
    for (const qint32 declared : kAll)
        if (declared == number) return true;
    return false;
}

constexpr bool eachOnce() {
    for (std::size_t i = 0; i < kAll.size(); ++i)
        for (std::size_t j = i + 1; j < kAll.size(); ++j)
            if (kAll[i] == kAll[j]) return false;
    return true;
}
// One cause, one number: the editor and its tests tell a failure by its number alone.
static_assert(eachOnce(), "two causes share a server error number");

}  // namespace platform::server_error

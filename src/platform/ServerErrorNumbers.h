#pragma once
#include <QtGlobal>
#include <array>
#include <cstddef>

// The server error numbers (ZarnError) that the stand-in server answers, in one place below both
// programs. The editor acts on some of them and tells the user the cause a number stands for, so a
// number that two causes shared, or a copy of it that drifted, would have it tell the wrong one.
//
// Each number is declared once, in its row here, with what it means beside it: the names, the list of
// every number and the check that no two causes share one are all made from these rows, so a row
// added is named and checked with the others and nothing is written twice.
#define CALVORO_SERVER_ERROR_NUMBERS(X)                                                                  \
    /* the call text is not name(arg,...) */                                                             \
    X(kCallSyntax, 9001)                                                                                 \
    /* no such server library */                                                                         \
    X(kUnknownLibrary, 9002)                                                                             \
    /* the library has no such function (the editor: a server that keeps no form stamps has no */        \
    /* get.form.stamp) */                                                                                \
    X(kUnknownFunction, 9003)                                                                            \
    /* the function takes another number of arguments */                                                 \
    X(kArgumentCount, 9004)                                                                              \
    /* a text where a number belongs, a number where a text belongs, or a number out of range */         \
    X(kArgumentKind, 9005)                                                                               \
    /* the control library outside a test run */                                                         \
    X(kControlRefused, 9006)                                                                             \
    /* a control call with a value it cannot use; what is wrong is its return value */                   \
    X(kControlArgument, 9007)                                                                            \
    /* the database lacks a table or column that a handler uses; the failed call returns its name */     \
    X(kStoreMissingTableOrColumn, 9010)                                                                  \
    /* a handler failed in a way it did not foresee */                                                   \
    X(kInternal, 9011)                                                                                   \
    /* the database file cannot be written */                                                            \
    X(kStoreReadOnlyFile, 9012)                                                                          \
    /* its folder cannot be written (the journal) */                                                     \
    X(kStoreReadOnlyFolder, 9013)                                                                        \
    /* the disk or the database is full */                                                               \
    X(kStoreNoSpace, 9014)                                                                               \
    /* another program held the database locked too long */                                              \
    X(kStoreLocked, 9015)                                                                                \
    /* a check of a table refused a value */                                                             \
    X(kStoreValueRefused, 9016)                                                                          \
    /* another failure of the database, told on the server's standard error */                           \
    X(kStoreFailed, 9017)                                                                                \
    /* a set request that is not a whole number of records */                                            \
    X(kSetRequest, 9020)                                                                                 \
    /* a session on a table or column the server does not know */                                        \
    X(kSessionTable, 9021)                                                                               \
    /* a scripted answer the session cannot carry out */                                                 \
    X(kSessionAnswer, 9022)                                                                              \
    /* a form the server's table of forms (qxlmd300) does not hold, in the language, version, release */ \
    /* and customization of the call: a call that needs the form itself, not only its design, is */      \
    /* refused with it, and what it returns names that table */                                          \
    X(kFormNotHeld, 9030)                                                                                \
    /* an object set that is not open */                                                                 \
    X(kUnknownObjectSet, 9031)                                                                           \
    /* every object set number is in use */                                                              \
    X(kObjectSetsFull, 9032)                                                                             \
    /* am_open_object_set of a table the server does not have */                                         \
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

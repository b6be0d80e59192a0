/*
 * Describes a table of function pointers into libcups that is driven by one list of names. The
 * list macro applies whatever macro it is given to each name: here that declares a typed pointer,
 * and in openCups it looks the same name up in the loaded library. Callers get the filled table
 * from loadCupsLibrary, where they must handle nullptr, or from cupsLibrary, where a missing
 * library arrives as an exception. They then call through it, as in library->cupsGetDests2(...).
 * The CUPS header is still needed for compiling, since it supplies the types, constants and
 * signatures, but calls made through the table leave no link dependency.
 */
#pragma once

#include <QString>
#include <cups/cups.h>

// The functions of libcups the program calls, looked up once when a run first needs a printer or the
// queue list. The program does not link libcups: a run that prints into a PDF file never loads it.

#define QJ_CUPS_FUNCTIONS(F)                                                                                 \
    F(cupsAddOption)                                                                                         \
    F(cupsCancelJob2)                                                                                        \
    F(cupsCopyDestInfo)                                                                                      \
    F(cupsCreateJob)                                                                                         \
    F(cupsDoRequest)                                                                                         \
    F(cupsFindDestDefault)                                                                                   \
    F(cupsFindDestSupported)                                                                                 \
    F(cupsFinishDocument)                                                                                    \
    F(cupsFreeDestInfo)                                                                                      \
    F(cupsFreeDests)                                                                                         \
    F(cupsFreeOptions)                                                                                       \
    F(cupsGetDest)                                                                                           \
    F(cupsGetDestMediaByIndex)                                                                               \
    F(cupsGetDestMediaByName)                                                                                \
    F(cupsGetDestMediaBySize)                                                                                \
    F(cupsGetDestMediaCount)                                                                                 \
    F(cupsGetDestMediaDefault)                                                                               \
    F(cupsGetDests2)                                                                                         \
    F(cupsGetNamedDest)                                                                                      \
    F(cupsGetOption)                                                                                         \
    F(cupsLastErrorString)                                                                                   \
    F(cupsRemoveOption)                                                                                      \
    F(cupsSetDests2)                                                                                         \
    F(cupsStartDocument)                                                                                     \
    F(cupsUser)                                                                                              \
    F(cupsWriteRequestData)                                                                                  \
    F(httpAssembleURIf)                                                                                      \
    F(ippAddBoolean)                                                                                         \
    F(ippAddString)                                                                                          \
    F(ippAddStrings)                                                                                         \
    F(ippDelete)                                                                                             \
    F(ippFindAttribute)                                                                                      \
    F(ippFirstAttribute)                                                                                     \
    F(ippGetBoolean)                                                                                         \
    F(ippGetCollection)                                                                                      \
    F(ippGetCount)                                                                                           \
    F(ippGetGroupTag)                                                                                        \
    F(ippGetInteger)                                                                                         \
    F(ippGetName)                                                                                            \
    F(ippGetRange)                                                                                           \
    F(ippGetResolution)                                                                                      \
    F(ippGetStatusCode)                                                                                      \
    F(ippGetString)                                                                                          \
    F(ippGetValueTag)                                                                                        \
    F(ippNewRequest)                                                                                         \
    F(ippNextAttribute)                                                                                      \
    F(ippPort)                                                                                               \
    F(pwgMediaForLegacy)                                                                                     \
    F(pwgMediaForPPD)                                                                                        \
    F(pwgMediaForPWG)

// One pointer per function, named as the function.
struct CupsLibrary {
// For cupsUser this gives "decltype(&::cupsUser) cupsUser = nullptr;", a pointer with exactly the
// signature the CUPS header declares. decltype does not evaluate its operand, so naming the
// function here creates no reference for the linker to resolve. The leading :: picks the global
// function, which matters because the member being declared has the same name. A listed name must
// therefore be a function declared in cups.h or in a header it includes, otherwise this line does
// not compile. The signature is fixed when the program is built, while the lookup at run time goes
// by the name's text.
#define QJ_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    // To call another libcups function, add its name to the list: the member appears here and
    // openCups looks it up, with no second place to edit. ippPort, for example, becomes a member
    // here and "library.resolve(functions->ippPort, "ippPort")" there. Each list line but the last
    // needs its trailing backslash, or the macro ends early. Adding a name also raises what the
    // installed library must offer, because a single failed lookup makes the whole table
    // unavailable and leaves the program without printers. In return, a table that callers receive
    // has passed every lookup, so they need not test single pointers before a call.
    QJ_CUPS_FUNCTIONS(QJ_CUPS_POINTER)
#undef QJ_CUPS_POINTER
};

// The CUPS library of this computer, opened on the first call; nullptr when it is not installed (or lacks a
// function), which is then said once in the log. Without it there are no printers.
const CupsLibrary* loadCupsLibrary();

// The library, for code that runs only once a queue was listed. Throws CupsError when it is missing.
const CupsLibrary& cupsLibrary();

// What the log and a CupsError say of a missing CUPS library.
QString cupsLibraryMissingText();

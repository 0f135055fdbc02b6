// Automation errors: what a failing method returns to its caller.
//
// An error carries the status code the dispatch boundary returns in its
// exception record, the host run time's error number (5, 9, 13, ...) and a
// description. Component code returns host::Result<T>; only the dispatch
// layer turns an error into DISP_E_EXCEPTION and its exception record.
#pragma once

#include <cstdint>
#include <string>

#include "host/com.h"

namespace host {

struct AutomationError {
    HRESULT scode = E_FAIL;
    int32_t number = 0;
    std::u16string description;
    std::u16string source;
};

template <class T>
using Result = platform::Result<T, AutomationError>;
using Status = Result<void>;

// The host run time's error numbers: the one list the platform's stand-in
// run time, the forms and the components share. Each has its standard text
// (StandardDescription).
enum RuntimeErrorNumber : int32_t {
    kErrInvalidCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrSubscriptOutOfRange = 9,
    kErrDivisionByZero = 11,
    kErrTypeMismatch = 13,
    kErrBadFileNameOrNumber = 52,
    kErrFileNotFound = 53,
    kErrBadFileMode = 54,
    kErrFileAlreadyOpen = 55,
    kErrDeviceIo = 57,
    kErrFileAlreadyExists = 58,
    kErrDiskFull = 61,
    kErrInputPastEnd = 62,
    kErrBadRecordNumber = 63,
    kErrPermissionDenied = 70,
    kErrPathFileAccess = 75,
    kErrPathNotFound = 76,
    kErrObjectNotSet = 91,
    kErrInvalidUseOfNull = 94,
    kErrInvalidFileFormat = 321,
    kErrNoArrayElement = 340,
    kErrObjectNotArray = 343,
    kErrAlreadyLoaded = 360,
    kErrInvalidPropertyValue = 380,
    kErrInvalidPropertyArrayIndex = 381,
    kErrTextReadOnly = 383,
    kErrObjectRequired = 424,
    kErrCannotCreateObject = 429,
    kErrNoAutomation = 430,
    kErrNoSuchMember = 438,
    kErrAutomation = 440,
    kErrNamedArgumentNotFound = 448,
    kErrArgumentNotOptional = 449,
    kErrWrongArgumentCount = 450,
    kErrInvalidPicture = 481,
    kErrIndexOutOfBounds = 35600,
    kErrElementNotFound = 35601,
    kErrKeyNotUnique = 35602,
};

// The run time's text for an error number, or "Application-defined or
// object-defined error" for a number it does not know.
std::u16string StandardDescription(int32_t number);

// An error of the host run time: the standard text, and the status code the
// run time reports for it (0x800A0000 plus the number).
AutomationError RuntimeError(int32_t number);
AutomationError RuntimeError(int32_t number, std::u16string description);

// The error a failed status code stands for, with the run time's number for
// the codes it maps (DISP_E_TYPEMISMATCH is 13, DISP_E_OVERFLOW 6, ...);
// other codes keep their status as the number, as the run time shows them.
AutomationError ErrorFromHresult(HRESULT hr);
int32_t ErrorNumberOf(HRESULT hr);

}  // namespace host

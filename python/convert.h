// Conversion between automation variants and Python values, both ways.
//
// Python to variant: None is Empty, bool is Boolean (True is -1), int the
// smallest integer type that holds it (Integer, then Long; beyond Long a
// Double while it stays exact), float Double, str text (UTF-16),
// datetime/date a Date, decimal.Decimal Currency, a list or tuple an array
// of variants, a wrapped automation object its dispatch interface. With a
// declared type other than Variant the value is converted to it by the run
// time's rules. A value that fits none of these raises TypeError; a number
// too large raises OverflowError; lists and tuples nested more than 64 deep,
// or containing themselves, raise ValueError.
//
// Variant to Python: Empty and Null are None, numbers int or float, Currency
// decimal.Decimal, Date datetime.datetime, text str, Boolean bool, arrays
// tuples, objects wrapped automation objects (None for Nothing).
//
// Threads: every function here needs the interpreter lock.
#pragma once

#include <pybind11/pybind11.h>

#include "host/dispatch.h"

namespace automation {

namespace py = pybind11;

host::Variant ToVariant(py::handle value, host::VarType declared = host::VT_VARIANT);
py::object FromVariant(const host::Variant& value);

// Raises the module's AutomationError for an automation error.
[[noreturn]] void ThrowAutomationError(const host::AutomationError& error);

// The Python object that wraps a dispatch interface (the client layer's
// wrapper class for its interface), or None for a null pointer.
py::object WrapDispatch(host::ComPtr<host::IDispatch> object);

}  // namespace automation
